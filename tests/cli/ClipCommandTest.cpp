// The command line's MP4 clips, run through the program as a user runs it (blackbox-viewer hands
// them to its media executable): one clip and its GPX per name, read back by ffprobe; each
// layout; usage errors naming the option; failures naming the file and the reason; a damaged
// stretch kept as a partial clip; and the AVI export unchanged when its format is spelt out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/CAVIExtractor.h"
#include "output/ClipExport.h"
#include "tests/support/FilesIn.h"
#include "tests/support/Shell.h"
#include "tests/cli/CommandCapture.h"
#include "tests/cli/FfmpegProbe.h"
#include "tests/cli/ProgramRun.h"
#include "tests/support/SmallCard.h"
#include "cli/ClipCommand.h"
#include "tests/support/RecordingDamage.h"

namespace fs = std::filesystem;

namespace {

// Runs the built viewer as a child process and judges it from outside: exit status, both output
// texts, the files left in the output folder, and what ffprobe and ffmpeg make of them. The suite
// setup has the viewer create one small demo card, picks a two-channel and a one-channel recording
// from it and adds a damaged copy. The tests share that card, so they must leave it unchanged.
// Each test gets its own scratch folder, calls Export there and compares the result with names and
// lengths worked out from the source recording.
const std::string kViewer = std::string(BBV_TEST_BINARY_DIR) + "/blackbox-viewer";

// A file that can't be opened gives an empty string rather than an error, so a caller comparing
// two files also has to check that there is something in them.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The MP4's top-level box types in file order, space-separated.
std::string TopBoxes(const std::string& file)
{
    const std::string b = Bytes(file);
    std::string out;
    // A box header is 8 bytes, four of big-endian size and four of type, so the walk ends once
    // fewer than 8 bytes are left. The size counts the header too: a first box of 32 bytes puts
    // the next header at offset 32.
    for (size_t at = 0; at + 8 <= b.size();) {
        // The step through unsigned char matters: where char is signed, a byte of 0x80 or more
        // would widen with its upper bits set and spoil the OR below.
        const auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(b[at + i])); };
        uint64_t size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        // The type is added before the size is examined, so a last box whose size field ends the
        // walk is still listed.
        out += b.substr(at + 4, 4) + " ";
        // A size field of 1 means that the real size is the 64-bit number in the 8 bytes after the
        // type, as large media data boxes may have it.
        if (size == 1 && at + 16 <= b.size()) {
            size = 0;
            for (size_t i = 8; i < 16; ++i)
                size = size << 8 | byte(i);
        }
        // A size below 8 can't cover its own header. Size 0, which in MP4 means up to the end of
        // the file, would otherwise keep the loop at the same offset forever.
        if (size < 8)
            break;
        at += size;
    }
    return out;
}

class ClipCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The suite's strings are held by pointer: made here once for all the tests and deleted in
        // TearDownTestSuite.
        s_dir = new std::string(ScratchDir("clip_command"));
        fs::create_directories(*s_dir);
        s_card = new std::string(*s_dir + "/card");
        const CommandRun made = RunProgram({kViewer, "--make-demo-card", *s_card, "--small"}, *s_dir);
        ASSERT_EQ(made.status, 0) << made.err;
        // All three start empty, because the loop below takes an empty slot to mean that no
        // recording of that kind has been chosen yet.
        s_dual = new std::string, s_single = new std::string, s_damaged = new std::string;
        for (const std::string& f : FilesIn(*s_card + "/REC")) {
            // A name containing _D.avi counts as two-channel and any other as one-channel. Only
            // the first of each kind is kept.
            std::string& slot = f.find("_D.avi") != std::string::npos ? *s_dual : *s_single;
            if (slot.empty())
                slot = f;
        }
        // Both kinds must be there: the tests export each by name, and an empty name would only
        // fail later with a misleading message.
        ASSERT_FALSE(s_dual->empty() || s_single->empty());
        CAVIExtractor x;
        _tagMediaInfo info;
        // The frame count and length that the clips are checked against come from the recording
        // itself, so the tests hold no fixed numbers for them.
        ASSERT_NE(x.Open((*s_card + "/REC/" + *s_dual).c_str(), &info), 0);
        s_frames = info.nFrameCount0;
        // The cast keeps the fraction: 100 frames at 30 a second are 3.33 s, where whole-number
        // division would give 3.
        s_seconds = static_cast<double>(info.nFrameCount0) / info.nFps0;
        // The two-channel recording again with a front picture at half time too large to be
        // handed on: the clip has a damaged stretch inside.
        const std::string source = Bytes(*s_card + "/REC/" + *s_dual);
        const damage::Bytes broken = damage::FrontFrameResized(damage::Bytes(source.begin(), source.end()),
                                                               s_frames / 2, 2 * 1024 * 1024);
        *s_damaged = "REC_20261224_070000_D.avi";
        // The copy is written after the card was searched, so it can't be picked as the
        // two-channel recording. The temporary stream closes at the end of the statement, which
        // puts the whole file on disk before a test reads it.
        std::ofstream(*s_card + "/REC/" + *s_damaged, std::ios::binary)
            .write(reinterpret_cast<const char*>(broken.data()), static_cast<std::streamsize>(broken.size()));
    }
    static void TearDownTestSuite()
    {
        // The folder goes first, since its path is one of the strings deleted next.
        fs::remove_all(*s_dir);
        for (std::string* s : {s_dir, s_card, s_dual, s_single, s_damaged})
            delete s;
    }
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kViewer)) << kViewer;
        m_scratch = *s_dir + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers of an earlier run would show up in the exact folder listings the tests
        // compare.
        fs::remove_all(m_scratch);
        fs::create_directories(m_scratch);
        // The path is only named, not created: the export has to make its own output folder.
        m_out = m_scratch + "/out";
    }

    // blackbox-viewer --card CARD --export NAMES... then `more`, then --to OUT (unless `more`
    // holds its own --to).
    CommandRun Export(const std::vector<std::string>& names, const std::vector<std::string>& more,
                      rlim_t fileLimit = 0)
    {
        std::vector<std::string> argv = {kViewer, "--card", *s_card, "--export"};
        argv.insert(argv.end(), names.begin(), names.end());
        argv.insert(argv.end(), more.begin(), more.end());
        // A test that passes its own --to must not get a second one, because the grammar refuses
        // an option given twice.
        if (std::find(more.begin(), more.end(), "--to") == more.end()) {
            argv.push_back("--to");
            argv.push_back(m_out);
        }
        return RunProgram(argv, m_scratch, fileLimit);
    }

    // ffprobe's plain answer for a file, one value per line.
    std::vector<std::string> Probe(const std::string& file, const std::vector<std::string>& what)
    {
        return ProbeValues(file, what, m_scratch);
    }
    std::vector<std::string> Streams(const std::string& file)
    {
        // Each stream becomes one string of its codec and picture size, such as h264,320,180. A
        // sound stream has no size and is just aac, while the text track shows N/A for both.
        return Probe(file, {"-show_entries", "stream=codec_name,width,height"});
    }
    // Text that isn't a number becomes 0 here, which then fails the callers' lower bounds.
    double Duration(const std::string& file) { return std::atof(Probe(file, {"-show_entries", "format=duration"})[0].c_str()); }
    // Whether the index comes before the media data, and FFmpeg decodes the file without an error.
    void ExpectPlayable(const std::string& file)
    {
        const std::string boxes = TopBoxes(file);
        // Positions in the list of box types stand for positions in the file. Without a moov box,
        // find gives the largest possible value and the comparison fails.
        EXPECT_LT(boxes.find("moov"), boxes.find("mdat")) << file << ": " << boxes;
        // The two maps take in every video and sound track; left to itself, ffmpeg would decode
        // just one of each. The null output throws the result away, so only errors are left to
        // see.
        const CommandRun decoded = RunProgram({"ffmpeg", "-v", "error", "-i", file, "-map", "0:v", "-map", "0:a", "-f", "null", "-"},
                                       m_scratch);
        EXPECT_EQ(decoded.status, 0) << file;
        // FFmpeg can report broken pictures and still exit with 0, so the error text has to be
        // empty as well.
        EXPECT_EQ(decoded.err, "") << file;
    }

    static std::string *s_dir, *s_card, *s_dual, *s_single, *s_damaged;
    static int s_frames;
    static double s_seconds;
    std::string m_scratch, m_out;
};

