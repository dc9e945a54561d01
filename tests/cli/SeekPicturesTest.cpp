// Seeking a generated two-channel recording through the real card parser, engine, renderer and
// sound output: the first front and rear pictures shown at the new place are those of the frame
// asked for, byte for byte as a decoder reading the channel from its start shows them (not the
// key frame of the group the card reader lands on, nor a P-frame decoded against the old
// place's picture), and the first sound handed to the output after the seek is the recording's
// sound from that frame's time on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "media/CAVIExtractor.h"
#include "media/CKWOMediaPlayer.h"
#include "media/CMorvParser.h"
#include "media/MediaTypes.h"
#include "output/CDecoder.h"
#include "output/CWaveBox.h"
#include "platform/CardLib.h"
#include "platform/VideoPane.h"
#include "tests/support/EngineStatePrint.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/SmallCard.h"
#include "cli/CObservedDecoder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFps = 30;
constexpr int kGroup = 24;  // the demo generator's key frame interval, both channels
constexpr std::chrono::seconds kWait{20};

struct Picture {
    int curFrame = 0;  // the engine's front count when it was shown
    std::vector<uint8_t> bgr;
    int width = 0, height = 0;
};

// Mean absolute difference of two pictures of the same size (255 when the sizes differ).
double MeanDifference(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || a.bgr.size() != b.bgr.size() || a.bgr.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.bgr.size(); ++i)
        sum += std::abs(int(a.bgr[i]) - int(b.bgr[i]));
    return sum / double(a.bgr.size());
}

::testing::AssertionResult SamePicture(const Picture& shown, const Picture& reference)
{
    if (shown.width == reference.width && shown.height == reference.height && shown.bgr == reference.bgr)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs from the reference by " << MeanDifference(shown, reference)
                                         << " on average (engine count " << shown.curFrame << ")";
}

// The pictures of one channel as a renderer decoding every packet from the start shows them in
// a pane of the given size, for the frame numbers asked for.
std::map<int, Picture> ReferencePictures(const std::string& path, int channel, int width, int height,
                                         const std::vector<int>& frames)
{
    std::map<int, Picture> out;
    CAVIExtractor avi;
    if (avi.Open(path.c_str(), nullptr) == 0)
        return out;
    CDecoder renderer;
    renderer.Init();
    VideoPane pane(width, height);
    std::vector<unsigned char> buffer(kPacketBufferSize);
    char tag[5] = {};
    int n = 0;
    for (;;) {
        int size = static_cast<int>(buffer.size());
        if (avi.ParseMedia(tag, buffer.data(), &size) < 0)
            break;
        if (ClassifyTag(tag) != (channel == 0 ? PT_VIDEO_FRONT : PT_VIDEO_REAR) || size <= 0)
            continue;
        renderer.DecodeAndShow(channel, &pane, buffer.data(), size, true);
        if (std::find(frames.begin(), frames.end(), n) != frames.end()) {
            Picture& p = out[n];
            p.curFrame = n + 1;
            pane.CopyPicture(p.bgr, &p.width, &p.height);
        }
        ++n;
    }
    renderer.Release();
    avi.Close();
    return out;
}

// The recording's whole sound, in file order.
std::vector<uint8_t> ReferenceSound(const std::string& path)
{
    std::vector<uint8_t> pcm;
    CAVIExtractor avi;
    if (avi.Open(path.c_str(), nullptr) == 0)
        return pcm;
    std::vector<unsigned char> buffer(kPacketBufferSize);
    char tag[5] = {};
    for (;;) {
        int size = static_cast<int>(buffer.size());
        if (avi.ParseMedia(tag, buffer.data(), &size) < 0)
            break;
        if (ClassifyTag(tag) == PT_AUDIO && size > 0)
            pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + size);
    }
    avi.Close();
    return pcm;
}

// The sound output: forwards to the real one and keeps, since the last Arm, the blocks it was
// handed and its discards in order. Play runs on the media clock's feeder thread, Discard on the
// playback thread; m_mutex guards the record.
class RecordingOutput : public VAudio {
public:
    explicit RecordingOutput(VAudio& inner) : m_inner(inner) {}
    struct Event {
        bool discard = false;
        std::vector<uint8_t> bytes;
    };
    void Arm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    bool Open(int bits, int rate) override { return m_inner.Open(bits, rate); }
    int Close() override { return m_inner.Close(); }
    int Reopen() override { return m_inner.Reopen(); }
    void Play(const unsigned char* data, unsigned length) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back({false, std::vector<uint8_t>(data, data + length)});
        }
        m_inner.Play(data, length);
    }
    int CheckResult(int code) override { return m_inner.CheckResult(code); }
    void Pause() override { m_inner.Pause(); }
    void Restart() override { m_inner.Restart(); }
    void Discard() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back({true, {}});
        }
        m_inner.Discard();
    }

