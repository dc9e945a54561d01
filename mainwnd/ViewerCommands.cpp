#include "mainwnd/ViewerCommands.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "mainwnd/CRecordingBrowser.h"
#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerApp.h"
#include "media/RecordingName.h"
#include "platform/CardLib.h"
#include "tools/CStdoutMuffle.h"
#include "tools/DemoCard.h"

namespace fs = std::filesystem;

namespace {

void PrintDemoProgress(const char* line)
{
    std::fprintf(stderr, "making demo card: %s\n", line ? line : "");
}

const char kCompleteMarker[] = ".complete";

// Taken while the program's static objects are made, before main runs.
const int64_t g_processStartMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();

int64_t ProcessStartSteadyMs() { return g_processStartMs; }

}  // namespace

std::string DemoCardFolder()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.cache";
    else
        base = "/tmp";
    return base + "/blackbox-viewer/demo-card";
}

bool DemoCardIsComplete()
{
    std::error_code ec;
    return fs::exists(fs::path(DemoCardFolder()) / kCompleteMarker, ec);
}

std::string EnsureDemoCard(std::string* error, const DemoCardProgress& progress, bool small)
{
    const std::string dir = DemoCardFolder();
    std::error_code ec;
    if (fs::exists(fs::path(dir) / kCompleteMarker, ec))
        return dir;

    std::fprintf(stderr, "making the demo card in %s (once)\n", dir.c_str());
    // A folder of this process's own, so that two first starts at once do not mix their files.
    const std::string tmp = dir + ".tmp-" + std::to_string(getpid());
    fs::remove_all(tmp, ec);
    fs::create_directories(tmp, ec);
    if (ec) {
        if (error)
            *error = "cannot create " + tmp + ": " + ec.message();
        return std::string();
    }
    std::string why;
    if (!MakeDemoCard(tmp, small, &why, progress ? progress : DemoCardProgress(PrintDemoProgress))) {
        fs::remove_all(tmp, ec);
        if (error)
            *error = "cannot make the demo card: " + why;
        return std::string();
    }
    if (FILE* f = std::fopen((fs::path(tmp) / kCompleteMarker).c_str(), "w"))
        std::fclose(f);
    if (fs::exists(fs::path(dir) / kCompleteMarker, ec)) {
        fs::remove_all(tmp, ec);  // another start finished first: use its card
        return dir;
    }
    fs::remove_all(dir, ec);  // an unfinished card of an earlier start
    fs::rename(tmp, dir, ec);
    if (ec) {
        if (error)
            *error = "cannot move the demo card into " + dir + ": " + ec.message();
        return std::string();
    }
    std::fprintf(stderr, "demo card ready\n");
    return dir;
}

int ListCardRecordings(const std::string& cardDir, int kind)
{
    if (kind < 0 || kind > kKindAll) {
        std::fprintf(stderr, "--list: kind must be 0 (event), 1 (driving), 2 (parking), 3 (manual) or 4 (all)\n");
        return 2;
    }
    std::error_code ec;
    if (!fs::is_directory(cardDir, ec)) {
        std::fprintf(stderr, "no card folder at %s\n", cardDir.c_str());
        return 1;
    }
    CardLib_SetCardFolder(cardDir);
    HCARDLIB h = CardLib_Create();
    char card = 0;
    CardLib_GetCard(h, &card);
    if (card == 0) {
        std::fprintf(stderr, "%s holds no recordings folder\n", cardDir.c_str());
        CardLib_Destroy(h);
        return 1;
    }
    const std::vector<RecordingRow> rows = CRecordingBrowser::BuildRows(h, card, kind);
    std::string out;
    out.reserve(rows.size() * 64);
    // Every column comes from the name: escaped, so a tab or newline in a name cannot forge a row.
    for (const auto& r : rows) {
        out += EscapeNameForOutput(r.type);
        out += '\t';
        out += EscapeNameForOutput(r.date);
        out += '\t';
        out += r.rear;
        out += '\t';
        out += EscapeNameForOutput(r.name);
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // The card library cannot hand these out: said, not hidden.
    for (const std::string& name : CardLib_NamesTooLong(h, kind)) {
        std::string why;
        RecordingNameIsPassable(name, &why);
        std::fprintf(stderr, "left out: %s: %s\n", EscapeNameForOutput(name).c_str(), why.c_str());
    }
    CardLib_Destroy(h);
    return 0;
}

int RunViewerWindow(int argc, char** argv, const std::string& cardDir, bool benchStartup, int benchIdleSeconds)
{
    const int64_t startMs = ProcessStartSteadyMs();
    // The engine's diagnostic lines (one per picture shown) would flood the terminal the viewer
    // was started from: kept off standard output unless BBV_DIAGNOSTICS is set. The start-up
    // benchmark reads its figure from standard output.
    std::optional<CStdoutMuffle> muffle;
    if (!benchStartup)
        muffle.emplace();
    // Without a card folder the demo card is shown; the app makes it, with a progress window,
    // once its toolkit runs.
    CSamplePlayerApp app(cardDir, benchStartup ? startMs : -1, cardDir.empty(), benchIdleSeconds);
    return app.InitInstance(argc, argv);
}

std::string MenuWorkFolder()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        return std::string();
    return base + "/blackbox-viewer";
}

