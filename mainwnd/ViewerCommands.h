#pragma once
// The viewer's command-line modes that share the window's code (called from main.cpp).
#include <string>
#include <vector>

#include "tools/DemoCard.h"

// The built-in demo card: ($XDG_CACHE_HOME or ~/.cache)/blackbox-viewer/demo-card.
std::string DemoCardFolder();
// Whether DemoCardFolder() holds a finished card.
bool DemoCardIsComplete();
// Makes the demo card once (into a temporary folder renamed into place when complete), handing a
// progress line per recording to `progress` (default: stderr). Returns the folder, or "" with
// *error set. small: the quick low-resolution card of the tests.
std::string EnsureDemoCard(std::string* error, const DemoCardProgress& progress = {}, bool small = false);

// `--card DIR --list [KIND]`: prints the rows the list would show for the kind (4 = all), one
// per line: type, date, rear mark, name, tab-separated, each name escaped (EscapeNameForOutput);
// names too long for the card library are reported on stderr as left out. Returns the process
// exit code.
int ListCardRecordings(const std::string& cardDir, int kind);

// Opens the window on a card folder ("" = the demo card) and runs it until it is closed.
// benchStartup: print "startup: first paint after N ms" at the first paint and quit.
int RunViewerWindow(int argc, char** argv, const std::string& cardDir, bool benchStartup,
                    int benchIdleSeconds = 0);

// The working folder of a viewer started from the desktop menu (`--menu`): its own folder in the
// user's XDG config folder, so that the settings file it keeps in its working folder lands there.
std::string MenuWorkFolder();

// Argument forms of the two modes above, for main.cpp:
//   --card DIR --list [KIND]
//   [--card DIR | DIR] [--workdir DIR | --menu] [--bench-startup]   (no other argument)
// Returns the exit code, or -1 when the arguments are not of that form.
int RunListCommand(const std::vector<std::string>& args);
// `--card DIR --bench-list`: times what the All button does (list, sort, fill the list view),
// printing "list: N rows in X ms".
int RunListBenchCommand(int argc, char** argv, const std::vector<std::string>& args);
int RunWindowCommand(int argc, char** argv, const std::vector<std::string>& args);