std::string *ClipCommandTest::s_dir, *ClipCommandTest::s_card, *ClipCommandTest::s_dual, *ClipCommandTest::s_single,
    *ClipCommandTest::s_damaged;
int ClipCommandTest::s_frames = 0;
double ClipCommandTest::s_seconds = 0;

TEST_F(ClipCommandTest, BbvDiagnosticsLetsTheEngineAndFfmpegNotesThrough)
{
    const std::string line = "export 1/1 " + *s_dual + ": ";
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "BBV_DIAGNOSTICS=1" : "without BBV_DIAGNOSTICS");
        fs::remove_all(m_out);
        // The variable is first taken out of the inherited environment, so the run without it
        // stays quiet even when the tester has it set.
        std::vector<std::string> argv = {"env", "-u", "BBV_DIAGNOSTICS"};
        if (on)
            argv.push_back("BBV_DIAGNOSTICS=1");
        argv.insert(argv.end(), {kViewer, "--card", *s_card, "--export", *s_dual, "--format", "mp4", "--from", "1",
                                 "--until", "2", "--to", m_out});
        const CommandRun r = RunProgram(argv, m_scratch);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        // The command's own line stays whole among the engine's notes.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(line, 0) == 0; }), 1)
            << r.out;
        // Exactly one line without the variable, more than one with it.
        EXPECT_EQ(lines.size() > 1, on) << r.out;
        // FFmpeg's note that the muxer moves the index before the media data.
        EXPECT_EQ(r.err.find("moov") != std::string::npos, on) << r.err;
    }
}

