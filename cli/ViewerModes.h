#pragma once
// Which mode a command line asks for, and which of the program's executables runs it.
//
// The user runs one program, blackbox-viewer. It is the command line proper: help, the listing,
// the check and both exports, linked without FFmpeg, Qt or the web engine, so that each of them
// starts as fast as a small tool. The modes that decode or encode (the demo card, headless play)
// and the window's own modes live in two helper executables installed beside it (in
// libexec/blackbox-viewer, or in the same folder in the build tree); blackbox-viewer hands such a
// command line over by replacing itself with the helper (execv: the same process id, arguments
// and environment), so scripts, benchmarks and the desktop see one process.
//
// Every mode's command line is a form of cli/CommandGrammar.h, and all the forms are one table
// (ViewerModes.cpp): which word asks for the mode, which executable runs it, its options in the
// order of its usage line, and the help text made from them. A new mode is a row of that table;
// a new option of a mode is a row of the mode's options.
//
// Single-threaded: called from main() before any thread is started. No Qt.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandGrammar.h"

enum class ViewerMode {
    Help,             // --help, -h
    MakeDemoCard,     // --make-demo-card DIR [--small]
    ExportTelemetry,  // --export-telemetry NAME... --to OUTDIR [--format gpx|csv]
    Export,           // --export NAME... [--format avi] --to OUTDIR
    ExportClip,       // --export NAME... --format mp4 ... --to OUTDIR: MP4 clips (libavformat)
    Play,             // --play NAME --headless ...
    Check,            // --check [KIND]
    ListTrips,        // --list trips
    List,             // --list [KIND]
    BenchList,        // --bench-list: the window's list filled, timed
    Window,           // anything else: the window's form, [--card DIR | DIR] [--workdir DIR | --menu]
};

// The executables of the program.
enum class ViewerImage {
    CommandLine,  // blackbox-viewer: no FFmpeg, no Qt
    Media,        // blackbox-viewer-media: FFmpeg, the sound device, no Qt
    Window,       // blackbox-viewer-window: Qt Widgets and the web engine
};

// The mode of a command line (the program's arguments without argv[0]): --help or -h anywhere
// asks for the help; otherwise a mode word anywhere selects its mode (with the option that
// tells two forms of one word apart: --format mp4, --list trips); when several are given, the
// first in the order the modes have always been tried wins (kPrecedence, ViewerModes.cpp).
// Without one it is the window's form.
ViewerMode ViewerModeOf(const std::vector<std::string>& args);

// The form of a mode's command line (Help has none: the window's form is returned).
const CommandForm& ViewerForm(ViewerMode mode);

// Reads the arguments as the mode's form. On a usage error prints it, naming the option, with
// the form's usage line ("export: --to OUTDIR is missing\nusage: blackbox-viewer --card DIR
// --export NAME... [--format avi] --to OUTDIR") on stderr and returns false: exit code 2.
bool ReadViewerCommand(ViewerMode mode, const std::vector<std::string>& args, ParsedCommand* out);

// ReadViewerCommand, then `run` on what it read: a mode's command. Returns run's exit code, or 2
// after a usage error.
int RunViewerCommand(ViewerMode mode, const std::vector<std::string>& args, int (*run)(const ParsedCommand& cmd));

// Prints a usage error the mode's own checks found (a value out of order) as ReadViewerCommand
// does. Returns 2, the exit code of a usage error.
int ViewerUsageError(ViewerMode mode, const std::string& error);

// "blackbox-viewer --card DIR --check [KIND]".
std::string ViewerUsageLine(ViewerMode mode);

// The executable that runs a mode.
ViewerImage ViewerImageOf(ViewerMode mode);

// The file name of an executable ("blackbox-viewer-media").
const char* ViewerImageFileName(ViewerImage image);

// Where the executable is found, from the running program's own file (/proc/self/exe): in the
// same folder (the build tree), else in the install's helper folder relative to it
// (../libexec/blackbox-viewer from bin/). Only the program's real path is used, never PATH or
// the working folder, so nothing the user passes or sets chooses what runs. Returns "" with
// *error set when neither exists.
std::string FindViewerImage(ViewerImage image, std::string* error);

// Replaces the process by the executable of `image` with the same argv (argv[0] included) and
// environment. Returns only when that fails: the reason is on stderr, the result is exit code 1.
int ExecViewerImage(ViewerImage image, char** argv);

// The usage text of every mode (--help), from the forms.
void PrintViewerUsage(std::FILE* out);
