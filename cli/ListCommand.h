#pragma once
// `--card DIR --list [KIND] [--corrected-times | --clock-offset +HH:MM]`: the rows the window's
// list shows for a kind. Called from main() on the one thread there is. No Qt.
#include <string>
#include <vector>

// Prints the rows the list would show for the kind (default 4, all), newest first, one per line:
// type, date, rear mark, name, tab-separated, each name escaped (EscapeNameForOutput); names too
// long for the card library are reported on stderr as left out. The dates are the names' times
// moved by the camera clock offset: --corrected-times takes the one the viewer keeps for the card
// (device/ClockOffsetStore.h; none kept lists the times as they stand and says so on stderr),
// --clock-offset the one given. `--list trips` is handed to RunListTripsCommand. Returns the
// exit code.
int RunListCommand(const std::vector<std::string>& args);
