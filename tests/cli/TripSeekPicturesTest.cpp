// Seeking inside a trip of generated two-channel recordings through the real card parsers, trip
// source, engine and renderer: whatever the direction, the member and whether the run plays, is
// paused or stands after a step, the first pictures shown at the new place are those of the frame
// asked for, checksum for checksum as a decoder reading that member from its start shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "cli/CObservedDecoder.h"
#include "demo/DemoCard.h"
#include "media/CAVIExtractor.h"
#include "media/CKWOMediaPlayer.h"
#include "media/CMorvParser.h"
#include "media/CTripParser.h"
#include "media/MediaTypes.h"
#include "output/CDecoder.h"
#include "output/CWaveBox.h"
#include "platform/CardLib.h"
#include "platform/VideoPane.h"
#include "tests/support/SmallCard.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFps = 30;
constexpr std::chrono::seconds kWait{20};
// The trip: a two-channel member, a one-channel one, a two-channel one (front frames 0-119,
// 120-209, 210-299; groups of 24 from each member's start, each ending in a short one).
struct MemberSpec {
    const char* stamp;
    bool dual;
    int seconds;
};
constexpr int kMembers = 3;
const MemberSpec kMemberSpecs[kMembers] = {{"20140301_120000", true, 4},
                                           {"20140301_120004", false, 3},
                                           {"20140301_120007", true, 3}};
constexpr int kTripFrames = (4 + 3 + 3) * kFps;

// FNV-1a over a pane's picture (its size first): 0 when the pane holds none.
uint64_t Checksum(VideoPane& pane)
{
    std::vector<uint8_t> bgr;
    int width = 0, height = 0;
    if (!pane.CopyPicture(bgr, &width, &height) || bgr.empty())
        return 0;
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (int v : {width, height})
        for (int k = 0; k < 4; ++k)
            mix(static_cast<uint8_t>(v >> (8 * k)));
    for (uint8_t b : bgr)
        mix(b);
    return h;
}

// Every picture of one channel as a renderer decoding the recording from its start shows it.
std::vector<uint64_t> ReferenceChecksums(const std::string& path, int channel, int width, int height)
{
    std::vector<uint64_t> out;
    CAVIExtractor avi;
    if (avi.Open(path.c_str(), nullptr) == 0)
        return out;
    CDecoder renderer;
    renderer.Init();
    VideoPane pane(width, height);
    std::vector<unsigned char> buffer(kPacketBufferSize);
    char tag[5] = {};
    for (;;) {
        int size = static_cast<int>(buffer.size());
        if (avi.ParseMedia(tag, buffer.data(), &size) < 0)
            break;
        if (ClassifyTag(tag) != (channel == 0 ? PT_VIDEO_FRONT : PT_VIDEO_REAR) || size <= 0)
            continue;
        renderer.DecodeAndShow(channel, &pane, buffer.data(), size, true);
        out.push_back(Checksum(pane));
    }
    renderer.Release();
    avi.Close();
    return out;
}

// A time in ms whose frame (ms x fps / 1000, as the engine counts) is the given one.
int MsOfFrame(int frame) { return (frame * 1000 + kFps - 1) / kFps; }

// Playing: a seek in play from `from`; Paused: a seek paused while standing on `from`;
// PausedInPlay: paused where play itself has got to, at `from` or a little after, over the
// boundaries on the way; AfterAStep: standing on `from` after a step forward.
enum class Way { Playing, Paused, PausedInPlay, AfterAStep };

struct TripSeekCase {
    const char* name;
    Way way;
    int from;    // the trip frame the run plays at or stands on before the seek
    int target;  // the trip frame asked for
};

