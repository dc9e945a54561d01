#pragma once
// `--card DIR --list [KIND] [--corrected-times | --clock-offset +HH:MM]`: the rows the window's
// list shows for a kind. Called from main() on the one thread there is. No Qt.
#include <string>
#include <vector>

// Prints the rows the list would show for the kind (4 = all), one per line: type, date, rear
// mark, name, tab-separated, each name escaped (EscapeNameForOutput); names too long for the
// card library are reported on stderr as left out. The dates are the names' times moved by
// clockOffsetMinutes (the camera's clock put right). Returns the process exit code.
int ListCardRecordings(const std::string& cardDir, int kind, int clockOffsetMinutes = 0);

// The command: reads the arguments (cli/ViewerModes.h), then ListCardRecordings. --corrected-times
// takes the offset the viewer keeps for the card (device/ClockOffsetStore.h; none kept lists the
// times as they stand and says so on stderr), --clock-offset the one given.
int RunListCommand(const std::vector<std::string>& args);
