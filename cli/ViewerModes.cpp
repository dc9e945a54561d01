/*
 * Turns a command line into a mode, the executable that runs that mode and its parsed options, all
 * from one table built on first use and only read afterwards. ViewerModeOf tries the forms' words
 * in a fixed order, and ViewerImageOf then gives the executable of the chosen mode. From there a
 * command line goes one of two ways: ExecViewerImage finds that executable near the running
 * program and replaces the process with it, or RunViewerCommand parses the arguments and calls the
 * mode's function. Help and usage errors are written from the same rows, so the text follows the
 * options that are really parsed.
 */
#include "cli/ViewerModes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "device/ClockOffset.h"
#include "media/RecordingName.h"

namespace fs = std::filesystem;

#ifndef BBV_HELPER_RELATIVE_DIR
// The helper folder as seen from the running program's own folder; a build may define another. It
// is joined with the path operator /, so an absolute value would replace the program's folder
// instead of being appended to it.
#define BBV_HELPER_RELATIVE_DIR "../libexec/blackbox-viewer"
#endif

namespace {

using O = CommandOption;

bool CheckAvi(const std::string& word, const std::string& v, std::string* error)
{
    // avi, the default, may be spelt out; mp4 asks for the clip form, in another executable.
    return v == "avi" || RefuseValue(error, v == "mp4" ? word + " mp4 is written by blackbox-viewer-media: start blackbox-viewer"
                                                       : word + " " + EscapeNameForOutput(v) + " is neither avi nor mp4");
}

bool CheckMp4(const std::string& word, const std::string& v, std::string* error)
{
    return v == "mp4" ||
           RefuseValue(error, word + " " + EscapeNameForOutput(v) + ": this form writes mp4 (avi is --export's default)");
}

bool CheckTelemetryFormat(const std::string& word, const std::string& v, std::string* error)
{
    // The match is exact, so "GPX" in capitals is refused, and so is "gpx,csv": one value names
    // one format.
    return v == "gpx" || v == "csv" || RefuseValue(error, word + " " + EscapeNameForOutput(v) + ": gpx or csv");
}

std::string ClockOffsetNeeds()
{
    // substr(1) drops the sign in front of the formatted limit, because the same limit holds for
    // offsets in both directions.
    return "an offset of the form +HH:MM or -HH:MM (at most " + FormatClockOffset(kMaxClockOffsetMinutes).substr(1) +
           ")";
}

bool CheckClockOffset(const std::string& word, const std::string& v, std::string* error)
{
    int minutes = 0;
    // The parsed minutes are dropped here: the check only decides whether the text is accepted,
    // and the mode has to work out the offset again from the text.
    return ParseClockOffset(v, &minutes) || RefuseValue(error, word + " needs " + ClockOffsetNeeds());
}

bool CheckSpeed(const std::string& word, const std::string& v, std::string* error)
{
    double x = 0;
    // ReadSeconds serves here as a reader of a plain decimal number. Both ends of the range are
    // accepted, and 0.125 is exact in binary, so the text "0.125" passes the comparison. A value
    // that is not a number would fail both comparisons and be refused.
    return (ReadSeconds(v, &x) && x >= 0.125 && x <= 8) || RefuseValue(error, word + " needs a factor from 0.125 to 8");
}

bool CheckBenchIdle(const std::string& word, const std::string& v, std::string* error)
{
    int n = 0;
    const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // from_chars stops at the first character that is not a digit, so the end pointer must be
    // checked too: "10s" reads as 10 but leaves "s" over and is refused. Empty text and a number
    // too large for int are refused through ec.
    return (ec == std::errc() && p == v.data() + v.size() && n >= 1 && n <= 3600) ||
           RefuseValue(error, word + " needs a number of seconds from 1 to 3600");
}

// Options several forms share.
const O kCard = {"--card", O::Value, "DIR", "a folder", O::Plain, false, nullptr};  // else a removable volume's
// Differs from kCard only in being required: the forms that use this one do not fall back to a
// removable volume.
const O kCardRequired = {"--card", O::Value, "DIR", "a folder", O::Plain, true, nullptr};
const O kTo = {"--to", O::Value, "OUTDIR", "a folder", O::Plain, true, nullptr};
// The mode word is itself the option that takes the names, so the word that selects the mode and
// its list of recordings are one row of the form.
O Names(const char* modeWord) { return {modeWord, O::Words, "NAME...", "at least one recording name", O::Plain, true, nullptr}; }
O Seconds(const char* word) { return {word, O::Value, "S", "seconds", O::Bracketed, false, CheckSeconds}; }
// Required applies to the word, not to its value: "--check" alone is accepted, while a kind that
// is given goes through CheckKind.
O Kind(const char* modeWord) { return {modeWord, O::OptionalValue, "KIND", "a kind", O::Plain, true, CheckKind}; }

// One mode's form, with what the program does with it.
struct ModeRow {
    // The key FormOf searches by. It takes the first match, so a second row with the same mode
    // would never be reached through it.
    ViewerMode mode;
    ViewerImage image;
    const char* helpNote;  // lines the help prints under the usage line; null: none; "-": not in the help
    // Its first text is the name ViewerUsageError puts before an error. The mode word is null for
    // the window's form alone, so code that compares mode words has to test for null first.
    CommandForm form;
};

// Every mode, in the order of the help text. A form's options are rows of CommandOption: word,
// what it takes, its value in the usage line, what the value is (for "needs ..."), how the usage
// line shows it, whether it is required, and the check of its value. A new option of a mode is
// one row here and one read of ParsedCommand in the mode; a new mode is one ModeRow, its
// ViewerMode and its place in kPrecedence. (The clip's layout is checked by the clip command: its
// names live with the clip export, which this executable does not link.)
const std::vector<ModeRow>& Forms()
{
    // Built on the first call, when the shared option constants above must already be initialised,
    // so no initialiser of a global in another source file may call this. FormOf and ViewerForm
    // hand out references into the vector, so it must not change after that.
    static const std::vector<ModeRow> forms = {
        {ViewerMode::Window, ViewerImage::Window,
         "                                               open the viewer (default: built-in demo card);\n"
         "                                               --menu works in ~/.config/blackbox-viewer\n",
         {"blackbox-viewer", nullptr, nullptr, nullptr, "the window", {
             {"--card", O::Value, "DIR", "a folder", O::Bracketed, false, nullptr},
             {"", O::Bare, "DIR", "a folder", O::OrPrevious, false, nullptr},
             {"--workdir", O::Value, "DIR", "a folder", O::Bracketed, false, nullptr},
             {"--menu", O::Flag, nullptr, "", O::OrPrevious, false, nullptr},
             {"--bench-startup", O::Flag, nullptr, "", O::Hidden, false, nullptr},
             {"--bench-idle", O::Value, "SECONDS", "a number of seconds", O::Hidden, false, CheckBenchIdle},
         }}},
        {ViewerMode::MakeDemoCard, ViewerImage::Media, nullptr,
         {"make-demo-card", "--make-demo-card", nullptr, nullptr, "the demo card", {
             {"--make-demo-card", O::Value, "DIR", "a folder", O::Plain, true, nullptr},
             {"--small", O::Flag, nullptr, "", O::Bracketed, false, nullptr},
         }}},
        {ViewerMode::List, ViewerImage::CommandLine, nullptr,
         {"list", "--list", nullptr, nullptr, "the list", {
             kCardRequired,
             Kind("--list"),
             {"--corrected-times", O::Flag, nullptr, "", O::Bracketed, false, nullptr},
             {"--clock-offset", O::Value, "+HH:MM", ClockOffsetNeeds(), O::OrPrevious, false, CheckClockOffset},
         }}},
        {ViewerMode::ListTrips, ViewerImage::CommandLine, nullptr,
         {"list trips", "--list", "--list", "trips", "the trips", {
             kCardRequired,
             {"--list", O::Value, "trips", "trips", O::Plain, true, nullptr},
             {"--distance", O::Flag, nullptr, "", O::Bracketed, false, nullptr},
             {"--corrected-times", O::Flag, nullptr, "", O::Bracketed, false, nullptr},
             {"--clock-offset", O::Value, "+HH:MM", ClockOffsetNeeds(), O::OrPrevious, false, CheckClockOffset},
         }}},
        {ViewerMode::Export, ViewerImage::CommandLine, nullptr,
         {"export", "--export", nullptr, nullptr, "AVI files", {
             kCard,
             Names("--export"),
             {"--trip", O::Flag, nullptr, "", O::Bracketed, false, nullptr},
             {"--format", O::Value, "avi", "avi or mp4", O::Bracketed, false, CheckAvi},
             kTo,
         }}},
        {ViewerMode::ExportClip, ViewerImage::Media, nullptr,
         {"export", "--export", "--format", "mp4", "a clip", {
             kCard,
             Names("--export"),
             {"--format", O::Value, "mp4", "mp4", O::Plain, true, CheckMp4},
             Seconds("--from"),
             Seconds("--until"),
             {"--layout", O::Value, "tracks|front|rear|side-by-side|pip", "a layout", O::Bracketed, false, nullptr},
             {"--overlay", O::Flag, nullptr, "", O::Bracketed, false, nullptr},
             {"--trip", O::Flag, nullptr, "", O::Bracketed, false, nullptr},
             kTo,
         }}},
        {ViewerMode::ExportTelemetry, ViewerImage::CommandLine, nullptr,
         {"export-telemetry", "--export-telemetry", nullptr, nullptr, "telemetry files", {
             kCard,
             Names("--export-telemetry"),
             {"--trip", O::Flag, nullptr, "", O::Bracketed, false, nullptr},
             kTo,
             {"--format", O::Value, "gpx|csv", "gpx or csv", O::Bracketed, false, CheckTelemetryFormat},
         }}},
        {ViewerMode::Check, ViewerImage::CommandLine, nullptr,
         {"check", "--check", nullptr, nullptr, "the check", {
             kCardRequired,
             Kind("--check"),
         }}},
        {ViewerMode::Play, ViewerImage::Media, nullptr,
         {"play", "--play", nullptr, nullptr, "headless play", {
             kCard,
             {"--play", O::Value, "NAME", "a recording name", O::Plain, true, nullptr},
             {"--headless", O::Flag, nullptr, "", O::Plain, true, nullptr},
             {"--trip", O::Flag, nullptr, "", O::Bracketed, false, nullptr},
             Seconds("--seek"),
             Seconds("--pause-at"),
             {"--save-frames", O::Value, "DIR", "a folder", O::Bracketed, false, nullptr},
             {"--speed", O::Value, "X", "a factor from 0.125 to 8", O::Bracketed, false, CheckSpeed},
         }}},
        {ViewerMode::BenchList, ViewerImage::Window, "-",  // the list benchmark's: not in the help
         {"bench-list", "--bench-list", nullptr, nullptr, "the list benchmark", {
             kCardRequired,
             {"--bench-list", O::Flag, nullptr, "", O::Plain, true, nullptr},
         }}},
    };
    return forms;
}

// Which form wins when a line holds the words of several (the order the modes have always been
// tried in); the window's form, which has no word, when none.
const ViewerMode kPrecedence[] = {
    ViewerMode::MakeDemoCard, ViewerMode::ExportTelemetry, ViewerMode::ExportClip, ViewerMode::Export,
    ViewerMode::Play,         ViewerMode::Check,           ViewerMode::ListTrips,  ViewerMode::List,
    ViewerMode::BenchList,
};

const ModeRow& FormOf(ViewerMode mode)
{
    for (const ModeRow& f : Forms())
        if (f.mode == mode)
            return f;
    // Relies on the window's row being the first of the table; moving another row to the front
    // would change what Help gets here.
    return Forms().front();  // Help: the window's form
}

// The help text's width: a usage line longer than this goes on under its first option.
constexpr size_t kHelpWidth = 100;

}  // namespace