class TripSeekPicturesTest : public ::testing::TestWithParam<TripSeekCase> {
protected:
    static void SetUpTestSuite()
    {
        s_dir = ScratchDir("bbv_tripseek");
        for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
            fs::create_directories(s_dir + "/" + sub);
        s_made = true;
        for (int k = 0; k < kMembers; ++k) {
            DemoRecordingSpec spec;
            spec.kind = 1;
            spec.stamp = kMemberSpecs[k].stamp;
            spec.dual = kMemberSpecs[k].dual;
            spec.seconds = kMemberSpecs[k].seconds;
            spec.frontWidth = 320;
            spec.frontHeight = 180;
            spec.rearWidth = 160;
            spec.rearHeight = 90;
            spec.minBytes = 0;
            if (k > 0)
                spec.driveStart = kMemberSpecs[0].stamp;
            const std::string name = DemoRecordingFileName(spec);
            const std::string path = s_dir + "/REC/" + name;
            std::string error;
            if (!WriteDemoRecording(path, spec, &error)) {
                ADD_FAILURE() << path << ": " << error;
                s_made = false;
                return;
            }
            s_names.push_back(name);
            s_front.push_back(ReferenceChecksums(path, 0, 320, 180));
            s_rear.push_back(spec.dual ? ReferenceChecksums(path, 1, 160, 90) : std::vector<uint64_t>());
        }
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    void SetUp() override
    {
        ASSERT_TRUE(s_made);
        for (int k = 0; k < kMembers; ++k) {
            const size_t frames = static_cast<size_t>(kMemberSpecs[k].seconds * kFps);
            ASSERT_EQ(s_front[k].size(), frames);
            ASSERT_EQ(s_rear[k].size(), kMemberSpecs[k].dual ? frames : 0u);
        }
        CardLib_SetCardFolder(s_dir);
        m_card = CardLib_Create();
        m_ahead = CardLib_Create();
        char letter = 0;
        CardLib_GetCard(m_card, &letter);
        ASSERT_NE(letter, 0);
        CardLib_GetCard(m_ahead, &letter);
        CardLib_SetCurrentHandle(m_card);
        m_second.UseCardHandle(m_ahead);
        m_engine.m_pParser = &m_trip;
        m_engine.m_pDecoder = &m_decoder;
        m_engine.m_pAudio = &m_sound;
        ASSERT_TRUE(m_engine.Startup(&m_front, &m_rear));
    }
    void TearDown() override
    {
        m_engine.Shutdown();
        CardLib_SetCurrentHandle(nullptr);
        CardLib_Destroy(m_card);
        CardLib_Destroy(m_ahead);
        CardLib_SetCardFolder("");
    }

    // The pictures shown in play since the last Arm: the engine's count and the checksum.
    struct Shown {
        int curFrame;
        uint64_t sum;
    };
    void Arm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown[0].clear();
        m_shown[1].clear();
    }
    std::vector<Shown> ShownOf(int channel)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown[channel];
    }
    void OnShown(int channel, int curFrame, VideoPane* pane)
    {
        const uint64_t sum = Checksum(*pane);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shown[channel].size() < 60)
            m_shown[channel].push_back({curFrame, sum});
    }
    // The first picture shown at the new place: the pictures on their way to the screen when a
    // seek in play came may come first, around the count when it was asked for.
    static const Shown* FirstAtTheNewPlace(const std::vector<Shown>& shown, int oldCount)
    {
        for (const Shown& p : shown)
            if (p.curFrame < oldCount - 2 || p.curFrame > oldCount + 5)
                return &p;
        return nullptr;
    }
    bool StandsOn(int frame)
    {
        return WaitUntil([&] {
            return m_engine.GetRunState() == CKWOMediaPlayer::kIdle &&
                   m_engine.GetStatus() == PlayerStatus::Standing && m_engine.GetPictureFrame() == frame;
        }, kWait);
    }
    // The member of a trip frame and the frame within it.
    static int MemberOf(int frame)
    {
        int k = 0;
        while (k + 1 < kMembers && frame >= kMemberSpecs[k].seconds * kFps)
            frame -= kMemberSpecs[k++].seconds * kFps;
        return k;
    }
    static int LocalOf(int frame)
    {
        const int member = MemberOf(frame);
        for (int k = 0; k < member; ++k)
            frame -= kMemberSpecs[k].seconds * kFps;
        return frame;
    }
    static uint64_t FrontAt(int frame) { return s_front[MemberOf(frame)][LocalOf(frame)]; }
    static bool Dual(int frame) { return kMemberSpecs[MemberOf(frame)].dual; }
    static uint64_t RearAt(int frame) { return s_rear[MemberOf(frame)][LocalOf(frame)]; }

    static std::string s_dir;
    static bool s_made;
    static std::vector<std::string> s_names;
    static std::vector<std::vector<uint64_t>> s_front, s_rear;  // per member, per frame

    HCARDLIB m_card = nullptr, m_ahead = nullptr;
    CMorvParser m_first, m_second;
    CTripParser m_trip{m_first, &m_second};
    CDecoder m_renderer;
    CWaveBox m_sound;
    CKWOMediaPlayer m_engine;
    CObservedDecoder m_decoder{m_renderer, m_engine,
                               [this](int channel, int curFrame, VideoPane* pane) { OnShown(channel, curFrame, pane); }};
    VideoPane m_front{320, 180}, m_rear{160, 90};
    std::mutex m_mutex;  // guards m_shown (the playback thread writes)
    std::vector<Shown> m_shown[2];
};
std::string TripSeekPicturesTest::s_dir;
bool TripSeekPicturesTest::s_made = false;
std::vector<std::string> TripSeekPicturesTest::s_names;
std::vector<std::vector<uint64_t>> TripSeekPicturesTest::s_front, TripSeekPicturesTest::s_rear;

