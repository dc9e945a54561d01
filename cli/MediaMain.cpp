// blackbox-viewer-media: the modes that encode or decode (the demo card, headless play, MP4
// clips), started by blackbox-viewer (which hands over its own arguments) for those command lines.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/ViewerModes.h"
#include "cli/ClipCommand.h"
#include "cli/DemoCardCommand.h"
#include "cli/HeadlessPlay.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    switch (ViewerModeOf(args)) {
    case ViewerMode::MakeDemoCard:
        return RunMakeDemoCardCommand(args);
    case ViewerMode::Play:
        return RunHeadlessPlay(args);
    case ViewerMode::ExportClip:
        return RunClipCommand(args);
    default:
        std::fprintf(stderr, "blackbox-viewer-media makes the demo card, plays headless and writes MP4 clips only: "
                             "start blackbox-viewer\n");
        break;
    }
    PrintViewerUsage(stdout);
    return 2;
}