ViewerMode ViewerModeOf(const std::vector<std::string>& args)
{
    // Whole words are compared wherever they stand, even where an option's value is expected:
    // "--card --help" asks for the help.
    if (std::find(args.begin(), args.end(), "--help") != args.end() || std::find(args.begin(), args.end(), "-h") != args.end())
        return ViewerMode::Help;
    // A form with a second word must come before the plain form of the same mode word: "--list
    // trips" also holds "--list", so with List tried first ListTrips would never be chosen. A mode
    // left out of kPrecedence cannot be selected here.
    for (ViewerMode mode : kPrecedence)
        if (CommandAsksFor(FormOf(mode).form, args))
            return mode;
    // A misspelt mode word ends up here as well, so its line is then read by the window's form and
    // judged by that form's options.
    return ViewerMode::Window;
}

ViewerImage ViewerImageOf(ViewerMode mode)
{
    // Help needs its own case because FormOf would give it the window's row, and with it the
    // window's executable just to print text.
    return mode == ViewerMode::Help ? ViewerImage::CommandLine : FormOf(mode).image;
}

const CommandForm& ViewerForm(ViewerMode mode) { return FormOf(mode).form; }

bool ReadViewerCommand(ViewerMode mode, const std::vector<std::string>& args, ParsedCommand* out)
{
    const CommandForm& form = ViewerForm(mode);
    // Collects every form that shares this mode word, this form included: for Export that is
    // Export and ExportClip. The window's form has no mode word and gets an empty list. The words
    // are compared as strings, since comparing the pointers would compare addresses, and null is
    // tested first because a string cannot be made from it.
    std::vector<const CommandForm*> siblings;
    for (const ModeRow& f : Forms())
        if (form.modeWord && f.form.modeWord && std::string(f.form.modeWord) == form.modeWord)
            siblings.push_back(&f.form);
    std::string error;
    if (ParseCommand(form, args, out, &error, siblings))
        return true;
    ViewerUsageError(mode, error);
    return false;
}

