// Seeking a generated two-channel recording through the real card parser, engine and renderer:
// the first front and rear pictures at the new place are the key frame pictures of the group the
// seek landed on, as a decoder reading the channel from its start shows them: never the grey
// or smeared picture of a P-frame decoded against the old place's picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/CAVIExtractor.h"
#include "media/CKWOMediaPlayer.h"
#include "media/MediaTypes.h"
#include "media/CMorvParser.h"
#include "output/CDecoder.h"
#include "output/CWaveBox.h"
#include "platform/CardLib.h"
#include "platform/VideoPane.h"
#include "tests/support/WaitUntil.h"
#include "tests/tools/SmallCard.h"
#include "tools/CObservedDecoder.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
    int curFrame = 0;  // the engine's front count when it was shown
    std::vector<uint8_t> bgr;
    int width = 0, height = 0;
};

// A day scene of the demo drive: blue sky over the upper rows, and detail (road, hills, cars,
// captions) over the picture. A grey or black picture, or one of a P-frame without its
// reference, has neither.
::testing::AssertionResult LooksLikeTheScene(const Picture& p)
{
    if (p.width <= 0 || p.height <= 0 || p.bgr.size() < size_t(p.width) * p.height * 3)
        return ::testing::AssertionFailure() << "no picture";
    double skyBlue = 0, skyRed = 0, sum = 0, sumSq = 0;
    const int skyRows = p.height / 5;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = &p.bgr[(size_t(y) * p.width + x) * 3];
            const double luma = 0.114 * px[0] + 0.587 * px[1] + 0.299 * px[2];
            sum += luma;
            sumSq += luma * luma;
            if (y < skyRows) {
                skyBlue += px[0];
                skyRed += px[2];
            }
        }
    }
    const double n = double(p.width) * p.height, skyN = double(p.width) * skyRows;
    const double mean = sum / n, spread = std::sqrt(std::max(0.0, sumSq / n - mean * mean));
    skyBlue /= skyN;
    skyRed /= skyN;
    if (skyBlue < skyRed + 25 || spread < 15)
        return ::testing::AssertionFailure() << "sky blue " << skyBlue << " red " << skyRed
                                             << ", brightness spread " << spread << " (frame "
                                             << p.curFrame << ")";
    return ::testing::AssertionSuccess();
}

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

constexpr std::chrono::seconds kWait{20};

class SeekPicturesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("BLACKBOX_AUDIO", "null", 1);
        s_dir = ScratchDir("bbv_seekpics");
        std::string path;
        s_name = MakeSmallCard(s_dir, 5, &path);
        s_made = !s_name.empty();
        // Key frames every 24 front frames, aligned in both channels: groups at 48 and 72.
        s_front = ReferencePictures(path, 0, 320, 180, {48, 72});
        s_rear = ReferencePictures(path, 1, 160, 90, {48, 72});
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    void SetUp() override
    {
        ASSERT_TRUE(s_made);
        ASSERT_EQ(s_front.size(), 2u);
        ASSERT_EQ(s_rear.size(), 2u);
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

    static std::string s_dir, s_name;
    static bool s_made;
    static std::map<int, Picture> s_front, s_rear;  // reference pictures by frame number
    HCARDLIB m_card = nullptr;
    std::mutex m_mutex;  // guards m_shown
    std::vector<Picture> m_shown[2];
};
std::string SeekPicturesTest::s_dir, SeekPicturesTest::s_name;
bool SeekPicturesTest::s_made = false;
std::map<int, Picture> SeekPicturesTest::s_front, SeekPicturesTest::s_rear;

TEST_F(SeekPicturesTest, FirstPicturesAtTheNewPlaceAreItsKeyFramesInBothChannels)
{
    VideoPane front(320, 180), rear(160, 90);
    CMorvParser parser;
    CDecoder renderer;
    CWaveBox sound;
    CKWOMediaPlayer engine;
    CObservedDecoder decoder(renderer, engine,
                             [this](int channel, int curFrame, VideoPane* pane) { OnShown(channel, curFrame, pane); });
    engine.m_pParser = &parser;
    engine.m_pDecoder = &decoder;
    engine.m_pAudio = &sound;
    ASSERT_TRUE(engine.Startup(&front, &rear));
    engine.OpenFile(s_name.c_str());
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3 && Shown(1).size() >= 3; }, kWait));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE(LooksLikeTheScene(Shown(ch).front())) << "channel " << ch << " at the start";

    // In play: 2.5 s is frame 75, inside the key frame group that starts at frame 72 (2.4 s).
    // The card reader reports the group's start in whole seconds (2), so the engine counts the
    // group's pictures from frame 60: the first one shown at the new place has the count 61.
    // The old place was near the start, far below that.
    Arm();
    engine.SeekTo(2500);
    auto firstAt = [](const std::vector<Picture>& v, int from) -> const Picture* {
        for (const auto& p : v)
            if (p.curFrame >= from)
                return &p;
        return nullptr;
    };
    ASSERT_TRUE(WaitUntil([&] { return firstAt(Shown(0), 61) && firstAt(Shown(1), 61); }, kWait));
    const auto shownFront = Shown(0), shownRear = Shown(1);
    const Picture* firstFront = firstAt(shownFront, 61);
    const Picture* firstRear = firstAt(shownRear, 61);
    EXPECT_EQ(firstFront->curFrame, 61);
    EXPECT_LT(MeanDifference(*firstFront, s_front[72]), 1.0) << "front after the seek: frame 72";
    EXPECT_LT(MeanDifference(*firstRear, s_rear[72]), 1.0) << "rear after the seek: frame 72";
    for (const auto& v : {shownFront, shownRear}) {
        for (const auto& p : v) {
            EXPECT_TRUE(LooksLikeTheScene(p)) << "every picture around the seek";
        }
    }

    // Paused: 1.7 s is frame 51, in the group of frame 48 (1.6 s, reported as 1 s); the step
    // collects the pre-roll again and redraws both panes with the group's first pictures.
    engine.Pause();
    const uint64_t frontBefore = front.PresentCount(), rearBefore = rear.PresentCount();
    engine.SeekTo(1700);  // takes the control lock: after the run in progress
    // The step sets the status, redraws both panes, then goes idle.
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle; }, kWait));
    EXPECT_EQ(engine.m_nStatus.load(), CKWOMediaPlayer::kStatusStanding);
    EXPECT_GT(front.PresentCount(), frontBefore);
    EXPECT_GT(rear.PresentCount(), rearBefore);
    EXPECT_EQ(engine.GetPlayTimeMs(), 31 * 1000 / 30);
    Picture f, r;
    ASSERT_TRUE(front.CopyPicture(f.bgr, &f.width, &f.height));
    ASSERT_TRUE(rear.CopyPicture(r.bgr, &r.width, &r.height));
    EXPECT_LT(MeanDifference(f, s_front[48]), 1.0) << "front after a paused seek: frame 48";
    EXPECT_LT(MeanDifference(r, s_rear[48]), 1.0) << "rear after a paused seek: frame 48";
    engine.Shutdown();
}

}  // namespace