TEST_F(ClipCommandTest, EachNameGetsItsClipAndGpxWithAProgressLine)
{
    const CommandRun r = Export({*s_dual, *s_single}, {"--format", "mp4", "--from", "1", "--until", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Only the command's own lines: neither FFmpeg's notes nor the engine's diagnostics.
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;

    // The rows stand in the order the names were given to Export, since the progress lines are
    // matched to them by index.
    const struct {
        const std::string& name;
        std::vector<std::string> streams;
    } clips[] = {
        {*s_dual, {"h264,320,180", "h264,160,90", "aac", "mov_text,N/A,N/A"}},
        {*s_single, {"h264,320,180", "aac", "mov_text,N/A,N/A"}},
    };
    std::vector<std::string> files;
    for (size_t i = 0; i < 2; ++i) {
        const std::string mp4 = ClipFileName(clips[i].name, 1, 3);
        // Searching backwards from position 0 can only match at the start, so this checks the
        // prefix, for example "export 1/2 " and the name, and leaves the rest of the line open.
        EXPECT_EQ(lines[i].rfind("export " + std::to_string(i + 1) + "/2 " + clips[i].name + ": " + mp4 + ", ", 0), 0u)
            << lines[i];
        files.push_back(mp4);
        files.push_back(mp4.substr(0, mp4.size() - 4) + ".gpx");
        const std::string path = m_out + "/" + mp4;
        EXPECT_EQ(Streams(path), clips[i].streams) << mp4;
        // From the key frame at or before 1 s to the last picture before 3 s.
        EXPECT_GE(Duration(path), 2.0) << mp4;
        EXPECT_LE(Duration(path), 3.0) << mp4;
        ExpectPlayable(path);
        EXPECT_NE(Bytes(m_out + "/" + files.back()).find("<trkpt"), std::string::npos) << files.back();
    }
    // The names were pushed .mp4 before .gpx, but the listing is compared element by element, so
    // they are sorted first.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(FilesIn(m_out), files) << "no temporary file left";
}

TEST_F(ClipCommandTest, WithoutMarksEachLayoutIsTheWholeRecording)
{
    const std::string whole = ClipFileName(*s_dual, 0, s_seconds);
    // Giving no layout must equal tracks. Side by side is 640 wide, twice the front's 320, at the
    // front's height; pip keeps the front's size and rear its own 160 by 90.
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> streams;
    } cases[] = {
        {{}, {"h264,320,180", "h264,160,90", "aac", "mov_text,N/A,N/A"}},
        {{"--layout", "tracks"}, {"h264,320,180", "h264,160,90", "aac", "mov_text,N/A,N/A"}},
        {{"--layout", "front"}, {"h264,320,180", "aac", "mov_text,N/A,N/A"}},
        {{"--layout", "rear"}, {"h264,160,90", "aac", "mov_text,N/A,N/A"}},
        {{"--layout", "rear", "--overlay"}, {"h264,160,90", "aac", "mov_text,N/A,N/A"}},
        {{"--layout", "side-by-side", "--overlay"}, {"h264,640,180", "aac", "mov_text,N/A,N/A"}},
        {{"--overlay", "--layout", "pip"}, {"h264,320,180", "aac", "mov_text,N/A,N/A"}},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const std::string& o : c.options)
            label += o + " ";
        SCOPED_TRACE(label);
        // Every layout writes the same file name, so an old clip left here could pass for the new
        // one.
        fs::remove_all(m_out);
        std::vector<std::string> more = {"--format", "mp4"};
        more.insert(more.end(), c.options.begin(), c.options.end());
        const CommandRun r = Export({*s_dual}, more);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string path = m_out + "/" + whole;
        EXPECT_EQ(Streams(path), c.streams);
        // Counting the packets reads the file through instead of believing a count in its header.
        // The clip must hold one for each frame of the source.
        const std::vector<std::string> frames =
            Probe(path, {"-select_streams", "v:0", "-count_packets", "-show_entries", "stream=nb_read_packets"});
        EXPECT_EQ(frames, std::vector<std::string>{std::to_string(s_frames)});
        EXPECT_NEAR(Duration(path), s_seconds, 0.1);
    }
}

// Usage errors, the AVI form naming the clip's options, and the help: tests/cli/CommandGrammarTest.cpp.

TEST_F(ClipCommandTest, FailuresNameTheFileAndTheReason)
{
    fs::create_directories(m_scratch + "/plain");
    // A regular file, so that a folder beneath it can't be created.
    std::ofstream(m_scratch + "/plainfile") << "x";
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> more;
        std::string message;
        std::vector<std::string> written;  // what is in the output folder afterwards
    } cases[] = {
        // A name the card does not list stops it before anything is written.
        {{*s_dual, "REC_19990101_000000_D.avi"}, {"--format", "mp4"}, "export: no recording named REC_19990101_000000_D.avi on the card\n", {}},
        {{"../REC/" + *s_dual}, {"--format", "mp4"}, "export: no recording named ../REC/" + *s_dual, {}},
        {{*s_dual}, {"--format", "mp4", "--to", m_scratch + "/plainfile/sub"}, "export: cannot write to folder " + m_scratch + "/plainfile/sub\n", {}},
        // Other failures leave the other clips to be made.
        {{*s_dual, *s_single}, {"--format", "mp4", "--from", "1", "--until", "99"},
         "export: " + *s_dual + ": no clip: the end 99 s lies outside the recording (0 to ", {}},
        {{*s_single, *s_dual}, {"--format", "mp4", "--layout", "rear"},
         "export: " + *s_single + ": no clip: the recording has no rear camera\n",
         {ClipFileName(*s_dual, 0, s_seconds), ClipFileName(*s_dual, 0, s_seconds).replace(ClipFileName(*s_dual, 0, s_seconds).size() - 4, 4, ".gpx")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove_all(m_out);
        const CommandRun r = Export(c.names, c.more);
        // One failed name is enough for exit code 1, even where the other clip was made.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        std::vector<std::string> written = c.written;
        std::sort(written.begin(), written.end());
        EXPECT_EQ(FilesIn(m_out), written);
    }

    // Export always names the suite's card, so this run builds its own command line, with an
    // existing folder that holds no card.
    const CommandRun noCard = RunProgram({kViewer, "--card", m_scratch + "/plain", "--export", *s_dual, "--format", "mp4", "--to", m_out}, m_scratch);
    EXPECT_EQ(noCard.status, 1);
    EXPECT_NE(noCard.err.find("export: no card at " + m_scratch + "/plain"), std::string::npos) << noCard.err;

    // A disk that takes 64 KiB of a file: no clip under its name, nor any other file.
    for (const char* layout : {"tracks", "side-by-side"}) {
        SCOPED_TRACE(layout);
        fs::remove_all(m_out);
        // The limit is 65536 bytes for each file. A write beyond it fails with "File too large"
        // only if the signal that goes with it, SIGXFSZ, doesn't end the process, so the expected
        // exit code and message depend on that too.
        const CommandRun full = Export({*s_dual}, {"--format", "mp4", "--layout", layout}, 64 * 1024);
        EXPECT_EQ(full.status, 1);
        const std::string path = m_out + "/" + ClipFileName(*s_dual, 0, s_seconds);
        EXPECT_NE(full.err.find("export: writing " + path + " failed: "), std::string::npos) << full.err;
        EXPECT_NE(full.err.find("File too large"), std::string::npos) << full.err;
        EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{});
    }
}

