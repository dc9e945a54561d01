#pragma once
// The window's command line, [--card DIR | DIR] [--workdir DIR | --menu] [--bench-startup]
// [--bench-idle SECONDS]: read by blackbox-viewer before it hands the window over (so that a
// usage error is told without loading the window's libraries), and again by the window's
// executable. Called from main() on the one thread there is. No Qt.
#include <string>
#include <vector>

// The working folder of a viewer started from the desktop menu (`--menu`): its own folder in the
// user's XDG config folder, so that the settings file it keeps in its working folder lands there.
std::string MenuWorkFolder();

struct WindowArguments {
    std::string card;     // as given; "" = the demo card
    bool haveCard = false;
    std::string workdir;  // as given, or MenuWorkFolder() for --menu
    bool haveWorkdir = false;
    bool benchStartup = false;
    int benchIdleSeconds = 0;  // --bench-idle: the idle-cost run of bench/idle-cpu.sh
};

// Reads the window's arguments into *out without touching the file system. Returns 0, -1 after
// a usage error (printed with the form's usage line), or 1 after saying on stderr why the window
// cannot start (--menu without XDG_CONFIG_HOME or HOME).
int ParseWindowCommand(const std::vector<std::string>& args, WindowArguments* out);
