/*
 * Turns the window's argument list into a WindowArguments: the form reader checks the list, a
 * local struct is filled, and *out is written only on success, so a failed parse leaves the
 * caller's struct as it was.
 */
#include "cli/WindowArguments.h"

#include <cstdio>
#include <cstdlib>

#include "cli/ViewerModes.h"
#include "platform/XdgFolder.h"

std::string MenuWorkFolder()
{
    const std::string base = XdgFolder("XDG_CONFIG_HOME", ".config");
    // An empty base stays empty instead of turning into a folder at the root, since
    // ParseWindowCommand takes empty as failure.
    return base.empty() ? base : base + "/blackbox-viewer";
}

int ParseWindowCommand(const std::vector<std::string>& args, WindowArguments* out)
{
    ParsedCommand p;
    if (!ReadViewerCommand(ViewerMode::Window, args, &p))
        return -1;
    WindowArguments cmd;
    // A folder as the only argument: what a file manager or the menu entry passes.
    cmd.haveCard = p.Has("--card") || p.Has("");
    cmd.card = p.Has("--card") ? p.Value("--card") : p.Value("");
    cmd.haveWorkdir = p.Has("--workdir") || p.Has("--menu");
    cmd.workdir = p.Value("--workdir");
    if (p.Has("--menu")) {
        // Replaces any --workdir value.
        cmd.workdir = MenuWorkFolder();
        if (cmd.workdir.empty()) {
            std::fprintf(stderr, "--menu: neither XDG_CONFIG_HOME nor HOME is set\n");
            return 1;
        }
    }
    cmd.benchStartup = p.Has("--bench-startup");
    if (p.Has("--bench-idle"))
        cmd.benchIdleSeconds = std::atoi(p.Value("--bench-idle").c_str());  // checked by the form: 1 to 3600
    *out = cmd;
    return 0;
}