int RunViewerCommand(ViewerMode mode, const std::vector<std::string>& args, int (*run)(const ParsedCommand& cmd))
{
    ParsedCommand cmd;
    // run is called only with a command that was read completely, so a mode's function such as
    // ListTrips can query its options without checking the syntax again.
    return ReadViewerCommand(mode, args, &cmd) ? run(cmd) : 2;
}

int ViewerUsageError(ViewerMode mode, const std::string& error)
{
    std::fprintf(stderr, "%s: %s\nusage: %s\n", ViewerForm(mode).name, error.c_str(), ViewerUsageLine(mode).c_str());
    // The fixed result lets a mode's own check end with a plain return of this call.
    return 2;
}

std::string ViewerUsageLine(ViewerMode mode) { return CommandUsageLine(ViewerForm(mode)); }

const char* ViewerImageFileName(ViewerImage image)
{
    switch (image) {
    case ViewerImage::Media:
        return "blackbox-viewer-media";
    case ViewerImage::Window:
        return "blackbox-viewer-window";
    case ViewerImage::CommandLine:
        // Leaves the switch for the return below it, so there is a name on every path; with no
        // default label, a compiler can warn when a new executable is not handled here.
        break;
    }
    return "blackbox-viewer";
}

std::string FindViewerImage(ViewerImage image, std::string* error)
{
    std::error_code ec;
    // The link leads to the program's real file even when it was started through a symbolic link
    // in another folder, so the helpers are looked for beside the installed file and not beside
    // the link.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        *error = "cannot find the program's own file (/proc/self/exe): " + ec.message();
        return std::string();
    }
    const char* name = ViewerImageFileName(image);
    // For /usr/bin/blackbox-viewer and the media helper these are /usr/bin/blackbox-viewer-media
    // and, with the default folder, /usr/libexec/blackbox-viewer/blackbox-viewer-media.
    // lexically_normal only removes the ".." from the text, which keeps the path readable in the
    // error message.
    const fs::path candidates[] = {
        self.parent_path() / name,
        (self.parent_path() / BBV_HELPER_RELATIVE_DIR / name).lexically_normal(),
    };
    for (const fs::path& p : candidates) {
        // Asks for permission to execute, not just for existence, so a file without that
        // permission is passed over and the next folder is tried.
        if (::access(p.c_str(), X_OK) == 0)
            return p.string();
    }
    *error = std::string("no ") + name + " in " + candidates[0].parent_path().string() + " or " +
             candidates[1].parent_path().string() + " (the program is not installed whole)";
    return std::string();
}

int ExecViewerImage(ViewerImage image, char** argv)
{
    std::string error;
    const std::string path = FindViewerImage(image, &error);
    if (path.empty()) {
        std::fprintf(stderr, "blackbox-viewer: %s\n", error.c_str());
        return 1;
    }
    // Output still in stdio buffers would be lost when the process image is replaced, so all
    // output streams are flushed first.
    std::fflush(nullptr);
    ::execv(path.c_str(), argv);
    // Reached only when execv failed, since on success it does not return; that is why its result
    // is not tested and errno is read straight away.
    std::fprintf(stderr, "blackbox-viewer: cannot start %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
}

void PrintViewerUsage(std::FILE* out)
{
    std::string text = "usage:\n";
    for (const ModeRow& f : Forms()) {
        // Skips the rows marked as not for the help. The text is compared by content, after the
        // test for null that the rows without a note need.
        if (f.helpNote && std::string(f.helpNote) == "-")
            continue;
        text += CommandHelpLines(f.form, kHelpWidth);
        if (f.helpNote)
            text += f.helpNote;
    }
    std::fputs(text.c_str(), out);
}
