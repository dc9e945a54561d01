// The engine over the card reader on a card: what the two do together near the end of a
// recording, where the reader has long delivered the end while the engine still shows the
// pictures of its pre-roll.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "media/CKWOMediaPlayer.h"
#include "media/CMorvParser.h"
#include "platform/CardLib.h"
#include "platform/VideoPane.h"
#include "tests/media/PlayerFakes.h"
#include "tests/platform/CardFixture.h"
#include "tests/support/WaitUntil.h"

namespace {

constexpr int kFrames = 72;  // 2.4 s at 30 fps: three key-frame groups (0, 24, 48)
const char* const kName = "REC_20140301_120000_D.avi";

// The card's front frame number of a recorded decoder call (the fake reads the four bytes
// after the start code's NAL byte: the channel byte, then the frame number).
int FrameOf(const fakes::DecodeCall& c) { return static_cast<int>(c.id >> 8); }

class PlayerOnCardTest : public ::testing::Test {
protected:
    PlayerOnCardTest() : decoder(&engine) {}
    void SetUp() override
    {
        m_dir = cardtest::TempDir(std::string("engine_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(m_dir.empty());
        cardtest::MakeFolder(m_dir + "/REC");
        cardtest::RecordingShape s;
        s.frames = kFrames;
        ASSERT_TRUE(cardtest::WriteRecording(m_dir + "/REC/" + kName, s));
        CardLib_SetCardFolder(m_dir);
        m_h = CardLib_Create();
        CardLib_SetCurrentHandle(m_h);
        char card = 0;
        CardLib_GetCard(m_h, &card);
        ASSERT_NE(card, 0);
        engine.m_pParser = &parser;
        engine.m_pDecoder = &decoder;
        engine.SetStatusCallback(&OnStatus, this);
        ASSERT_TRUE(engine.Startup(&front, &rear));
    }
    void TearDown() override
    {
        engine.Shutdown();
        CardLib_SetCurrentHandle(nullptr);
        CardLib_Destroy(m_h);
        CardLib_SetCardFolder("");
        cardtest::RemoveTree(m_dir);
    }
    static void OnStatus(void* user, int code, int, int)
    {
        if (code == 1)
            ++static_cast<PlayerOnCardTest*>(user)->endNotices;
    }
    // Front pictures decoded from call index `from` on.
    std::vector<int> FrontFramesSince(size_t from)
    {
        std::vector<int> frames;
        const auto calls = decoder.Calls();
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].channel == 0)
                frames.push_back(FrameOf(calls[i]));
        return frames;
    }
    // Plays from the start until a picture of the last `lastFrames` front frames is shown: by
    // then the reader has delivered the end (the pre-roll reads 21 pictures ahead).
    void PlayIntoTheLastFrames(int lastFrames)
    {
        ASSERT_TRUE(engine.OpenFile(kName));
        ASSERT_TRUE(WaitUntil([&] { return engine.m_nCurFrame.load() >= kFrames - lastFrames; },
                              std::chrono::seconds(10)));
    }