namespace {

// Value after `option`, or null when the option is absent; *bad when it has no value.
const std::string* OptionValue(const std::vector<std::string>& args, const char* option, bool* bad)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == option) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                *bad = true;
                return nullptr;
            }
            return &args[i + 1];
        }
    }
    return nullptr;
}

}  // namespace

int RunListCommand(const std::vector<std::string>& args)
{
    bool bad = false;
    const std::string* card = OptionValue(args, "--card", &bad);
    if (!card || bad) {
        std::fprintf(stderr, "--list needs --card DIR\n");
        return 2;
    }
    int kind = kKindAll;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--list" && i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
            const std::string& k = args[i + 1];
            if (k.size() != 1 || k[0] < '0' || k[0] > '4') {
                std::fprintf(stderr, "--list: kind must be 0 (event), 1 (driving), 2 (parking), 3 (manual) or 4 (all)\n");
                return 2;
            }
            kind = k[0] - '0';
        }
    }
    return ListCardRecordings(*card, kind);
}

int RunWindowCommand(int argc, char** argv, const std::vector<std::string>& args)
{
    std::string card, workdir;
    bool bench = false, haveCard = false, haveWorkdir = false;
    int benchIdleSeconds = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--card" || a == "--workdir") {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                return -1;
            std::string& target = a == "--card" ? card : workdir;
            bool& seen = a == "--card" ? haveCard : haveWorkdir;
            if (seen)
                return -1;
            seen = true;
            target = args[++i];
        } else if (a == "--menu") {
            if (haveWorkdir)
                return -1;
            haveWorkdir = true;
            workdir = MenuWorkFolder();
            if (workdir.empty()) {
                std::fprintf(stderr, "--menu: neither XDG_CONFIG_HOME nor HOME is set\n");
                return 1;
            }
        } else if (a == "--bench-startup") {
            bench = true;
        } else if (a == "--bench-idle") {
            // --bench-idle SECONDS: the idle-cost run of bench/idle-cpu.sh.
            if (i + 1 >= args.size())
                return -1;
            benchIdleSeconds = std::atoi(args[++i].c_str());
            if (benchIdleSeconds < 1 || benchIdleSeconds > 3600)
                return -1;
        } else if (!a.empty() && a.rfind("--", 0) != 0 && !haveCard) {
            // A folder as the only other argument: what a file manager or the menu entry passes.
            haveCard = true;
            card = a;
        } else {
            return -1;
        }
    }
    std::error_code ec;
    if (haveCard) {
        if (!fs::is_directory(card, ec)) {
            std::fprintf(stderr, "no card folder at %s\n", card.c_str());
            return 1;
        }
        // The working folder may change below; the card stays the one named.
        card = fs::absolute(card, ec).lexically_normal().string();
    }
    if (haveWorkdir) {
        // The viewer keeps its own settings file in its working folder.
        fs::create_directories(workdir, ec);
        if (::chdir(workdir.c_str()) != 0) {
            std::fprintf(stderr, "cannot work in %s: %s\n", workdir.c_str(), std::strerror(errno));
            return 1;
        }
    }
    // Qt sees only the program name: the options above are ours.
    (void)argc;
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    return RunViewerWindow(qtArgc, qtArgv, card, bench, benchIdleSeconds);
}

int RunListBenchCommand(int argc, char** argv, const std::vector<std::string>& args)
{
    bool bad = false;
    const std::string* cardDir = OptionValue(args, "--card", &bad);
    if (!cardDir || bad) {
        std::fprintf(stderr, "--bench-list needs --card DIR\n");
        return 2;
    }
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    CardLib_SetCardFolder(*cardDir);
    HCARDLIB h = CardLib_Create();
    char card = 0;
    CardLib_GetCard(h, &card);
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
