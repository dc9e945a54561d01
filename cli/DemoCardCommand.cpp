#include "cli/DemoCardCommand.h"

#include <chrono>
#include <cstdio>

#include "demo/DemoCard.h"

namespace {
void PrintLine(const DemoCardStep& step)
{
    std::printf("%s\n", step.line.c_str());
    std::fflush(stdout);
}
}  // namespace

int RunMakeDemoCardCommand(const std::vector<std::string>& args)
{
    std::string dir;
    bool small = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--make-demo-card" && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == "--small")
            small = true;
    }
    if (dir.empty() || dir.rfind("--", 0) == 0) {
        std::fprintf(stderr, "usage: blackbox-viewer --make-demo-card DIR [--small]\n");
        return 2;
    }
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
