#include "cli/ViewerModes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

#ifndef BBV_HELPER_RELATIVE_DIR
#define BBV_HELPER_RELATIVE_DIR "../libexec/blackbox-viewer"
#endif

ViewerMode ViewerModeOf(const std::vector<std::string>& args)
{
    const auto has = [&](const char* word) { return std::find(args.begin(), args.end(), word) != args.end(); };
    if (has("--help") || has("-h"))
        return ViewerMode::Help;
    // The order in which the modes have always been tried: the first word found decides.
    static const struct {
        const char* word;
        ViewerMode mode;
    } kModes[] = {
        {"--make-demo-card", ViewerMode::MakeDemoCard},
        {"--export-telemetry", ViewerMode::ExportTelemetry},
        {"--export", ViewerMode::Export},
        {"--play", ViewerMode::Play},
        {"--check", ViewerMode::Check},
    };
    for (const auto& m : kModes) {
        if (!has(m.word))
            continue;
        // The export's MP4 form writes through libavformat: another executable runs it.
        if (m.mode == ViewerMode::Export)
            for (size_t i = 0; i + 1 < args.size(); ++i)
                if (args[i] == "--format" && args[i + 1] == "mp4")
                    return ViewerMode::ExportClip;
        return m.mode;
    }
    // --list and --bench-list: whichever comes first on the line.
    for (const auto& a : args) {
        if (a == "--list")
            return ViewerMode::List;
        if (a == "--bench-list")
            return ViewerMode::BenchList;
    }
    return ViewerMode::Window;
}

ViewerImage ViewerImageOf(ViewerMode mode)
{
    switch (mode) {
    case ViewerMode::MakeDemoCard:
    case ViewerMode::Play:
    case ViewerMode::ExportClip:
        return ViewerImage::Media;
    case ViewerMode::BenchList:
    case ViewerMode::Window:
        return ViewerImage::Window;
    case ViewerMode::Help:
    case ViewerMode::ExportTelemetry:
    case ViewerMode::Export:
    case ViewerMode::Check:
    case ViewerMode::List:
        break;
    }
    return ViewerImage::CommandLine;
}

const char* ViewerImageFileName(ViewerImage image)
{
    switch (image) {
    case ViewerImage::Media:
        return "blackbox-viewer-media";
    case ViewerImage::Window:
        return "blackbox-viewer-window";
    case ViewerImage::CommandLine:
        break;
    }
    return "blackbox-viewer";
}

std::string FindViewerImage(ViewerImage image, std::string* error)
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        *error = "cannot find the program's own file (/proc/self/exe): " + ec.message();
        return std::string();
    }
    const char* name = ViewerImageFileName(image);
    const fs::path candidates[] = {
        self.parent_path() / name,
        (self.parent_path() / BBV_HELPER_RELATIVE_DIR / name).lexically_normal(),
    };
    for (const fs::path& p : candidates) {
        if (::access(p.c_str(), X_OK) == 0)
            return p.string();
    }
    *error = std::string("no ") + name + " in " + candidates[0].parent_path().string() + " or " +
             candidates[1].parent_path().string() + " (the program is not installed whole)";
    return std::string();
}

int ExecViewerImage(ViewerImage image, char** argv)
{
    std::string error;
    const std::string path = FindViewerImage(image, &error);
    if (path.empty()) {
        std::fprintf(stderr, "blackbox-viewer: %s\n", error.c_str());
        return 1;
    }
    std::fflush(nullptr);
    ::execv(path.c_str(), argv);
    std::fprintf(stderr, "blackbox-viewer: cannot start %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
}

void PrintViewerUsage(std::FILE* out)
{
    std::fprintf(
        out,
        "usage:\n"
        "  blackbox-viewer [--card DIR | DIR] [--workdir DIR | --menu]\n"
        "                                               open the viewer (default: built-in demo card);\n"
        "                                               --menu works in ~/.config/blackbox-viewer\n"
        "  blackbox-viewer --make-demo-card DIR [--small]\n"
        "  blackbox-viewer --card DIR --list [KIND] [--corrected-times | --clock-offset +HH:MM]\n"
        "  blackbox-viewer --card DIR --list trips\n"
        "  blackbox-viewer --card DIR --export NAME... [--format avi] --to OUTDIR\n"
        "  blackbox-viewer --card DIR --export NAME... --format mp4 [--from S] [--until S]\n"
        "                  [--layout tracks|front|rear|side-by-side|pip] [--overlay] --to OUTDIR\n"
        "  blackbox-viewer --card DIR --export-telemetry NAME... --to OUTDIR [--format gpx|csv]\n"
        "  blackbox-viewer --card DIR --check [KIND]\n"
        "  blackbox-viewer --card DIR --play NAME --headless [--seek S] [--pause-at S] [--save-frames DIR]\n"
        "                  [--speed X]\n");
}
