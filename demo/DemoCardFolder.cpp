/*
 * Keeps one demo card in the user's cache folder and makes it when the marker file inside is
 * missing. EnsureDemoCard fills a temporary folder beside the final one through MakeDemoCard,
 * marks it and renames it into place. The marker has to be written after the recordings, because
 * it alone tells EnsureDemoCard and DemoCardIsComplete that a card is finished.
 */
#include "demo/DemoCardFolder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/XdgFolder.h"

namespace fs = std::filesystem;

namespace {

void PrintDemoProgress(const DemoCardStep& step)
{
    std::fprintf(stderr, "making demo card: %s\n", step.line.c_str());
}

const char kCompleteMarker[] = ".complete";

}  // namespace

std::string DemoCardFolder()
{
    const std::string base = XdgFolder("XDG_CACHE_HOME", ".cache");
    return (base.empty() ? std::string("/tmp") : base) + "/blackbox-viewer/demo-card";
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
    // Makes the parents too, which MakeDemoCard's plain mkdir would not; success clears ec, so the
    // test below sees nothing of remove_all.
    fs::create_directories(tmp, ec);
    if (ec) {
        if (error)
            *error = "cannot create " + tmp + ": " + ec.message();
        return std::string();
    }
    std::string why;
    // An empty function tests false, so callers without a callback get the stderr lines.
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
    // The rename below cannot replace a folder that still has files in it.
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