TEST_P(TripSeekPicturesTest, ShowsThePictureAskedForAsDecodedFromTheMembersStart)
{
    const TripSeekCase& c = GetParam();
    // A picture one frame off would not pass for the one asked for.
    ASSERT_NE(FrontAt(c.target), FrontAt(c.target - 1));
    ASSERT_NE(FrontAt(c.target), FrontAt(c.target + 1));
    ASSERT_TRUE(m_engine.OpenTrip(s_names));
    ASSERT_EQ(m_engine.GetFrameCount(), kTripFrames);
    ASSERT_TRUE(WaitUntil([&] { return m_engine.m_nCurFrame.load() >= 3; }, kWait));

    if (c.way == Way::Playing) {
        m_engine.SeekTo(MsOfFrame(c.from));
        ASSERT_TRUE(WaitUntil([&] {
            const int at = m_engine.m_nCurFrame.load();
            return at >= c.from + 4 && at < c.from + 30;
        }, kWait));
        const int oldCount = m_engine.m_nCurFrame.load();
        Arm();
        m_engine.SeekTo(MsOfFrame(c.target));
        ASSERT_TRUE(WaitUntil([&] {
            return FirstAtTheNewPlace(ShownOf(0), oldCount) &&
                   (!Dual(c.target) || FirstAtTheNewPlace(ShownOf(1), oldCount));
        }, kWait));
        const auto front = ShownOf(0), rear = ShownOf(1);
        const Shown* f = FirstAtTheNewPlace(front, oldCount);
        EXPECT_EQ(f->curFrame, c.target + 1) << "the position counts from the frame asked for";
        EXPECT_EQ(f->sum, FrontAt(c.target)) << "front";
        if (Dual(c.target)) {
            EXPECT_EQ(FirstAtTheNewPlace(rear, oldCount)->sum, RearAt(c.target)) << "rear";
        }
        EXPECT_EQ(m_engine.GetTripMember(), MemberOf(c.target));
        return;
    }

    if (c.way == Way::PausedInPlay)
        ASSERT_TRUE(WaitUntil([&] { return m_engine.m_nCurFrame.load() > c.from; }, kWait));
    m_engine.Pause();
    ASSERT_TRUE(WaitUntil([&] { return m_engine.GetRunState() == CKWOMediaPlayer::kIdle; }, kWait));
    if (c.way != Way::PausedInPlay) {
        const int stand = c.way == Way::AfterAStep ? c.from - 1 : c.from;
        m_engine.SeekTo(MsOfFrame(stand));
        ASSERT_TRUE(StandsOn(stand));
    }
    if (c.way == Way::AfterAStep) {
        ASSERT_TRUE(m_engine.StepFrame(+1));
        ASSERT_TRUE(StandsOn(c.from));
        ASSERT_EQ(Checksum(m_front), FrontAt(c.from)) << "the step's own picture";
    }
    const uint64_t frontBefore = m_front.PresentCount(), rearBefore = m_rear.PresentCount();
    m_engine.SeekTo(MsOfFrame(c.target));
    ASSERT_TRUE(StandsOn(c.target));
    ASSERT_TRUE(WaitUntil([&] {
        return m_front.PresentCount() > frontBefore && (!Dual(c.target) || m_rear.PresentCount() > rearBefore);
    }, kWait));
    EXPECT_EQ(m_engine.m_nCurFrame.load(), c.target + 1);
    EXPECT_EQ(m_engine.GetTripMember(), MemberOf(c.target));
    EXPECT_EQ(Checksum(m_front), FrontAt(c.target)) << "front";
    if (Dual(c.target)) {
        EXPECT_EQ(Checksum(m_rear), RearAt(c.target)) << "rear";
    }
}

