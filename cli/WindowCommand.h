#pragma once
// The command-line modes of the window's executable (blackbox-viewer-window, called from its
// main on the one thread there is until the window starts its own): the window itself and its
// list benchmark.
#include <string>
#include <vector>

// Opens the window on a card folder ("" = the demo card) and runs it until it is closed.
// benchStartup: print "startup: first paint after N ms" at the first paint and quit.
int RunViewerWindow(int argc, char** argv, const std::string& cardDir, bool benchStartup,
                    int benchIdleSeconds = 0);

// The window's argument form (cli/WindowArguments.h): checks the card folder, moves to the
// working folder and runs the window. Returns the exit code, or -1 when the arguments are not of
// that form.
int RunWindowCommand(int argc, char** argv, const std::vector<std::string>& args);

// `--card DIR --bench-list`: times what the All button does (list, sort, fill the list view),
// printing "list: N rows in X ms".
int RunListBenchCommand(int argc, char** argv, const std::vector<std::string>& args);
