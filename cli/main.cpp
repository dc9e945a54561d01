// blackbox-viewer: the command line. Runs help, the listing, the check, the AVI and telemetry
// exports itself and hands the other modes (MP4 clips among them) to the executable that has them
// (cli/ViewerModes.h), so that these start without mapping FFmpeg, Qt or the web engine.
#include <string>
#include <vector>

#include "cli/ListCommand.h"
#include "cli/TripListCommand.h"
#include "cli/ViewerModes.h"
#include "cli/WindowArguments.h"
#include "cli/CardCheck.h"
#include "cli/ExportCommand.h"
#include "cli/TelemetryExportCommand.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ViewerMode mode = ViewerModeOf(args);
    switch (mode) {
    case ViewerMode::Help:
        PrintViewerUsage(stdout);
        return 0;
    case ViewerMode::ExportTelemetry:
        return RunTelemetryExportCommand(args);
    case ViewerMode::Export:
        return RunExportCommand(args);
    case ViewerMode::Check:
        return RunCheckCommand(args);
    case ViewerMode::ListTrips:
        return RunListTripsCommand(args);
    case ViewerMode::List:
        return RunListCommand(args);
    case ViewerMode::Window:
    case ViewerMode::BenchList:
    case ViewerMode::MakeDemoCard:
    case ViewerMode::Play:
    case ViewerMode::ExportClip:
        break;
    }
    // A usage error of the window's forms is told here, without loading the window's libraries.
    if (mode == ViewerMode::Window) {
        WindowArguments parsed;
        if (int rc = ParseWindowCommand(args, &parsed); rc != 0)
            return rc < 0 ? 2 : rc;
    } else if (mode == ViewerMode::BenchList) {
        ParsedCommand parsed;
        if (!ReadViewerCommand(mode, args, &parsed))
            return 2;
    }
    const ViewerImage image = ViewerImageOf(mode);
#ifndef BBV_WITH_UI
    if (image == ViewerImage::Window) {  // built without the window
        PrintViewerUsage(stdout);
        return 2;
    }
#endif
    return ExecViewerImage(image, argv);
}