// Targets inside groups, at a member's key frame and in a member's last, short group.
INSTANTIATE_TEST_SUITE_P(
    Cases, TripSeekPicturesTest,
    ::testing::Values(TripSeekCase{"PlayingForwardWithinAMember", Way::Playing, 5, 59},
                      TripSeekCase{"PlayingForwardIntoAnother", Way::Playing, 5, 120 + 47},
                      TripSeekCase{"PlayingBackwardWithinAMember", Way::Playing, 210 + 70, 210 + 13},
                      TripSeekCase{"PlayingBackwardIntoAnother", Way::Playing, 210 + 40, 30},
                      TripSeekCase{"PlayingBackwardIntoTheOneChannelMember", Way::Playing, 210 + 40, 120 + 30},
                      TripSeekCase{"PausedForwardWithinAMember", Way::Paused, 10, 59},
                      TripSeekCase{"PausedForwardIntoAnother", Way::Paused, 10, 210 + 80},
                      TripSeekCase{"PausedBackwardWithinAMember", Way::Paused, 210 + 70, 210 + 24},
                      TripSeekCase{"PausedBackwardIntoAnother", Way::Paused, 210 + 40, 30},
                      TripSeekCase{"PausedBackwardIntoTheOneChannelMember", Way::Paused, 210 + 40, 120 + 77},
                      TripSeekCase{"PausedBackwardIntoTheFirstsLastGroup", Way::Paused, 120 + 40, 100},
                      TripSeekCase{"PausedInPlayBackwardWithinAMember", Way::PausedInPlay, 120 + 20, 120 + 5},
                      TripSeekCase{"PausedInPlayBackwardIntoAnother", Way::PausedInPlay, 210 + 10, 30},
                      TripSeekCase{"PausedInPlayForwardIntoAnother", Way::PausedInPlay, 100, 210 + 50},
                      TripSeekCase{"AfterAStepForwardIntoAnother", Way::AfterAStep, 20, 120 + 50},
                      TripSeekCase{"AfterAStepBackwardWithinAMember", Way::AfterAStep, 210 + 60, 210 + 35},
                      TripSeekCase{"AfterAStepBackwardIntoAnother", Way::AfterAStep, 210 + 60, 30}),
    [](const ::testing::TestParamInfo<TripSeekCase>& i) { return std::string(i.param.name); });

}  // namespace