private:
    VAudio& m_inner;
    std::mutex m_mutex;
    std::vector<Event> m_events;
};

// Frames that are not key frames, spread over their groups and far apart, so that the pictures
// of the place before a seek are not taken for the new place's.
const std::vector<int> kPlayTargets = {75, 13, 110, 47, 94, 30};
constexpr int kPausedTarget = 59;

// Frame steps from a paused seek to frame 20: forward over the key frame at 24, back over it
// again and forward once more. Each step names the front frame it must stand on.
constexpr int kStepStart = 20;
struct StepCase {
    int direction;
    int frame;
};
const std::vector<StepCase> kSteps = {{+1, 21}, {+1, 22}, {+1, 23}, {+1, 24}, {+1, 25}, {+1, 26},
                                      {-1, 25}, {-1, 24}, {-1, 23}, {-1, 22}, {+1, 23}, {+1, 24}};

// A time in ms whose frame (ms x fps / 1000, as the engine counts) is the given one.
int MsOfFrame(int frame) { return (frame * 1000 + kFps - 1) / kFps; }

class SeekPicturesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = ScratchDir("bbv_seekpics");
        std::string path;
        s_name = MakeSmallCard(s_dir, 5, &path);
        s_made = !s_name.empty();
        std::vector<int> frames = kPlayTargets;
        frames.push_back(kPausedTarget);
        for (int f = kStepStart; f <= 26; ++f)
            frames.push_back(f);
        s_front = ReferencePictures(path, 0, 320, 180, frames);
        s_rear = ReferencePictures(path, 1, 160, 90, frames);
        s_sound = ReferenceSound(path);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    void SetUp() override
    {
        ASSERT_TRUE(s_made);
        ASSERT_EQ(s_front.size(), kPlayTargets.size() + 1 + 7);
        ASSERT_EQ(s_rear.size(), kPlayTargets.size() + 1 + 7);
        ASSERT_EQ(s_sound.size(), 5u * 16000);
        CardLib_SetCardFolder(s_dir);
        m_card = CardLib_Create();
        char letter = 0;
        CardLib_GetCard(m_card, &letter);
        ASSERT_NE(letter, 0);
        CardLib_SetCurrentHandle(m_card);
    }
    void TearDown() override
    {
        CardLib_SetCurrentHandle(nullptr);
        CardLib_Destroy(m_card);
    }

    // Pictures shown (in play) since the last Arm, per channel; playback thread writes.
    void Arm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown[0].clear();
        m_shown[1].clear();
    }
    std::vector<Picture> Shown(int channel)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown[channel];
    }
    void OnShown(int channel, int curFrame, VideoPane* pane)
    {
        Picture p;
        p.curFrame = curFrame;
        pane->CopyPicture(p.bgr, &p.width, &p.height);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shown[channel].size() < 40)
            m_shown[channel].push_back(std::move(p));
    }
    // The first picture shown at the new place: in play the pictures on their way to the screen
    // when the seek came may come first (the rear picture of the front one shown last, the next
    // front one and its rear), around the engine's count when the seek was asked for.
    static const Picture* FirstAtTheNewPlace(const std::vector<Picture>& shown, int oldCount)
    {
        for (const Picture& p : shown)
            if (p.curFrame < oldCount - 2 || p.curFrame > oldCount + 5)
                return &p;
        return nullptr;
    }

    static std::string s_dir, s_name;
    static bool s_made;
    static std::map<int, Picture> s_front, s_rear;  // reference pictures by frame number
    static std::vector<uint8_t> s_sound;            // 16-bit 8000 Hz: 16 bytes a millisecond
    HCARDLIB m_card = nullptr;
    std::mutex m_mutex;  // guards m_shown
    std::vector<Picture> m_shown[2];
};
std::string SeekPicturesTest::s_dir, SeekPicturesTest::s_name;
bool SeekPicturesTest::s_made = false;
std::map<int, Picture> SeekPicturesTest::s_front, SeekPicturesTest::s_rear;
std::vector<uint8_t> SeekPicturesTest::s_sound;

