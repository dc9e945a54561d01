// The command line's one grammar, for every mode through the program as a user runs it: which
// arguments each form takes, and for each usage error the message naming the option, the form's
// usage line, exit code 2 and nothing on standard output; the help text made from the forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

// Starts the built viewer with tables of argument lists and compares its exit code, standard
// output and standard error with exact expected text. Three outcomes are told apart: 2 for a line
// the grammar refuses, 1 for an accepted line whose mode then finds no card, and 0 for help. No
// real card is needed, because the runs end before any recording is read. The usage lines are
// written out here by hand, so a change to a form in the program has to be made here as well.
const std::string kViewer = std::string(BBV_TEST_BINARY_DIR) + "/blackbox-viewer";

// Each of these constants must match, character for character, what the program prints after
// "usage: ". The help test at the end has its own copy of the forms with line breaks added, so a
// new option has to go into both.
const char kWindow[] = "blackbox-viewer [--card DIR | DIR] [--workdir DIR | --menu]";
const char kDemo[] = "blackbox-viewer --make-demo-card DIR [--small]";
const char kList[] = "blackbox-viewer --card DIR --list [KIND] [--corrected-times | --clock-offset +HH:MM]";
// Listing trips is a form of its own with its own message prefix, "list trips", and it alone takes
// --distance.
const char kTrips[] = "blackbox-viewer --card DIR --list trips [--distance] [--corrected-times | --clock-offset +HH:MM]";
const char kExport[] = "blackbox-viewer --card DIR --export NAME... [--trip] [--format avi] --to OUTDIR";
// The value of --format decides between this line and the plain export's. Only mp4 leads here; a
// missing or unknown value, such as gif, is answered with the export line above. In an error the
// form is printed as one line, although the help breaks it in two.
const char kClip[] = "blackbox-viewer --card DIR --export NAME... --format mp4 [--from S] [--until S] "
                     "[--layout tracks|front|rear|side-by-side|pip] [--overlay] [--trip] --to OUTDIR";
const char kTelemetry[] = "blackbox-viewer --card DIR --export-telemetry NAME... [--trip] --to OUTDIR [--format gpx|csv]";
const char kCheck[] = "blackbox-viewer --card DIR --check [KIND]";
const char kPlay[] = "blackbox-viewer --card DIR --play NAME --headless [--trip] [--seek S] [--pause-at S] [--save-frames DIR] "
                     "[--speed X]";
// This form has a usage line but doesn't appear in the expected help text.
const char kBenchList[] = "blackbox-viewer --card DIR --bench-list";

// The middle of a message: the option goes before it and the refused value after it, as in "--list
// takes a kind: 0 (event), ... or 4 (all), not 7". The list and check forms share it.
const char kKinds[] = "a kind: 0 (event), 1 (driving), 2 (parking), 3 (manual) or 4 (all), not ";

// One refused command line with the parts of its expected message. The arguments leave out the
// program, which Run adds. The error is a std::string because some rows join it from pieces, while
// the two pointers refer to literals and constants that last as long as the program.
struct UsageCase {
    std::vector<std::string> args;
    const char* mode;   // the message's prefix
    std::string error;  // what it says
    const char* usage;  // the form's usage line
};

class CommandGrammarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Tests within one process get the same path, which TearDown clears between them.
        m_scratch = (fs::temp_directory_path() / ("bbv_grammar_" + std::to_string(::getpid()))).string();
        fs::create_directories(m_scratch);
    }
    void TearDown() override { fs::remove_all(m_scratch); }

    CommandRun Run(std::vector<std::string> args)
    {
        // The list is taken by value, so putting the program in front doesn't change the caller's
        // table row.
        args.insert(args.begin(), kViewer);
        return RunProgram(args, m_scratch);
    }

    std::string m_scratch;
};

