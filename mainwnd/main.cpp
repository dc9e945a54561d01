// blackbox-viewer: the window, and the command-line modes that share its code.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/DemoCard.h"
#include "tools/CardCheck.h"
#include "tools/ExportCommand.h"
#include "tools/HeadlessPlay.h"
#include "tools/TelemetryExportCommand.h"
#ifdef BBV_WITH_UI
#include "mainwnd/ViewerCommands.h"
#endif

namespace {

void PrintUsage()
{
    std::printf(
        "usage:\n"
        "  blackbox-viewer [--card DIR | DIR] [--workdir DIR | --menu]\n"
        "                                               open the viewer (default: built-in demo card);\n"
        "                                               --menu works in ~/.config/blackbox-viewer\n"
        "  blackbox-viewer --make-demo-card DIR [--small]\n"
        "  blackbox-viewer --card DIR --list [KIND]\n"
        "  blackbox-viewer --card DIR --export NAME... --to OUTDIR\n"
        "  blackbox-viewer --card DIR --export-telemetry NAME... --to OUTDIR [--format gpx|csv]\n"
        "  blackbox-viewer --card DIR --check [KIND]\n"
        "  blackbox-viewer --card DIR --play NAME --headless [--seek S] [--pause-at S] [--save-frames DIR]\n");
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // This pass comes first, so a help flag in any position wins: "--export a --help" prints the
    // usage and returns 0 without exporting.
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            PrintUsage();
            return 0;
        }
    }
    // Each of these loops looks through all arguments for one mode, so the order of the loops
    // decides and not the order on the command line: "--check --export a" exports. Moving a loop
    // changes which mode wins when two are given.
    for (const auto& a : args) {
        if (a == "--make-demo-card")
            return RunMakeDemoCardCommand(args);
    }
    for (const auto& a : args) {
        if (a == "--export-telemetry")
            return RunTelemetryExportCommand(args);
    }
    for (const auto& a : args) {
        if (a == "--export")
            return RunExportCommand(args);
    }
    for (const auto& a : args) {
        if (a == "--play")
            return RunHeadlessPlay(args);
    }
    for (const auto& a : args) {
        if (a == "--check")
            return RunCheckCommand(args);
    }
#ifdef BBV_WITH_UI
    // These two flags share one loop, so between them the one given first wins.
    for (const auto& a : args) {
        if (a == "--list")
            return RunListCommand(args);
        if (a == "--bench-list")
            return RunListBenchCommand(argc, argv, args);
    }
    // A negative result means that no window command took the arguments; control then falls
    // through to the usage text. Zero and above is the exit code.
    if (int rc = RunWindowCommand(argc, argv, args); rc >= 0)
        return rc;
#endif
    // Exit code 2 tells unusable arguments from the 0 of an explicit help request.
    PrintUsage();
    return 2;
}
