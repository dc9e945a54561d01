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
// Single-threaded: called from main() before any thread is started. No Qt.
#include <cstdio>
#include <string>
#include <vector>

enum class ViewerMode {
    Help,             // --help, -h
    MakeDemoCard,     // --make-demo-card DIR [--small]
    ExportTelemetry,  // --export-telemetry NAME... --to OUTDIR [--format gpx|csv]
    Export,           // --export NAME... [--format avi] --to OUTDIR
    ExportClip,       // --export NAME... --format mp4 ... --to OUTDIR: MP4 clips (libavformat)
    Play,             // --play NAME --headless ...
    Check,            // --check [KIND]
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

// The mode of a command line (the program's arguments without argv[0]). An option word anywhere
// selects its mode; when several are given, the first in the order of ViewerMode wins.
ViewerMode ViewerModeOf(const std::vector<std::string>& args);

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

// The usage text of every mode.
void PrintViewerUsage(std::FILE* out);