// Each row has to give the complete error text, so the test fixes which form a broken line is
// counted to as well as the wording. For --card c --check 5 that is "check: --check takes a kind:
// ... not 5", then the usage line of the check form.
TEST_F(CommandGrammarTest, EveryFormNamesTheOptionAndShowsItsUsageLine)
{
    // The rows cover the edges of the rules. A following option isn't taken as a folder, so --card
    // --menu lacks one, and an empty folder name counts as missing too. A number with a minus sign
    // is read as a value and then refused, as in --until -4. The start must lie strictly before
    // the end: --from 2 --until 2 fails like 3 and 2. The text nan is no number of seconds, and a
    // speed of 16 is over the limit of 8.
    const UsageCase cases[] = {
        // The window's form: [--card DIR | DIR] [--workdir DIR | --menu].
        {{"--bogus"}, "blackbox-viewer", "unexpected argument --bogus", kWindow},
        {{"--card"}, "blackbox-viewer", "--card needs a folder", kWindow},
        {{"--card", "--menu"}, "blackbox-viewer", "--card needs a folder", kWindow},
        {{"--card", ""}, "blackbox-viewer", "--card needs a folder", kWindow},
        {{"--card", "a", "--card", "b"}, "blackbox-viewer", "--card is given twice", kWindow},
        {{"--card", "a", "b"}, "blackbox-viewer", "either --card or DIR, not both", kWindow},
        {{"a", "--card", "b"}, "blackbox-viewer", "either --card or DIR, not both", kWindow},
        {{"a", "b"}, "blackbox-viewer", "unexpected argument b", kWindow},
        {{"--workdir", "w", "--menu"}, "blackbox-viewer", "either --workdir or --menu, not both", kWindow},
        {{"--bench-idle", "0"}, "blackbox-viewer", "--bench-idle needs a number of seconds from 1 to 3600", kWindow},
        // --make-demo-card DIR [--small]
        {{"--make-demo-card"}, "make-demo-card", "--make-demo-card needs a folder", kDemo},
        {{"--make-demo-card", "--small"}, "make-demo-card", "--make-demo-card needs a folder", kDemo},
        {{"--make-demo-card", "d", "e"}, "make-demo-card", "unexpected argument e", kDemo},
        // --card DIR --list [KIND] [--corrected-times | --clock-offset +HH:MM]
        {{"--list"}, "list", "--card DIR is missing", kList},
        {{"--card", "--list"}, "list", "--card needs a folder", kList},
        {{"--card", "c", "--list", "7"}, "list", std::string("--list takes ") + kKinds + "7", kList},
        {{"--card", "c", "--list", "1", "2"}, "list", "unexpected argument 2", kList},
        {{"--card", "c", "--list", "--clock-offset", "+99:00"}, "list",
         "--clock-offset needs an offset of the form +HH:MM or -HH:MM (at most 48:00)", kList},
        {{"--card", "c", "--list", "--clock-offset"}, "list",
         "--clock-offset needs an offset of the form +HH:MM or -HH:MM (at most 48:00)", kList},
        {{"--card", "c", "--list", "--corrected-times", "--clock-offset", "+01:00"}, "list",
         "either --corrected-times or --clock-offset, not both", kList},
        // --card DIR --list trips
        {{"--list", "trips"}, "list trips", "--card DIR is missing", kTrips},
        {{"--card", "--list", "trips"}, "list trips", "--card needs a folder", kTrips},
        {{"--card", "c", "--list", "trips", "--x"}, "list trips", "unexpected argument --x", kTrips},
        {{"--card", "c", "--list", "trips", "--corrected-times", "--clock-offset", "+01:00"}, "list trips",
         "either --corrected-times or --clock-offset, not both", kTrips},
        {{"--card", "c", "--list", "trips", "--distance", "--distance"}, "list trips", "--distance is given twice",
         kTrips},
        // --card DIR --export NAME... [--format avi] --to OUTDIR
        {{"--card", "c", "--export", "n"}, "export", "--to OUTDIR is missing", kExport},
        {{"--card", "c", "--export", "--to", "o"}, "export", "--export needs at least one recording name", kExport},
        {{"--card", "--export", "n", "--to", "o"}, "export", "--card needs a folder", kExport},
        {{"--card", "c", "--export", "n", "--to"}, "export", "--to needs a folder", kExport},
        {{"--card", "c", "--export", "n", "--to", "o", "m"}, "export", "unexpected argument m", kExport},
        {{"--card", "c", "--export", "n", "--format", "avi", "--format", "avi", "--to", "o"}, "export",
         "--format is given twice", kExport},
        {{"--card", "c", "--export", "n", "--trip", "--trip", "--to", "o"}, "export", "--trip is given twice", kExport},
        {{"--card", "c", "--export", "n", "--format", "--to", "o"}, "export", "--format needs avi or mp4", kExport},
        {{"--card", "c", "--export", "n", "--format", "gif", "--to", "o"}, "export",
         "--format gif is neither avi nor mp4", kExport},
        {{"--card", "c", "--export", "n", "--layout", "pip", "--to", "o"}, "export",
         "--layout makes a clip: it needs --format mp4", kExport},
        {{"--card", "c", "--export", "n", "--overlay", "--to", "o"}, "export",
         "--overlay makes a clip: it needs --format mp4", kExport},
        {{"--card", "c", "--export", "n", "--from", "1", "--to", "o"}, "export",
         "--from makes a clip: it needs --format mp4", kExport},
        {{"--card", "c", "--export", "n", "--format", "mkv", "--to", "o"}, "export",
         "--format mkv is neither avi nor mp4", kExport},
        // --export NAME... --format mp4 ...
        {{"--card", "c", "--export", "n", "--format", "mp4"}, "export", "--to OUTDIR is missing", kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--to", "o", "--layout", "grid"}, "export",
         "--layout grid is none of tracks, front, rear, side-by-side, pip", kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--to", "o", "--from", "3", "--until", "2"}, "export",
         "--from 3 must come before --until 2", kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--to", "o", "--from", "1s"}, "export",
         "--from needs a number of seconds (0 or more), not 1s", kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--to", "o", "--overlay"}, "export",
         "--overlay is drawn into one picture: it needs --layout front, rear, side-by-side or pip", kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--to", "o", "--frames", "3"}, "export",
         "unexpected argument --frames", kClip},
        {{"--card", "--export", "n", "--format", "mp4", "--to", "o"}, "export", "--card needs a folder", kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--to", "o", "--from", "2", "--until", "2"}, "export",
         "--from 2 must come before --until 2", kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--to", "o", "--layout", "tracks", "--overlay"}, "export",
         "--overlay is drawn into one picture: it needs --layout front, rear, side-by-side or pip, not tracks", kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--to", "o", "--until", "-4"}, "export",
         "--until needs a number of seconds (0 or more), not -4", kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--to", "o", "--until", "nan"}, "export",
         "--until needs a number of seconds (0 or more), not nan", kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--to", "o", "--from"}, "export", "--from needs seconds",
         kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--to", "o", "--layout", "front", "--layout", "rear"},
         "export", "--layout is given twice", kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--to", "o", "--to", "p"}, "export", "--to is given twice",
         kClip},
        {{"--card", "c", "--export", "n", "--format", "mp4", "--trip", "--to", "o", "--trip"}, "export",
         "--trip is given twice", kClip},
        // --card DIR --export-telemetry NAME... --to OUTDIR [--format gpx|csv]
        {{"--export-telemetry", "n", "--to", "o", "--format", "kml"}, "export-telemetry", "--format kml: gpx or csv",
         kTelemetry},
        {{"--export-telemetry", "n", "--to", "o", "--format"}, "export-telemetry", "--format needs gpx or csv",
         kTelemetry},
        {{"--export-telemetry", "n"}, "export-telemetry", "--to OUTDIR is missing", kTelemetry},
        {{"--export-telemetry", "--to", "o"}, "export-telemetry",
         "--export-telemetry needs at least one recording name", kTelemetry},
        {{"--export-telemetry", "n", "--to", "o", "--bogus"}, "export-telemetry", "unexpected argument --bogus",
         kTelemetry},
        {{"--card", "--export-telemetry", "n", "--to", "o"}, "export-telemetry", "--card needs a folder", kTelemetry},
        {{"--export-telemetry", "n", "--trip", "--to", "o", "--trip"}, "export-telemetry", "--trip is given twice",
         kTelemetry},
        // --card DIR --check [KIND]
        {{"--check"}, "check", "--card DIR is missing", kCheck},
        {{"--card", "c", "--check", "5"}, "check", std::string("--check takes ") + kKinds + "5", kCheck},
        {{"--card", "c", "--check", "--x"}, "check", "unexpected argument --x", kCheck},
        {{"--card", "--check"}, "check", "--card needs a folder", kCheck},
        // --card DIR --play NAME --headless ...
        {{"--card", "c", "--play", "x.avi"}, "play", "--headless is missing", kPlay},
        {{"--card", "c", "--play"}, "play", "--play needs a recording name", kPlay},
        {{"--card", "c", "--play", "x.avi", "--headless", "--seek", "soon"}, "play",
         "--seek needs a number of seconds (0 or more), not soon", kPlay},
        {{"--card", "c", "--play", "x.avi", "--headless", "--frobnicate"}, "play", "unexpected argument --frobnicate",
         kPlay},
        {{"--card", "c", "--play", "x.avi", "--headless", "--speed", "16"}, "play",
         "--speed needs a factor from 0.125 to 8", kPlay},
        {{"--card", "c", "--play", "x.avi", "--headless", "--speed", "fast"}, "play",
         "--speed needs a factor from 0.125 to 8", kPlay},
        {{"--card", "--play", "x.avi", "--headless"}, "play", "--card needs a folder", kPlay},
        // --card DIR --bench-list (not in the help)
        {{"--bench-list"}, "bench-list", "--card DIR is missing", kBenchList},
        {{"--card", "c", "--bench-list", "--x"}, "bench-list", "unexpected argument --x", kBenchList},
    };
    // The rows write the output folder as a plain o. It is replaced by this path inside the
    // scratch folder, so that a run which wrongly wrote something would do so where the test can
    // see it and TearDown removes it.
    const std::string out = m_scratch + "/o";
    for (const UsageCase& c : cases) {
        std::string line;
        // A copy, because the table is constant and the folder's placeholder is replaced in it.
        std::vector<std::string> args = c.args;
        for (std::string& a : args) {
            // The label is built before the replacement and keeps the table's own word. The
            // brackets make an empty argument visible, as [].
            line += " [" + a + "]";
            if (a == "o")  // the output folder
                a = out;
        }
        SCOPED_TRACE(line);
        const CommandRun r = Run(args);
        EXPECT_EQ(r.status, 2);
        // The whole text is compared, so an extra line or a second message would fail too.
        EXPECT_EQ(r.err, std::string(c.mode) + ": " + c.error + "\nusage: " + c.usage + "\n");
        EXPECT_EQ(r.out, "");
        // Arguments have to be checked before any output is prepared, so even the folder must not
        // exist.
        EXPECT_FALSE(fs::exists(out)) << "nothing is written";
    }
}

