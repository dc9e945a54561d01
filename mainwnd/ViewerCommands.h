#pragma once
// The command-line modes of the window's executable (blackbox-viewer-window, called from its
// main): the window itself and its list benchmark, and the built-in demo card they make.
#include <string>
#include <vector>

#include "mainwnd/ViewerCommandsCore.h"
#include "tools/DemoCard.h"

// The built-in demo card: ($XDG_CACHE_HOME or ~/.cache)/blackbox-viewer/demo-card.
std::string DemoCardFolder();
// Whether DemoCardFolder() holds a finished card.
bool DemoCardIsComplete();
// Makes the demo card once (into a temporary folder renamed into place when complete), handing a
// progress line per recording to `progress` (default: stderr). Returns the folder, or "" with
// *error set. small: the quick low-resolution card of the tests.
std::string EnsureDemoCard(std::string* error, const DemoCardProgress& progress = {}, bool small = false);

// Opens the window on a card folder ("" = the demo card) and runs it until it is closed.
// benchStartup: print "startup: first paint after N ms" at the first paint and quit.
int RunViewerWindow(int argc, char** argv, const std::string& cardDir, bool benchStartup,
                    int benchIdleSeconds = 0);

// The window's argument form (ParseWindowCommand): checks the card folder, moves to the working
// folder and runs the window. Returns the exit code, or -1 when the arguments are not of that
// form.
int RunWindowCommand(int argc, char** argv, const std::vector<std::string>& args);

// `--card DIR --bench-list`: times what the All button does (list, sort, fill the list view),
// printing "list: N rows in X ms".
int RunListBenchCommand(int argc, char** argv, const std::vector<std::string>& args);