TEST_F(SeekPicturesTest, FirstPicturesAndSoundAtTheNewPlaceAreThoseOfTheFrameAskedFor)
{
    VideoPane front(320, 180), rear(160, 90);
    CMorvParser parser;
    CDecoder renderer;
    CWaveBox device;
    RecordingOutput sound(device);
    CKWOMediaPlayer engine;
    CObservedDecoder decoder(renderer, engine,
                             [this](int channel, int curFrame, VideoPane* pane) { OnShown(channel, curFrame, pane); });
    engine.m_pParser = &parser;
    engine.m_pDecoder = &decoder;
    engine.m_pAudio = &sound;
    ASSERT_TRUE(engine.Startup(&front, &rear));
    engine.OpenFile(s_name.c_str());
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3 && Shown(1).size() >= 3; }, kWait));

    for (const int target : kPlayTargets) {
        SCOPED_TRACE("seek in play to frame " + std::to_string(target));
        ASSERT_NE(target % kGroup, 0);
        const int oldCount = engine.m_nCurFrame.load();
        Arm();
        sound.Arm();
        engine.SeekTo(MsOfFrame(target));
        ASSERT_TRUE(WaitUntil([&] {
            return FirstAtTheNewPlace(Shown(0), oldCount) && FirstAtTheNewPlace(Shown(1), oldCount) &&
                   Shown(0).size() >= 8;
        }, kWait));
        const auto shownFront = Shown(0), shownRear = Shown(1);
        const Picture* f = FirstAtTheNewPlace(shownFront, oldCount);
        const Picture* r = FirstAtTheNewPlace(shownRear, oldCount);
        EXPECT_EQ(f->curFrame, target + 1) << "the position counts from the frame asked for";
        EXPECT_TRUE(SamePicture(*f, s_front[target])) << "front";
        EXPECT_TRUE(SamePicture(*r, s_rear[target])) << "rear";

        // The sound after the seek's last discard: the first block is the recording's sound
        // from the frame's time on (less than a frame later, none of it before).
        const auto events = sound.Events();
        const auto last = std::find_if(events.rbegin(), events.rend(), [](const auto& e) { return e.discard; });
        ASSERT_NE(last, events.rend()) << "the sound handed on from the old place was not discarded";
        ASSERT_NE(last.base(), events.end()) << "no sound after the seek";
        const std::vector<uint8_t>& block = last.base()->bytes;
        ASSERT_GE(block.size(), 64u);
        const auto at = std::search(s_sound.begin(), s_sound.end(), block.begin(), block.end());
        ASSERT_NE(at, s_sound.end()) << "the first block is not the recording's sound";
        const double soundMs = double(at - s_sound.begin()) / 16.0;
        const double frameMs = target * 1000.0 / kFps;
        EXPECT_GE(soundMs, frameMs) << "sound from before the frame asked for";
        EXPECT_LT(soundMs, frameMs + 1000.0 / kFps) << "the sound starts more than a frame late";
    }

    // Paused: the step decodes its way to the frame asked for and stands on it in both panes.
    engine.Pause();
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle; }, kWait));
    const uint64_t frontBefore = front.PresentCount(), rearBefore = rear.PresentCount();
    engine.SeekTo(MsOfFrame(kPausedTarget));  // takes the control lock: after the run in progress
    EXPECT_EQ(engine.GetPlayTimeMs(), kPausedTarget * 1000 / kFps) << "the position is the one asked for at once";
    // The step sets the status, redraws both panes, then goes idle.
    ASSERT_TRUE(WaitUntil([&] {
        return engine.GetRunState() == CKWOMediaPlayer::kIdle &&
               engine.GetStatus() == PlayerStatus::Standing;
    }, kWait));
    EXPECT_GT(front.PresentCount(), frontBefore);
    EXPECT_GT(rear.PresentCount(), rearBefore);
    EXPECT_EQ(engine.m_nCurFrame.load(), kPausedTarget + 1);
    Picture f, r;
    ASSERT_TRUE(front.CopyPicture(f.bgr, &f.width, &f.height));
    ASSERT_TRUE(rear.CopyPicture(r.bgr, &r.width, &r.height));
    EXPECT_TRUE(SamePicture(f, s_front[kPausedTarget])) << "front after a paused seek";
    EXPECT_TRUE(SamePicture(r, s_rear[kPausedTarget])) << "rear after a paused seek";
    engine.Shutdown();
}

}  // namespace