// The same forms, taken: a line the grammar accepts goes on to the mode, which here finds no card
// (exit 1, its message) instead of a usage error.
TEST_F(CommandGrammarTest, WhatEachFormTakesReachesTheMode)
{
    // This path is never created, which makes every accepted line end in the same way: the mode
    // starts, finds no folder and says so.
    const std::string none = m_scratch + "/none";
    // The rows also show that the order of the options is free: --to may stand before --export,
    // and --card at the end after several names. An offset with a leading minus, -05:30, is taken
    // as a value and not as an option. The rows for the window and for --bench-list are there only
    // when the viewer is built with its user interface, and the window's message has no mode in
    // front.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--card", none, "--list"}, "list: no card at " + none + " (no such folder)\n"},
        {{"--list", "3", "--card", none, "--clock-offset", "-05:30"}, "list: no card at " + none + " (no such folder)\n"},
        {{"--card", none, "--list", "trips"}, "list trips: no card at " + none + " (no such folder)\n"},
        {{"--card", none, "--check", "1"}, "check: no card at " + none + " (no such folder)\n"},
        {{"--to", m_scratch + "/o", "--export", "a", "b", "--card", none}, "export: no card at " + none + " (no such folder)\n"},
        {{"--card", none, "--export", "a", "--format", "avi", "--to", m_scratch + "/o"},
         "export: no card at " + none + " (no such folder)\n"},
        {{"--card", none, "--export", "a", "--format", "mp4", "--from", "1.5", "--until", "4", "--layout", "pip",
          "--overlay", "--to", m_scratch + "/o"},
         "export: no card at " + none + " (no such folder)\n"},
        {{"--card", none, "--export-telemetry", "a", "--format", "csv", "--to", m_scratch + "/o"},
         "export-telemetry: no card at " + none + " (no such folder)\n"},
        {{"--card", none, "--play", "a", "--headless", "--seek", "2", "--speed", "0.5"},
         "play: no card at " + none + " (no such folder)\n"},
#ifdef BBV_WITH_UI
        {{"--card", none, "--bench-list"}, "bench-list: no card at " + none + " (no such folder)\n"},
        {{none}, "no card folder at " + none + "\n"},
        {{"--card", none, "--workdir", m_scratch}, "no card folder at " + none + "\n"},
#endif
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += " [" + a + "]";
        SCOPED_TRACE(line);
        const CommandRun r = Run(c.args);
        // Code 1 instead of 2 is what shows that the grammar let the line through.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // One look after the loop is enough, as every row with an output folder names this same one.
    EXPECT_FALSE(fs::exists(m_scratch + "/o")) << "nothing is written without a card";
}