    std::string m_dir;
    HCARDLIB m_h = nullptr;
    CMorvParser parser;
    CKWOMediaPlayer engine;
    fakes::RecordingDecoder decoder;
    VideoPane front{64, 36}, rear{32, 18};
    std::atomic<int> endNotices{0};
};

struct LateSeekCase {
    const char* name;
    bool paused;
    int lastFrames;  // how close to the end the seek is asked for, in front frames
    int seekMs;      // SeekTo's place; -1: SkipBackward(1)
    int firstFrame;  // the key frame decoding goes on from
    int shownFrame;  // the first picture shown there, the frame asked for (-1: not checked)
};

class PlayerLateSeekTest : public PlayerOnCardTest, public ::testing::WithParamInterface<LateSeekCase> {};

TEST_P(PlayerLateSeekTest, GoesToTheNewPlace)
{
    const LateSeekCase& c = GetParam();
    PlayIntoTheLastFrames(c.lastFrames);
    if (c.paused) {
        engine.Pause();
        ASSERT_TRUE(WaitUntil([&] { return engine.GetStatus() == PlayerStatus::Playing &&
                                           engine.GetRunState() == CKWOMediaPlayer::kIdle; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the run has ended
    }
    const size_t before = decoder.CallCount();
    if (c.seekMs >= 0)
        engine.SeekTo(c.seekMs);
    else
        engine.SkipBackward(1);
    // The first front picture decoded after the seek is the new place's key frame (in play the
    // picture on its way to the screen when the seek came may come first).
    ASSERT_TRUE(WaitUntil([&] {
        for (int f : FrontFramesSince(before))
            if (f < kFrames - c.lastFrames - 21)
                return true;
        return engine.GetStatus() == PlayerStatus::Stopped;
    }));
    const std::vector<int> frames = FrontFramesSince(before);
    ASSERT_FALSE(frames.empty()) << "nothing shown after the seek";
    std::vector<int> early;
    for (int f : frames)
        if (f < kFrames - c.lastFrames - 21)
            early.push_back(f);
    ASSERT_FALSE(early.empty()) << "the seek was lost: the recording went on to its end";
    EXPECT_EQ(early[0], c.firstFrame);
    EXPECT_EQ(endNotices.load(), 0);
    if (c.shownFrame >= 0) {
        // The pictures from the key frame up to the frame asked for are decoded, not shown.
        ASSERT_TRUE(WaitUntil([&] {
            const auto f = FrontFramesSince(before);
            return std::find(f.begin(), f.end(), c.shownFrame) != f.end();
        }));
        const auto calls = decoder.Calls();
        for (size_t i = before; i < calls.size(); ++i) {
            const int f = FrameOf(calls[i]);
            if (calls[i].channel != 0 || f >= kFrames - c.lastFrames - 21)
                continue;
            if (f == c.shownFrame)
                break;
            EXPECT_FALSE(calls[i].show) << "frame " << f << " shown on the way to " << c.shownFrame;
        }
    }
    if (c.paused) {
        // The step stands on the new place's picture, both panes redrawn.
        ASSERT_TRUE(WaitUntil([&] { return engine.GetStatus() == PlayerStatus::Standing; }));
        EXPECT_EQ(engine.GetRunState(), CKWOMediaPlayer::kIdle);
        EXPECT_EQ(FrontFramesSince(before).back(), c.shownFrame);
        EXPECT_EQ(engine.m_nCurFrame.load(), c.shownFrame + 1);
    } else {
        EXPECT_EQ(engine.GetStatus(), PlayerStatus::Playing);
        // Play goes on from there.
        ASSERT_TRUE(WaitUntil([&] {
            const auto f = FrontFramesSince(before);
            return !f.empty() && f.back() >= c.firstFrame + 5;
        }));
        EXPECT_EQ(endNotices.load(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlayerLateSeekTest,
    ::testing::Values(LateSeekCase{"PlaySeekToStart", false, 20, 0, 0, 0},
                      LateSeekCase{"PlaySeekNearTheLastPicture", false, 4, 1000, 24, 30},
                      LateSeekCase{"PlaySkipBack", false, 12, -1, 24, -1},
                      LateSeekCase{"PausedSeekToStart", true, 20, 0, 0, 0},
                      LateSeekCase{"PausedSeekNearTheLastPicture", true, 6, 1000, 24, 30}),
    [](const ::testing::TestParamInfo<LateSeekCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerOnCardTest, AfterTheLastPictureTheEndNoticeComesOnce)
{
    ASSERT_TRUE(engine.OpenFile(kName));
    ASSERT_TRUE(WaitUntil([&] { return endNotices.load() == 1; }));
    const auto frames = FrontFramesSince(0);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), kFrames - 1);
    EXPECT_EQ(frames.size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(engine.GetStatus(), PlayerStatus::Stopped);
}

TEST_F(PlayerOnCardTest, StopThenSeekToStartStaysStoppedWithoutAnEndNotice)
{
    // The window's stop: pause, stop, seek to 0, stop. The step of that seek must not read the
    // closed recording, whose end would move the window on.
    PlayIntoTheLastFrames(20);
    engine.Pause();
    engine.StopPlay();
    const size_t before = decoder.CallCount();
    engine.SeekTo(0);
    engine.StopPlay();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(endNotices.load(), 0);
    EXPECT_TRUE(FrontFramesSince(before).empty());
    EXPECT_EQ(engine.GetStatus(), PlayerStatus::Stopped);
}

}  // namespace
