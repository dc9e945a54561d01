// Converting card recordings into AVI files: the same bytes as writing the packets directly,
// no text stream, progress and cancel, refused and unwritable destinations, a real H.264
// recording that FFmpeg's tools accept, and completion told from a partial file (frames passed
// over, reads that fail, a source cut while read) and from a recording that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/ConvertRecording.h"
#include "media/CAVIExtractor.h"
#include "media/CAVIWriter.h"
#include "media/CMorvParser.h"
#include "platform/CardLib.h"
#include "tests/platform/CardFixture.h"
#include "tests/support/Shell.h"
#include "demo/DemoCard.h"

namespace {

using cardtest::RecordingShape;

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// What the writer makes of the recording's video and audio packets written straight through.
std::vector<uint8_t> ExpectedFile(const std::string& path, const RecordingShape& s, int frontFrames = -1)
{
    CAVIWriter w;
    w.SetVideoSize(0, s.frontWidth, s.frontHeight);
    w.SetVideoSize(1, s.dual ? s.rearWidth : 0, s.dual ? s.rearHeight : 0);
    w.SetFps(0, s.fps);
    w.SetFps(1, s.dual ? s.fps : 0);
    w.SetSampleRate(8000);
    w.SetDualChannel(s.dual);
    EXPECT_TRUE(w.Open(path.c_str()));
    int fronts = 0;
    for (const auto& p : cardtest::MakePackets(s)) {
        if (p.slot == 3)
            continue;
        w.AddData(p.bytes.data(), static_cast<int>(p.bytes.size()), p.slot);
        // A cancel ends the file right after the front frame that asked for it.
        if (p.slot == 0 && ++fronts == frontFrames)
            break;
    }
    w.Close();
    return cardtest::ReadAll(path);
}

// Frame numbers of the front pictures in an exported file, in file order.
std::vector<int> FrontFramesIn(const std::string& path)
{
    std::vector<int> frames;
    CAVIExtractor x;
    _tagMediaInfo info;
    if (!x.Open(path.c_str(), &info))
        return frames;
    std::vector<uint8_t> buf(kPacketBufferSize);
    char tag[5] = {};
    for (int size = kPacketBufferSize; x.ParseMedia(tag, buf.data(), &size) > 0; size = kPacketBufferSize) {
        if (std::string(tag) == "idx1")
            break;
        if (std::string(tag) == "00dc")
            frames.push_back(cardtest::FrameNumber(buf.data(), size));
    }
    return frames;
}

// Card faults for the read hook: reads fail, or the file is cut, after some reads.
std::atomic<int> g_readsLeft{0};
bool FailAfterSomeReads(const char*, uint64_t, size_t) { return g_readsLeft.fetch_sub(1) > 0; }
bool CutTheFileAfterSomeReads(const char* path, uint64_t, size_t)
{
    struct stat st {};
    if (g_readsLeft.fetch_sub(1) == 0 && ::stat(path, &st) == 0) {
        EXPECT_EQ(::truncate(path, st.st_size / 2), 0);
    }
    return true;
}

struct ProgressLog {
    std::vector<std::pair<int, int>> calls;
    int stopAt = -1;  // frames value at which to ask to stop
};

bool LogProgress(void* user, int frames, int total)
{
    auto* log = static_cast<ProgressLog*>(user);
    log->calls.emplace_back(frames, total);
    return frames != log->stopAt;
}

class ConvertRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = cardtest::TempDir(std::string("conv_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(m_dir.empty());
        cardtest::MakeFolder(m_dir + "/card");
        cardtest::MakeFolder(m_dir + "/card/REC");
        cardtest::MakeFolder(m_dir + "/out");
        CardLib_SetCardFolder(m_dir + "/card");
        m_h = CardLib_Create();
        char card = 0;
        CardLib_GetCard(m_h, &card);
        ASSERT_NE(card, 0);
        CardLib_SetCurrentHandle(m_h);
        ASSERT_TRUE(m_parser.Start());
    }
    void TearDown() override
    {
        m_parser.Stop();
        CardLib_SetCurrentHandle(nullptr);
        CardLib_Destroy(m_h);
        CardLib_SetCardFolder("");
        cardtest::RemoveTree(m_dir);
    }
    std::string Make(const std::string& name, const RecordingShape& s)
    {
        EXPECT_TRUE(cardtest::WriteRecording(m_dir + "/card/REC/" + name, s));
        return name;
    }
    ConvertResult Convert(const std::string& name, const std::string& dest, ProgressLog* log = nullptr)
    {
        return ConvertRecording(m_parser, name.c_str(), dest.c_str(), m_exporting, log, log ? &LogProgress : nullptr);
    }

    std::string m_dir;
    HCARDLIB m_h = nullptr;
    CMorvParser m_parser;
    std::atomic<int> m_exporting{1};
};

TEST_F(ConvertRecordingTest, WritesTheVideoAndAudioPacketsInTheWritersLayout)
{
    const struct {
        bool dual;
        const char* name;
    } cases[] = {{true, "REC_20140301_120000_D.avi"}, {false, "REC_20140301_130000_S.avi"}};
    for (const auto& c : cases) {
        RecordingShape s;
        s.frames = 100;
        s.dual = c.dual;
        Make(c.name, s);
        const std::string out = m_dir + "/out/" + c.name;
        m_exporting.store(1);
        ProgressLog log;
        const ConvertResult r = Convert(c.name, out, &log);
        EXPECT_TRUE(r.opened && r.writerOpened && r.completed) << c.name;
        EXPECT_FALSE(r.writeError);
        EXPECT_EQ(r.frames, 100);
        EXPECT_EQ(r.total, 100);
        EXPECT_EQ(m_exporting.load(), 1) << "a finished conversion leaves the flag set";

        // Byte for byte what the writer makes of the same packets.
        const std::vector<uint8_t> got = cardtest::ReadAll(out);
        const std::vector<uint8_t> want = ExpectedFile(m_dir + "/out/expected.avi", s);
        ASSERT_EQ(got.size(), want.size()) << c.name;
        EXPECT_TRUE(got == want) << c.name;
        EXPECT_EQ(U32(got, 4), got.size() - 8) << "RIFF size";
        EXPECT_EQ(U32(got, 16), c.dual ? 500u : 376u) << "header list size";
        EXPECT_EQ(U32(got, 32 + 24), c.dual ? 4u : 3u) << "streams";
        EXPECT_EQ(r.riffSize, static_cast<int>(got.size() - 8));

        // Read back: tags of the layout, no text stream, front count as in the recording.
        CAVIExtractor x;
        _tagMediaInfo info;
        ASSERT_NE(x.Open(out.c_str(), &info), 0);
        EXPECT_EQ(info.nFrameCount0, 100);
        EXPECT_EQ(info.nFrameCount1, c.dual ? 100u : 0u);
        EXPECT_EQ(x.GetFps(0), 30);
        std::vector<uint8_t> buf(kPacketBufferSize);
        char tag[5] = {};
        int size = kPacketBufferSize, fronts = 0;
        for (; x.ParseMedia(tag, buf.data(), &size) > 0; size = kPacketBufferSize) {
            const std::string t = tag;
            if (t == "idx1")
                break;
            if (c.dual)
                EXPECT_TRUE(t == "00dc" || t == "01dc" || t == "02wb") << t;
            else
                EXPECT_TRUE(t == "00dc" || t == "01wb") << t;
            fronts += t == "00dc";
        }
        EXPECT_EQ(fronts, 100);

        // One progress call per front frame, before it is written.
        ASSERT_EQ(log.calls.size(), 100u);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(log.calls[static_cast<size_t>(i)], std::make_pair(i, 100));
    }
}

TEST_F(ConvertRecordingTest, CancelKeepsAFinishedFileUpToTheStopFrame)
{
    RecordingShape s;
    s.frames = 60;
    Make("REC_20140301_120000_D.avi", s);
    const struct {
        int stopAt;
        int frames;  // front frames in the file
    } cases[] = {{0, 1}, {10, 11}, {59, 60}};
    for (const auto& c : cases) {
        m_exporting.store(1);
        ProgressLog log;
        log.stopAt = c.stopAt;
        const std::string out = m_dir + "/out/cancel.avi";
        const ConvertResult r = Convert("REC_20140301_120000_D.avi", out, &log);
        EXPECT_EQ(m_exporting.load(), 0) << c.stopAt;
        EXPECT_EQ(r.frames, c.frames);
        EXPECT_FALSE(r.completed);
        EXPECT_FALSE(r.writeError);
        EXPECT_EQ(log.calls.size(), static_cast<size_t>(c.frames));
        // The packets up to and including the stop frame, closed properly.
        const std::vector<uint8_t> got = cardtest::ReadAll(out);
        const std::vector<uint8_t> want = ExpectedFile(m_dir + "/out/expected.avi", s, c.frames);
        EXPECT_TRUE(got == want) << c.stopAt;
    }
    // Not exporting from the start: an empty but finished file.
    m_exporting.store(0);
    const ConvertResult r = Convert("REC_20140301_120000_D.avi", m_dir + "/out/none.avi");
    EXPECT_EQ(r.frames, 0);
    EXPECT_EQ(r.chunks, 0);
    EXPECT_GT(r.riffSize, 0);
}

TEST_F(ConvertRecordingTest, DestinationPathLimits)
{
    const std::string folder250(250, 'd');
    const struct {
        std::string folder, name;
        bool ok;
        std::string path;
    } cases[] = {
        {"", "a.avi", true, "a.avi"},
        {"/tmp/x", "a.avi", true, "/tmp/x/a.avi"},
        {"/tmp/x/", "a.avi", true, "/tmp/x/a.avi"},
        {"/tmp/x", "", false, ""},
        {folder250, "abcd", true, folder250 + "/abcd"},    // 255 characters
        {folder250, "abcde", false, ""},                  // 256: no room for the NUL
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(BuildDownloadDestination(c.folder, c.name, &out), c.ok) << c.folder.size() << c.name;
        EXPECT_EQ(out, c.ok ? c.path : "untouched");
    }

    Make("REC_20140301_120000_D.avi", RecordingShape{24});
    const std::string tooLong = m_dir + "/out/" + std::string(260, 'x') + ".avi";
    const ConvertResult r = Convert("REC_20140301_120000_D.avi", tooLong);
    EXPECT_TRUE(r.refused);
    EXPECT_FALSE(r.opened) << "nothing is done for a refused destination";

    // A target folder on the card itself: the recording is not overwritten by its own copy.
    const std::string source = m_dir + "/card/REC/REC_20140301_120000_D.avi";
    const auto before = cardtest::ReadAll(source);
    const ConvertResult same = Convert("REC_20140301_120000_D.avi", source);
    EXPECT_TRUE(same.refused);
    EXPECT_TRUE(cardtest::ReadAll(source) == before);
}

TEST_F(ConvertRecordingTest, UnwritableDestinationReadsToTheEndAndReportsTheFailure)
{
    Make("REC_20140301_120000_D.avi", RecordingShape{48});
    const ConvertResult r = Convert("REC_20140301_120000_D.avi", m_dir + "/missing/folder/x.avi");
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.writerOpened);
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(r.writeError);
    EXPECT_EQ(r.chunks, 0);
    EXPECT_EQ(r.riffSize, 0);
}

