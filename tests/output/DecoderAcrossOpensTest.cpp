// The engine with the real card reader and the real H.264 output over recordings of different
// picture sizes opened one after the other: each run's first picture comes from its own key
// frame at its own size, decoded by a decoder that holds nothing of the run before, and no
// picture is decoded with errors on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "demo/DemoCard.h"
#include "media/CKWOMediaPlayer.h"
#include "media/CMorvParser.h"
#include "output/CDecoder.h"
#include "platform/CardLib.h"
#include "platform/VideoPane.h"
#include "tests/support/SmallCard.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

// FFmpeg's errors and concealment notes, counted process-wide (each test runs in a process of
// its own).
std::atomic<int> g_ffmpegErrors{0};
std::mutex g_ffmpegLock;
std::string g_ffmpegFirst;

void CountFfmpegErrors(void* avcl, int level, const char* format, va_list args)
{
    char line[512];
    int prefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
    if (level > AV_LOG_ERROR && !std::strstr(line, "concealing"))
        return;
    if (g_ffmpegErrors.fetch_add(1) == 0) {
        std::lock_guard<std::mutex> lk(g_ffmpegLock);
        g_ffmpegFirst = line;
    }
}

struct Size {
    int w = 0, h = 0;
    bool operator==(const Size& o) const { return w == o.w && h == o.h; }
};

// The card reader, counting its opens: the engine opens it under its control lock, so every
// packet handed to the output after an open's count has moved belongs to that open's run.
class CountingParser : public CMorvParser {
public:
    int Open(const char* path, _tagMediaInfo* info) override
    {
        const int r = CMorvParser::Open(path, info);
        opens.fetch_add(1);
        return r;
    }
    std::atomic<int> opens{0};
};

// What the engine handed the output, one entry per DecodeAndShow.
struct Call {
    int run = 0;           // the open it came after (the test's count)
    int channel = 0;
    int nal = 0;           // the NAL header byte after the four-byte start code (0: none)
    Size before, after;    // the channel decoder's stream size around the call
    int errorsAfter = 0;   // the channel decoder's error count after it
};

// Forwards to the real output and writes down each packet handed to it. Runs on the playback
// thread; the test reads the record under the lock.
class WatchedDecoder : public VMediaDecoder {
public:
    explicit WatchedDecoder(const CountingParser& parser) : m_parser(parser) {}
    bool Init() override { return m_inner.Init(); }
    void Release() override { m_inner.Release(); }
    void ClearPictures() override { m_inner.ClearPictures(); }
    bool DecodeAndShow(int channel, VideoPane* window, const unsigned char* data, int length,
                       bool show) override
    {
        Call c;
        c.run = m_parser.opens.load();
        c.channel = channel;
        c.nal = length >= 5 ? data[4] : 0;
        m_inner.GetPictureSize(channel, &c.before.w, &c.before.h);
        const bool r = m_inner.DecodeAndShow(channel, window, data, length, show);
        m_inner.GetPictureSize(channel, &c.after.w, &c.after.h);
        c.errorsAfter = m_inner.GetDecodeErrors(channel);
        // A pane hidden at the open gets its size once the run's first packet has come (as the
        // window's panes do when it lays them out for the recording opened).
        int w = 0, h = 0;
        if (window)
            window->GetSize(&w, &h);
        if (window && w == 0 && reveal.load())
            window->SetSize(channel == 0 ? 64 : 32, channel == 0 ? 36 : 18);
        std::lock_guard<std::mutex> lk(m_lock);
        m_calls.push_back(c);
        return r;
    }
    bool Redraw(int channel, VideoPane* window) override { return m_inner.Redraw(channel, window); }
    void SetContrast(int channel, int value) override { m_inner.SetContrast(channel, value); }
    void SetBrightness(int channel, int value) override { m_inner.SetBrightness(channel, value); }
    void SetFlipMode(int channel, int mode) override { m_inner.SetFlipMode(channel, mode); }
    bool CaptureFrame(int channel, const char* path) override { return m_inner.CaptureFrame(channel, path); }

    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lk(m_lock);
        return m_calls;
    }
    // The front pictures decoded for run `run` so far.
    int FrontCalls(int run)
    {
        std::lock_guard<std::mutex> lk(m_lock);
        int n = 0;
        for (const Call& c : m_calls)
            n += c.run == run && c.channel == 0;
        return n;
    }

    std::atomic<bool> reveal{false};
    CDecoder m_inner;