// The expected text is complete, with its indents and line breaks, so adding, reordering or
// rewrapping a form changes this test. Options left out of the help, such as --bench-idle, must
// not turn up in it.
TEST_F(CommandGrammarTest, HelpShowsEveryFormFromItsTable)
{
    for (const char* word : {"--help", "-h"}) {
        SCOPED_TRACE(word);
        // Without the last word this line is a usage error, because --to is missing, and would
        // exit with 2. Help therefore has to be noticed before the rest is judged, even at the end
        // of the line.
        const CommandRun r = Run({"--card", "c", "--export", "n", word});
        EXPECT_EQ(r.status, 0);
        // Help that was asked for goes to standard output and leaves standard error empty, the
        // reverse of a usage error.
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out,
                  "usage:\n"
                  "  blackbox-viewer [--card DIR | DIR] [--workdir DIR | --menu]\n"
                  "                                               open the viewer (default: built-in demo card);\n"
                  "                                               --menu works in ~/.config/blackbox-viewer\n"
                  "  blackbox-viewer --make-demo-card DIR [--small]\n"
                  "  blackbox-viewer --card DIR --list [KIND] [--corrected-times | --clock-offset +HH:MM]\n"
                  "  blackbox-viewer --card DIR --list trips [--distance] [--corrected-times | --clock-offset +HH:MM]\n"
                  "  blackbox-viewer --card DIR --export NAME... [--trip] [--format avi] --to OUTDIR\n"
                  "  blackbox-viewer --card DIR --export NAME... --format mp4 [--from S] [--until S]\n"
                  "                  [--layout tracks|front|rear|side-by-side|pip] [--overlay] [--trip] --to OUTDIR\n"
                  "  blackbox-viewer --card DIR --export-telemetry NAME... [--trip] --to OUTDIR [--format gpx|csv]\n"
                  "  blackbox-viewer --card DIR --check [KIND]\n"
                  "  blackbox-viewer --card DIR --play NAME --headless [--trip] [--seek S] [--pause-at S]\n"
                  "                  [--save-frames DIR] [--speed X]\n");
    }
}

}  // namespace