TEST_F(ClipCommandTest, ADamagedStretchKeepsAPartialClip)
{
    // The damaged recording comes first, to show that the one after it is still exported.
    const CommandRun r = Export({*s_damaged, *s_dual}, {"--format", "mp4", "--layout", "front"});
    EXPECT_EQ(r.status, 1);
    // The resized frame is still counted in the recording's length, so the name uses the same
    // seconds as the undamaged source.
    const std::string clip = ClipFileName(*s_damaged, 0, s_seconds);
    const std::string stem = clip.substr(0, clip.size() - 4);
    const std::string partial = m_out + "/" + stem + ".partial.mp4";
    EXPECT_NE(r.err.find("export: " + *s_damaged + " is incomplete: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 frame was passed over"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; kept as " + partial + "\n"), std::string::npos) << r.err;
    // The next name is still made.
    EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
    const std::string whole = ClipFileName(*s_dual, 0, s_seconds);
    std::vector<std::string> files = {stem + ".partial.gpx", stem + ".partial.mp4", whole,
                                      whole.substr(0, whole.size() - 4) + ".gpx"};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(FilesIn(m_out), files);
    EXPECT_EQ(Streams(partial), (std::vector<std::string>{"h264,320,180", "aac", "mov_text,N/A,N/A"}));
    // The frame passed over must leave nothing behind that a decoder would complain about.
    ExpectPlayable(partial);
}

TEST_F(ClipCommandTest, TheAviSpeltOutIsTheSameExport)
{
    const CommandRun plain = Export({*s_dual, *s_single}, {"--to", m_scratch + "/plain"});
    const CommandRun spelt = Export({*s_dual, *s_single}, {"--format", "avi", "--to", m_scratch + "/spelt"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(spelt.status, 0) << spelt.err;
    // The two runs write to different folders, so equal texts also mean that the output doesn't
    // mention the folder.
    EXPECT_EQ(spelt.out, plain.out);
    EXPECT_EQ(spelt.err, plain.err);
    // This list isn't sorted first: it holds as long as the two-channel name comes before the
    // other in the folder listing.
    EXPECT_EQ(FilesIn(m_scratch + "/spelt"), (std::vector<std::string>{*s_dual, *s_single}));
    for (const std::string& name : {*s_dual, *s_single}) {
        const std::string a = Bytes(m_scratch + "/plain/" + name), b = Bytes(m_scratch + "/spelt/" + name);
        // Two missing files would compare as equal, so one of them must have content.
        EXPECT_GT(a.size(), 0u);
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole recordings.
        EXPECT_TRUE(a == b) << name << " differs";
    }
}

}  // namespace