private:
    const CountingParser& m_parser;
    std::mutex m_lock;
    std::vector<Call> m_calls;
};

struct Recording {
    const char* stamp;
    bool dual;
    Size front, rear;
};

// Three sizes, none twice in a row; the first comes back at the end.
const Recording kRecordings[] = {
    {"20140301_120000", true, {320, 180}, {160, 90}},
    {"20140301_121000", false, {240, 136}, {}},
    {"20140301_122000", true, {176, 144}, {96, 64}},
    {"20140301_120000", true, {320, 180}, {160, 90}},
};

std::string NameOf(const Recording& r)
{
    DemoRecordingSpec spec;
    spec.stamp = r.stamp;
    spec.dual = r.dual;
    return DemoRecordingFileName(spec);
}

class DecoderAcrossOpensTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new std::string(ScratchDir("bbv_decoder_opens"));
        fs::create_directories(*s_dir + "/REC");
        for (const Recording& r : kRecordings) {
            DemoRecordingSpec spec;
            spec.stamp = r.stamp;
            spec.dual = r.dual;
            spec.seconds = 3;
            spec.frontWidth = r.front.w, spec.frontHeight = r.front.h;
            spec.rearWidth = r.rear.w, spec.rearHeight = r.rear.h;
            spec.gps = false;
            spec.minBytes = 0;
            const std::string path = *s_dir + "/REC/" + DemoRecordingFileName(spec);
            if (fs::exists(path))
                continue;
            std::string error;
            ASSERT_TRUE(WriteDemoRecording(path, spec, &error)) << error;
        }
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(*s_dir, ec);
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        av_log_set_callback(&CountFfmpegErrors);
        g_ffmpegErrors.store(0);
        CardLib_SetCardFolder(*s_dir);
        m_h = CardLib_Create();
        CardLib_SetCurrentHandle(m_h);
        char card = 0;
        CardLib_GetCard(m_h, &card);
        ASSERT_NE(card, 0);
        engine.m_pParser = &parser;
        engine.m_pDecoder = &decoder;
        ASSERT_TRUE(engine.Startup(&front, &rear));
    }
    void TearDown() override
    {
        engine.Shutdown();
        CardLib_SetCurrentHandle(nullptr);
        CardLib_Destroy(m_h);
        CardLib_SetCardFolder("");
        av_log_set_callback(&av_log_default_callback);
    }

    // The run of open `run` (counted from 1 over the test) starts from its key frame on each of
    // its channels, decoded by a decoder that held no stream yet, to the run's own size.
    void ExpectRunStartsClean(const std::vector<Call>& calls, int run, const Recording& r)
    {
        for (int channel = 0; channel < (r.dual ? 2 : 1); ++channel) {
            SCOPED_TRACE("run " + std::to_string(run) + " channel " + std::to_string(channel));
            const Size own = channel == 0 ? r.front : r.rear;
            const Call* first = nullptr;
            for (const Call& c : calls)
                if (c.run == run && c.channel == channel) {
                    first = &c;
                    break;
                }
            ASSERT_NE(first, nullptr) << "no picture of the run decoded";
            EXPECT_NE(first->nal, 0x41) << "the run's first packet is a picture between key frames";
            EXPECT_EQ(first->before, Size()) << "the decoder still held a stream of " << first->before.w << "x"
                                             << first->before.h;
            EXPECT_EQ(first->after, own) << "decoded to " << first->after.w << "x" << first->after.h;
        }
    }
    void ExpectNoDecodeError(const std::vector<Call>& calls)
    {
        for (const Call& c : calls)
            EXPECT_EQ(c.errorsAfter, 0) << "run " << c.run << " channel " << c.channel;
        std::lock_guard<std::mutex> lk(g_ffmpegLock);
        EXPECT_EQ(g_ffmpegErrors.load(), 0) << g_ffmpegFirst;
    }

    static inline std::string* s_dir = nullptr;
    HCARDLIB m_h = nullptr;
    CountingParser parser;
    CKWOMediaPlayer engine;
    WatchedDecoder decoder{parser};
    VideoPane front{64, 36}, rear{32, 18};
};

enum class Between {
    kPlays,   // the run before shows pictures and still plays
    kPaused,  // the run before shows pictures and is paused
    kAtOnce,  // the next open follows at once (only the last run is waited for)
};

