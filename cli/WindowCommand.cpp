#include "cli/WindowCommand.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "mainwnd/CRecordingBrowser.h"
#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerApp.h"
#include "output/FfmpegLog.h"
#include "platform/CardLib.h"
#include "cli/CommandCard.h"
#include "cli/ViewerModes.h"
#include "cli/WindowArguments.h"

namespace fs = std::filesystem;

namespace {

// Taken while the program's static objects are made, before main runs.
const int64_t g_processStartMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();

int64_t ProcessStartSteadyMs() { return g_processStartMs; }

}  // namespace

int RunViewerWindow(int argc, char** argv, const std::string& cardDir, bool benchStartup, int benchIdleSeconds)
{
    const int64_t startMs = ProcessStartSteadyMs();
    // FFmpeg's own notes (the clip export's "moving the moov atom", the AAC encoder's figures)
    // are not the user's, as the engine's are not; its errors still show.
    SendFfmpegLogToDiagnostics();
    // Without a card folder the demo card is shown; the app makes it, with a progress window,
    // once its toolkit runs.
    CSamplePlayerApp app(cardDir, benchStartup ? startMs : -1, cardDir.empty(), benchIdleSeconds);
    return app.InitInstance(argc, argv);
}

int RunWindowCommand(int argc, char** argv, const std::vector<std::string>& args)
{
    WindowArguments cmd;
    if (int rc = ParseWindowCommand(args, &cmd); rc != 0)
        return rc;
    std::error_code ec;
    if (cmd.haveCard) {
        if (!fs::is_directory(cmd.card, ec)) {
            std::fprintf(stderr, "no card folder at %s\n", cmd.card.c_str());
            return 1;
        }
        // The working folder may change below; the card stays the one named.
        cmd.card = fs::absolute(cmd.card, ec).lexically_normal().string();
    }
    if (cmd.haveWorkdir) {
        // The viewer keeps its own settings file in its working folder.
        fs::create_directories(cmd.workdir, ec);
        if (::chdir(cmd.workdir.c_str()) != 0) {
            std::fprintf(stderr, "cannot work in %s: %s\n", cmd.workdir.c_str(), std::strerror(errno));
            return 1;
        }
    }
    // Qt sees only the program name: the options above are ours.
    (void)argc;
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    return RunViewerWindow(qtArgc, qtArgv, cmd.card, cmd.benchStartup, cmd.benchIdleSeconds);
}

int RunListBenchCommand(int argc, char** argv, const std::vector<std::string>& args)
{
    ParsedCommand p;
    if (!ReadViewerCommand(ViewerMode::BenchList, args, &p))
        return 2;
    char card = 0;
    HCARDLIB h = OpenCommandCard(ViewerMode::BenchList, p, &card);
    if (!h)
        return 1;
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    CRecordingListView list;
    list.SetUpColumns(0x0409);
    list.resize(320, 150);
    list.show();
    QApplication::processEvents();

    // What the All button does: empty the list, collect, sort, fill row by row, show it.
    const auto start = std::chrono::steady_clock::now();
    list.DeleteAllItems();
    list.AppendRows(CRecordingBrowser::BuildRows(h, card, kKindAll));
    list.repaint();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("list: %d rows in %.1f ms\n", list.GetItemCount(), ms);
    CardLib_Destroy(h);
    return 0;
}
