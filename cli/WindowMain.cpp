// blackbox-viewer-window: the window and its list benchmark, started by blackbox-viewer (which
// hands over its own arguments) for the window's command lines.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/WindowCommand.h"
#include "cli/ViewerModes.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    switch (ViewerModeOf(args)) {
    case ViewerMode::Window:
        if (int rc = RunWindowCommand(argc, argv, args); rc >= 0)
            return rc;
        return 2;  // the usage error has been told
    case ViewerMode::BenchList:
        return RunListBenchCommand(argc, argv, args);
    default:
        std::fprintf(stderr, "blackbox-viewer-window runs the window only: start blackbox-viewer\n");
        break;
    }
    PrintViewerUsage(stdout);
    return 2;
}