namespace {

// The pictures of both panes as they stand.
bool Standing(VideoPane& front, VideoPane& rear, Picture* f, Picture* r)
{
    return front.CopyPicture(f->bgr, &f->width, &f->height) && rear.CopyPicture(r->bgr, &r->width, &r->height);
}

TEST_F(SeekPicturesTest, FrameStepsStandOnThePicturesPlayShowsInBothPanes)
{
    VideoPane front(320, 180), rear(160, 90);
    CMorvParser parser;
    CDecoder renderer;
    CWaveBox sound;
    CKWOMediaPlayer engine;
    engine.m_pParser = &parser;
    engine.m_pDecoder = &renderer;
    engine.m_pAudio = &sound;
    ASSERT_TRUE(engine.Startup(&front, &rear));
    engine.OpenFile(s_name.c_str());
    ASSERT_TRUE(WaitUntil([&] { return front.PresentCount() >= 3 && rear.PresentCount() >= 3; }, kWait));
    // The first step pauses the play and shows the front picture after the last one shown, not
    // only the rear picture of that one, still queued.
    ASSERT_TRUE(engine.StepFrame(+1));
    const int first = engine.GetPictureFrame();
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle; }, kWait));
    EXPECT_EQ(engine.GetPictureFrame(), first);
    EXPECT_EQ(engine.m_nCurFrame.load(), first + 1);
    for (int k = 0; k < 3; ++k) {
        const uint64_t shown = front.PresentCount();
        ASSERT_TRUE(engine.StepFrame(+1));
        ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle; }, kWait));
        EXPECT_EQ(engine.GetPictureFrame(), first + 1 + k);
        EXPECT_EQ(engine.m_nCurFrame.load(), first + 2 + k) << "one front picture a step";
        EXPECT_GT(front.PresentCount(), shown);
    }
    engine.SeekTo(MsOfFrame(kStepStart));
    ASSERT_TRUE(WaitUntil([&] {
        return engine.GetRunState() == CKWOMediaPlayer::kIdle && engine.GetPictureFrame() == kStepStart;
    }, kWait));

    for (size_t i = 0; i < kSteps.size(); ++i) {
        const StepCase& c = kSteps[i];
        SCOPED_TRACE("step " + std::to_string(i) + (c.direction > 0 ? " forward" : " back") + " to frame " +
                     std::to_string(c.frame));
        const uint64_t frontBefore = front.PresentCount(), rearBefore = rear.PresentCount();
        ASSERT_TRUE(engine.StepFrame(c.direction));
        EXPECT_EQ(engine.GetPictureFrame(), c.frame) << "the position is the step's at once";
        ASSERT_TRUE(WaitUntil([&] {
            return engine.GetRunState() == CKWOMediaPlayer::kIdle && front.PresentCount() > frontBefore &&
                   rear.PresentCount() > rearBefore;
        }, kWait));
        EXPECT_EQ(engine.GetPictureFrame(), c.frame);
        EXPECT_EQ(engine.m_nCurFrame.load(), c.frame + 1);
        EXPECT_EQ(engine.GetStatus(), PlayerStatus::Standing);
        Picture f, r;
        ASSERT_TRUE(Standing(front, rear, &f, &r));
        EXPECT_TRUE(SamePicture(f, s_front[c.frame])) << "front";
        EXPECT_TRUE(SamePicture(r, s_rear[c.frame])) << "rear";
    }

    // Steps asked for faster than they are shown are all taken, one picture each.
    const int at = engine.GetPictureFrame();
    for (int k = 0; k < 2; ++k)
        ASSERT_TRUE(engine.StepFrame(+1));
    ASSERT_TRUE(WaitUntil([&] {
        return engine.GetRunState() == CKWOMediaPlayer::kIdle && engine.m_nCurFrame.load() == at + 3;
    }, kWait));
    EXPECT_EQ(engine.GetPictureFrame(), at + 2);
    Picture f, r;
    ASSERT_TRUE(Standing(front, rear, &f, &r));
    EXPECT_TRUE(SamePicture(f, s_front[at + 2])) << "front after two quick steps";
    EXPECT_TRUE(SamePicture(r, s_rear[at + 2])) << "rear after two quick steps";

    // Play goes on from the picture standing, not from where the steps left the reading.
    const int standing = engine.GetPictureFrame();
    engine.Play();
    ASSERT_TRUE(WaitUntil([&] { return engine.m_nCurFrame.load() >= standing + 4; }, kWait));
    EXPECT_LT(engine.m_nCurFrame.load(), standing + 30);
    engine.Shutdown();
}