// A real camera-like recording (H.264 from the demo generator): FFmpeg's tools read the
// exported file and decode every picture without an error.
TEST_F(ConvertRecordingTest, RealRecordingIsReadableByFfprobeAndFfmpeg)
{
    const bool ffprobe = HaveTool("ffprobe"), ffmpeg = HaveTool("ffmpeg");
    if (!ffprobe && !ffmpeg)
        GTEST_SKIP() << "neither ffprobe nor ffmpeg is installed";
    DemoRecordingSpec spec;
    spec.kind = 1;
    spec.stamp = "20140301_120000";
    spec.dual = true;
    spec.seconds = 2;
    spec.frontWidth = 320;
    spec.frontHeight = 180;
    spec.rearWidth = 160;
    spec.rearHeight = 90;
    spec.minBytes = 0;
    const std::string name = DemoRecordingFileName(spec);
    std::string error;
    ASSERT_TRUE(WriteDemoRecording(m_dir + "/card/REC/" + name, spec, &error)) << error;
    const std::string out = m_dir + "/out/" + name;
    const ConvertResult r = Convert(name, out);
    ASSERT_TRUE(r.completed && !r.writeError);
    EXPECT_EQ(r.frames, r.total);
    EXPECT_EQ(r.frames, spec.seconds * spec.fps);

    int status = 0;
    if (ffprobe) {
        const std::string streams =
            Shell("ffprobe -v error -show_entries stream=codec_type,codec_name,width,height -of csv=p=0 " + Quote(out), &status);
        EXPECT_EQ(status, 0);
        // The layout always carries the (here empty) telemetry stream list.
        EXPECT_EQ(streams, "h264,video,320,180\nh264,video,160,90\npcm_s16le,audio\nunknown,subtitle,N/A,N/A\n");
        const std::string frames = Shell(
            "ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 " + Quote(out),
            &status);
        EXPECT_EQ(std::atoi(frames.c_str()), r.frames);
    }
    if (ffmpeg) {
        const std::string errors = Shell("ffmpeg -nostdin -v error -i " + Quote(out) + " -map 0:v -map 0:a -f null - 2>&1", &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(errors, "");
    }
}

// A frame the packet queue cannot take (its capacity or more) is passed over and reading goes
// on: the rest of the recording is in the file, the front pictures that refer to the lost one
// (up to the next key frame) are not, and the result says partial with the reason.
TEST_F(ConvertRecordingTest, FrameThatCannotPassTheQueueMakesAPartialFileWithTheRest)
{
    const struct {
        const char* what;
        int bigFrame;
        int bytes;  // exact payload length; 0: a little over 1 MiB
    } cases[] = {
        {"exactly the queue's capacity", 2, kPacketBufferSize},
        {"larger than 1 MiB", 5, 0},
        {"a key frame larger than 1 MiB", 24, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingShape s;
        s.frames = 60;
        s.bigFrame = c.bigFrame;
        s.bigFrameBytes = c.bytes;
        Make("REC_20140301_120000_D.avi", s);
        const std::string out = m_dir + "/out/big.avi";
        m_exporting.store(1);
        const ConvertResult r = Convert("REC_20140301_120000_D.avi", out);
        EXPECT_TRUE(r.opened && r.writerOpened && r.completed);
        EXPECT_FALSE(r.writeError);
        EXPECT_TRUE(r.partial);
        EXPECT_FALSE(r.Complete());
        EXPECT_EQ(r.passedOver, 1);
        EXPECT_NE(r.reason.find("passed over"), std::string::npos) << r.reason;
        EXPECT_EQ(r.total, 60);
        // Each picture left out keeps its place as an empty chunk (-1 here): the pictures after
        // it stay at their own time.
        std::vector<int> want;
        int pictures = 0;
        for (int f = 0; f < 60; ++f) {
            const bool kept = f < c.bigFrame || f >= (c.bigFrame / 24 + 1) * 24;
            want.push_back(kept ? f : -1);
            pictures += kept;
        }
        EXPECT_EQ(r.frames, pictures) << "the empty chunks are not counted as pictures";
        EXPECT_EQ(FrontFramesIn(out), want) << "everything after the next key frame is there, in its place";
    }
}

// Reading that ends on a failure (the card goes away, the file is cut while it is read) is no
// completion, and a recording whose front count the reading does not reach is not either.
TEST_F(ConvertRecordingTest, ReadingThatEndsOnAFailureMakesAPartialFile)
{
    const struct {
        const char* what;
        CardReadHook hook;
        const char* reason;
        int mostFrames;  // front frames the partial file may hold
    } cases[] = {
        {"reads start failing", &FailAfterSomeReads, "a read from the card failed", 71},
        // The recording fits the reader's window: what it read before the cut is all there, and
        // the cut shows at the end.
        {"the file is cut while it is read", &CutTheFileAfterSomeReads, "changed while it was read", 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingShape s;
        s.frames = 72;
        Make("REC_20140301_120000_D.avi", s);
        const std::string out = m_dir + "/out/fault.avi";
        m_exporting.store(1);
        g_readsLeft = 60;  // about 25 front frames in
        CardLib_SetReadHook(c.hook);
        const ConvertResult r = Convert("REC_20140301_120000_D.avi", out);
        CardLib_SetReadHook(nullptr);
        EXPECT_TRUE(r.opened && r.writerOpened && r.completed);
        EXPECT_TRUE(r.partial);
        EXPECT_FALSE(r.Complete());
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        EXPECT_EQ(r.total, 72);
        EXPECT_GT(r.frames, 0);
        EXPECT_LE(r.frames, c.mostFrames);
        EXPECT_EQ(static_cast<int>(FrontFramesIn(out).size()), r.frames) << "what was read is a readable file";
    }

    // The undamaged recording, for comparison: complete.
    Make("REC_20140301_120000_D.avi", RecordingShape{72});
    m_exporting.store(1);
    const ConvertResult whole = Convert("REC_20140301_120000_D.avi", m_dir + "/out/whole.avi");
    EXPECT_TRUE(whole.Complete());
    EXPECT_FALSE(whole.partial);
    EXPECT_EQ(whole.reason, "");
}

// A recording that cannot be read at all: nothing is written, and the reason is given.
TEST_F(ConvertRecordingTest, RecordingThatCannotBeReadWritesNoFile)
{
    const std::string path = m_dir + "/card/REC/REC_20140301_120000_D.avi";
    ASSERT_TRUE(cardtest::WriteRecording(path, RecordingShape{24}));
    const std::vector<uint8_t> good = cardtest::ReadAll(path);
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"zero length", "", "empty"},
        {"not RIFF", std::string(600, 'A'), "not a recording"},
        {"the headers only", std::string(good.begin(), good.begin() + 408), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cardtest::WriteText(path, c.bytes);
        const std::string out = m_dir + "/out/unreadable.avi";
        m_exporting.store(1);
        const ConvertResult r = Convert("REC_20140301_120000_D.avi", out);
        EXPECT_FALSE(r.opened);
        EXPECT_FALSE(r.writerOpened);
        EXPECT_FALSE(r.Complete());
        EXPECT_NE(r.reason, "");
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        EXPECT_NE(::access(out.c_str(), F_OK), 0) << "no file for a recording that cannot be read";
    }
}

}  // namespace

// A parser that reads on the caller's thread (what the command-line export uses) writes the same
// file as one whose reader thread queues the frames, also where a frame is passed over.
TEST_F(ConvertRecordingTest, ReadingOnTheCallersThreadWritesTheSameFile)
{
    const struct {
        const char* what;
        int bigFrame;
    } cases[] = {{"whole", -1}, {"a frame too large to be handed on", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingShape s;
        s.frames = 100;
        s.bigFrame = c.bigFrame;
        Make("REC_20140301_120000_D.avi", s);
        m_exporting.store(1);
        const ConvertResult queued = Convert("REC_20140301_120000_D.avi", m_dir + "/out/queued.avi");
        CMorvParser caller;
        caller.SetCallerReads(true);
        m_exporting.store(1);
        const ConvertResult direct = ConvertRecording(caller, "REC_20140301_120000_D.avi",
                                                      (m_dir + "/out/direct.avi").c_str(), m_exporting, nullptr, nullptr);
        EXPECT_EQ(direct.Complete(), queued.Complete());
        EXPECT_EQ(direct.frames, queued.frames);
        EXPECT_EQ(direct.passedOver, queued.passedOver);
        EXPECT_EQ(direct.passedOver, c.bigFrame >= 0 ? 1 : 0);
        const std::vector<uint8_t> a = cardtest::ReadAll(m_dir + "/out/queued.avi");
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == cardtest::ReadAll(m_dir + "/out/direct.avi"));
    }
}
