#include "cli/ListCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "device/CardIdentity.h"
#include "device/ClockOffset.h"
#include "device/ClockOffsetStore.h"
#include "mainwnd/CRecordingBrowser.h"
#include "media/RecordingName.h"
#include "platform/CardLib.h"
#include "cli/TripListCommand.h"

namespace fs = std::filesystem;

int ListCardRecordings(const std::string& cardDir, int kind, int clockOffsetMinutes)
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
    std::vector<RecordingRow> rows = CRecordingBrowser::BuildRows(h, card, kind);
    CRecordingBrowser::CorrectDates(rows, clockOffsetMinutes);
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

const std::string* CommandOptionValue(const std::vector<std::string>& args, const char* option, bool* bad)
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

int RunListCommand(const std::vector<std::string>& args)
{
    if (const auto list = std::find(args.begin(), args.end(), "--list"); list != args.end() && list + 1 != args.end() &&
                                                                       list[1] == "trips")
        return RunListTripsCommand(args);
    bool bad = false;
    const std::string* card = CommandOptionValue(args, "--card", &bad);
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
    const bool stored = std::find(args.begin(), args.end(), "--corrected-times") != args.end();
    const std::string* given = CommandOptionValue(args, "--clock-offset", &bad);
    int minutes = 0;
    if (bad || (given && !ParseClockOffset(*given, &minutes))) {
        std::fprintf(stderr, "--clock-offset needs an offset of the form +HH:MM or -HH:MM (at most %s)\n",
                     FormatClockOffset(kMaxClockOffsetMinutes).c_str() + 1);
        return 2;
    }
    if (given && stored) {
        std::fprintf(stderr, "--list takes either --corrected-times or --clock-offset, not both\n");
        return 2;
    }
    if (stored) {
        const std::string identity = CardIdentityOf(*card);
        std::string problem;
        switch (identity.empty() ? StoredClockOffset::None : ReadCardClockOffset(identity, &minutes, &problem)) {
        case StoredClockOffset::Set: break;
        case StoredClockOffset::None:
            std::fprintf(stderr, "no camera clock offset is kept for %s: the times are the camera's own\n",
                         card->c_str());
            break;
        case StoredClockOffset::Invalid: std::fprintf(stderr, "%s\n", problem.c_str()); return 1;
        }
    }
    return ListCardRecordings(*card, kind, minutes);
}

int ParseWindowCommand(const std::vector<std::string>& args, WindowCommand* out)
{
    WindowCommand cmd;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--card" || a == "--workdir") {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                return -1;
            std::string& target = a == "--card" ? cmd.card : cmd.workdir;
            bool& seen = a == "--card" ? cmd.haveCard : cmd.haveWorkdir;
            if (seen)
                return -1;
            seen = true;
            target = args[++i];
        } else if (a == "--menu") {
            if (cmd.haveWorkdir)
                return -1;
            cmd.haveWorkdir = true;
            cmd.workdir = MenuWorkFolder();
            if (cmd.workdir.empty()) {
                std::fprintf(stderr, "--menu: neither XDG_CONFIG_HOME nor HOME is set\n");
                return 1;
            }
        } else if (a == "--bench-startup") {
            cmd.benchStartup = true;
        } else if (a == "--bench-idle") {
            // --bench-idle SECONDS: the idle-cost run of bench/idle-cpu.sh.
            if (i + 1 >= args.size())
                return -1;
            cmd.benchIdleSeconds = std::atoi(args[++i].c_str());
            if (cmd.benchIdleSeconds < 1 || cmd.benchIdleSeconds > 3600)
                return -1;
        } else if (!a.empty() && a.rfind("--", 0) != 0 && !cmd.haveCard) {
            // A folder as the only other argument: what a file manager or the menu entry passes.
            cmd.haveCard = true;
            cmd.card = a;
        } else {
            return -1;
        }
    }
    *out = cmd;
    return 0;
}