TEST_F(SeekPicturesTest, AStepWhilePlayingSlowlyDoesNotWaitForTheNextPicturesTime)
{
    VideoPane front(320, 180), rear(160, 90);
    CMorvParser parser;
    CDecoder renderer;
    CWaveBox sound;
    CKWOMediaPlayer engine;
    engine.m_pParser = &parser;
    engine.m_pDecoder = &renderer;
    engine.m_pAudio = &sound;
    ASSERT_TRUE(engine.Startup(&front, &rear));
    engine.SetSpeed(0.125);  // silent, on the engine's own clock: a picture every 267 ms
    engine.OpenFile(s_name.c_str());
    ASSERT_TRUE(WaitUntil([&] { return front.PresentCount() >= 2; }, kWait));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        // Right after a front picture of the play the run sleeps for the next one's time.
        const uint64_t shown = front.PresentCount();
        ASSERT_TRUE(WaitUntil([&] { return front.PresentCount() > shown; }, kWait));
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(engine.StepFrame(+1));
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
        EXPECT_LT(waited, 130) << "the step waited out the frame time of the picture in hand";
        ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle; }, kWait));
        EXPECT_EQ(engine.GetStatus(), PlayerStatus::Standing);
        engine.Play();
    }
    engine.Shutdown();
}

TEST_F(SeekPicturesTest, AStopWhilePlayingSlowlyDoesNotWaitForTheNextPicturesTime)
{
    VideoPane front(320, 180), rear(160, 90);
    CMorvParser parser;
    CDecoder renderer;
    CWaveBox sound;
    CKWOMediaPlayer engine;
    engine.m_pParser = &parser;
    engine.m_pDecoder = &renderer;
    engine.m_pAudio = &sound;
    ASSERT_TRUE(engine.Startup(&front, &rear));
    engine.SetSpeed(0.125);  // silent, on the engine's own clock: a picture every 267 ms
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("stop " + std::to_string(k));
        engine.OpenFile(s_name.c_str());
        // Right after a front picture of the play the run sleeps for the next one's time.
        const uint64_t shown = front.PresentCount();
        ASSERT_TRUE(WaitUntil([&] { return front.PresentCount() > shown + 1; }, kWait));
        const auto asked = std::chrono::steady_clock::now();
        engine.StopPlay();
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
        EXPECT_LT(waited, 130) << "the stop waited out the frame time of the picture in hand";
        EXPECT_EQ(engine.GetStatus(), PlayerStatus::Stopped);
        EXPECT_EQ(engine.GetRunState(), CKWOMediaPlayer::kIdle);
    }
    engine.Shutdown();
}

TEST_F(SeekPicturesTest, NoStepBeforeTheFirstPictureOrAfterTheLast)
{
    VideoPane front(320, 180), rear(160, 90);
    CMorvParser parser;
    CDecoder renderer;
    CKWOMediaPlayer engine;
    engine.m_pParser = &parser;
    engine.m_pDecoder = &renderer;
    ASSERT_TRUE(engine.Startup(&front, &rear));
    EXPECT_FALSE(engine.StepFrame(+1)) << "no recording open";
    engine.OpenFile(s_name.c_str());
    engine.Pause();
    engine.SeekTo(0);
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle && front.PresentCount() > 0; },
                          kWait));
    EXPECT_FALSE(engine.StepFrame(-1));
    const int last = engine.GetFrameCount() - 1;
    engine.SeekTo(MsOfFrame(last));
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle; }, kWait));
    EXPECT_EQ(engine.GetPictureFrame(), last);
    EXPECT_FALSE(engine.StepFrame(+1));
    EXPECT_TRUE(engine.StepFrame(-1));
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle; }, kWait));
    EXPECT_EQ(engine.m_nCurFrame.load(), last);
    engine.StopPlay();
    EXPECT_FALSE(engine.StepFrame(-1)) << "stopped";
    engine.Shutdown();
}

}  // namespace
