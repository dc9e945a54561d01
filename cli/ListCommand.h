#pragma once
// The command-line modes and checks that need neither Qt nor FFmpeg: the listing, and the
// window's argument form (read by blackbox-viewer before it hands the window over, and again by
// the window's executable). Called from main() on the one thread there is.
#include <string>
#include <vector>

// `--card DIR --list [KIND]`: prints the rows the list would show for the kind (4 = all), one
// per line: type, date, rear mark, name, tab-separated, each name escaped (EscapeNameForOutput);
// names too long for the card library are reported on stderr as left out. The dates are the
// names' times moved by clockOffsetMinutes (the camera's clock put right). Returns the process
// exit code.
int ListCardRecordings(const std::string& cardDir, int kind, int clockOffsetMinutes = 0);

// The value after `option`, or null when the option is absent; *bad is set when it has no value
// (the line ends, or the next word is an option).
const std::string* CommandOptionValue(const std::vector<std::string>& args, const char* option, bool* bad);

// `--card DIR --list [KIND] [--corrected-times | --clock-offset +HH:MM]` read from the
// arguments, then ListCardRecordings: --corrected-times takes the offset the viewer keeps for the
// card (device/ClockOffsetStore.h; none kept lists the times as they stand and says so on
// stderr), --clock-offset the one given.
int RunListCommand(const std::vector<std::string>& args);

// The working folder of a viewer started from the desktop menu (`--menu`): its own folder in the
// user's XDG config folder, so that the settings file it keeps in its working folder lands there.
std::string MenuWorkFolder();

// The window's arguments: [--card DIR | DIR] [--workdir DIR | --menu] [--bench-startup]
// [--bench-idle SECONDS], nothing else.
struct WindowCommand {
    std::string card;     // as given; "" = the demo card
    bool haveCard = false;
    std::string workdir;  // as given, or MenuWorkFolder() for --menu
    bool haveWorkdir = false;
    bool benchStartup = false;
    int benchIdleSeconds = 0;
};
// Reads the window's arguments into *out without touching the file system. Returns 0, -1 when
// the arguments are not of that form (a usage error), or 1 after saying on stderr why the window
// cannot start (--menu without XDG_CONFIG_HOME or HOME).
int ParseWindowCommand(const std::vector<std::string>& args, WindowCommand* out);