struct OpensCase {
    const char* name;
    Between between;
    bool async;  // OpenFileAsync (the window's) instead of OpenFile
    bool stop;   // StopPlayAsync before each asynchronous open
    bool hidden = false;  // both panes 0x0 at each open until the run's first packet comes
};

void PrintTo(const OpensCase& c, std::ostream* os) { *os << c.name; }

class DecoderAcrossOpensCases : public DecoderAcrossOpensTest,
                                public ::testing::WithParamInterface<OpensCase> {};

TEST_P(DecoderAcrossOpensCases, EachRunStartsFromItsOwnKeyFrameAtItsOwnSize)
{
    const OpensCase& c = GetParam();
    decoder.reveal.store(c.hidden);
    const int perRound = static_cast<int>(std::size(kRecordings));
    // Several rounds: the race this guards against showed in some runs only.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::pair<int, int>> runs;  // the runs waited for: the open's count, the recording
        for (int k = 0; k < perRound; ++k) {
            const std::string name = NameOf(kRecordings[k]);
            if (c.hidden) {
                front.SetSize(0, 0);
                rear.SetSize(0, 0);
            }
            if (c.async) {
                if (c.stop)
                    engine.StopPlayAsync();
                engine.OpenFileAsync(name);
            } else {
                ASSERT_TRUE(engine.OpenFile(name.c_str()));
            }
            // Opened at once one after the other, a run may be replaced before its first
            // picture (an asynchronous one before its open): only the round's last is waited for.
            if (c.between == Between::kAtOnce && k + 1 < perRound)
                continue;
            if (c.async)
                engine.WaitControlIdle();
            const int run = parser.opens.load();
            runs.emplace_back(run, k);
            // A few pictures of the run, then the next open while it plays or stands paused.
            ASSERT_TRUE(WaitUntil([&] { return decoder.FrontCalls(run) >= 5; }, std::chrono::seconds(20)))
                << "run " << run;
            if (c.between == Between::kPaused)
                engine.Pause();
        }
        engine.WaitControlIdle();
        const std::vector<Call> calls = decoder.Calls();
        for (const auto& [run, k] : runs)
            ExpectRunStartsClean(calls, run, kRecordings[k]);
        ExpectNoDecodeError(calls);
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Opens, DecoderAcrossOpensCases,
    ::testing::Values(OpensCase{"WhilePlaying", Between::kPlays, false, false},
                      OpensCase{"WhilePaused", Between::kPaused, false, false},
                      OpensCase{"AtOnce", Between::kAtOnce, false, false},
                      OpensCase{"AsyncWhilePlaying", Between::kPlays, true, false},
                      OpensCase{"AsyncAfterStop", Between::kPlays, true, true},
                      OpensCase{"AsyncAtOnce", Between::kAtOnce, true, false},
                      OpensCase{"PanesHiddenAtOpen", Between::kPlays, false, false, true},
                      OpensCase{"AsyncPanesHiddenAtOpen", Between::kPlays, true, true, true}),
    [](const ::testing::TestParamInfo<OpensCase>& info) { return std::string(info.param.name); });

// After a stop (and so before the next recording's first picture) the output holds nothing of
// the recording stopped: a redraw presents black and a capture has nothing to save.
TEST_F(DecoderAcrossOpensTest, TheRecordingStoppedIsNeitherRedrawnNorCaptured)
{
    ASSERT_TRUE(engine.OpenFile(NameOf(kRecordings[0]).c_str()));
    ASSERT_TRUE(WaitUntil([&] { return decoder.FrontCalls(1) >= 3; }, std::chrono::seconds(20)));
    engine.StopPlay();
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        VideoPane& pane = channel == 0 ? front : rear;
        ASSERT_TRUE(decoder.Redraw(channel, &pane));
        std::vector<uint8_t> picture;
        int w = 0, h = 0;
        ASSERT_TRUE(pane.CopyPicture(picture, &w, &h));
        EXPECT_EQ(std::count(picture.begin(), picture.end(), 0), static_cast<long>(picture.size())) << "black";
        const std::string shot = *s_dir + "/after_stop.jpg";
        EXPECT_FALSE(decoder.CaptureFrame(channel, shot.c_str())) << "nothing to capture";
        EXPECT_FALSE(fs::exists(shot));
        int sw = -1, sh = -1;
        decoder.m_inner.GetPictureSize(channel, &sw, &sh);
        EXPECT_EQ(sw, 0);
        EXPECT_EQ(sh, 0);
    }
}

}  // namespace
