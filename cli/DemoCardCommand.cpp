/*
 * Hands the arguments and MakeCard to RunViewerCommand; MakeCard passes the folder to MakeDemoCard
 * and turns its outcome into exit code 0 or 1.
 */
#include "cli/DemoCardCommand.h"

#include <chrono>
#include <cstdio>

#include "cli/ViewerModes.h"
#include "demo/DemoCard.h"

namespace {
void PrintLine(const DemoCardStep& step)
{
    std::printf("%s\n", step.line.c_str());
    // Without the flush, lines going to a pipe would sit in stdio's buffer until it fills or the
    // program ends.
    std::fflush(stdout);
}
int MakeCard(const ParsedCommand& p)
{
    const std::string& dir = p.Value("--make-demo-card");
    const bool small = p.Has("--small");
    const auto t0 = std::chrono::steady_clock::now();
    std::string error;
    if (!MakeDemoCard(dir, small, &error, PrintLine)) {
        std::fprintf(stderr, "demo card: %s\n", error.c_str());
        return 1;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("demo card written to %s in %.1f s\n", dir.c_str(), secs);
    return 0;
}

}  // namespace

int RunMakeDemoCardCommand(const std::vector<std::string>& args)
{
    return RunViewerCommand(ViewerMode::MakeDemoCard, args, &MakeCard);
}
