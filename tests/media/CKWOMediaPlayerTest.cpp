#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/CKWOMediaPlayer.h"
#include "media/CPresentQueue.h"
#include "platform/VideoPane.h"
#include "tests/media/PlayerFakes.h"
#include "tests/support/WaitUntil.h"

using namespace fakes;

namespace {

// Runs an engine call on its own thread; false when it has not returned within 5 s (then
// unstick runs, so that the call can end before the test does).
bool ReturnsSoon(const std::function<void()>& call, const std::function<void()>& unstick)
{
    auto done = std::async(std::launch::async, call);
    const bool soon = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!soon)
        unstick();
    done.wait();
    return soon;
}

std::vector<AudioCall> CallsSince(RecordingAudio& audio, size_t from)
{
    const auto all = audio.Calls();
    return std::vector<AudioCall>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
}

RecordingShape Frames(int frames)
{
    RecordingShape shape;
    shape.frames = frames;
    return shape;
}

struct TextLine {
    std::string line;
    int length;
    int timeMs;
};

// One engine wired to the fakes, with both callbacks recorded.
class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() : decoder(&engine), audio(&engine) {}
    ~PlayerTest() override { engine.Shutdown(); }

    void Start(bool withAudio = true)
    {
        engine.m_pParser = &parser;
        engine.m_pDecoder = &decoder;
        engine.m_pAudio = withAudio ? &audio : nullptr;
        engine.SetTextCallback(&OnText, this);
        engine.SetStatusCallback(&OnStatus, this);
        ASSERT_TRUE(engine.Startup(&front, &rear));
    }
    // The engine started on a scripted recording of this shape, opened under this name.
    void Play(const RecordingShape& shape, const char* name = "REC_20140301_120000_D.avi")
    {
        parser.SetScript(MakeRecording(shape));
        Start();
        engine.OpenFile(name);
    }
    static void OnText(void* user, const char* line, int length, int timeMs)
    {
        auto* self = static_cast<PlayerTest*>(user);
        std::lock_guard<std::mutex> lk(self->textMutex);
        self->texts.push_back({std::string(line), length, timeMs});
        // The line is NUL-terminated and the length counts the NUL.
        self->textWellFormed = self->textWellFormed && length >= 1 && line[length - 1] == '\0';
    }
    static void OnStatus(void* user, int code, int argument, int zero)
    {
        auto* self = static_cast<PlayerTest*>(user);
        if (code == 1 && argument == 0 && zero == 0)
            ++self->endNotices;
        else
            ++self->otherNotices;
    }
    std::vector<TextLine> Texts()
    {
        std::lock_guard<std::mutex> lk(textMutex);
        return texts;
    }
    bool WaitEnd(int notices = 1) { return WaitUntil([&] { return endNotices >= notices; }); }
    std::vector<uint32_t> Shown(int channel)
    {
        std::vector<uint32_t> ids;
        for (auto& c : decoder.Calls())
            if (c.channel == channel && c.show)
                ids.push_back(c.id);
        return ids;
    }

    ScriptedParser parser;
    CKWOMediaPlayer engine;
    RecordingDecoder decoder;
    RecordingAudio audio;
    VideoPane front{64, 36}, rear{32, 18};
    std::mutex textMutex;
    std::vector<TextLine> texts;
    bool textWellFormed = true;
    std::atomic<int> endNotices{0}, otherNotices{0};
};

// ---- steady play

TEST_F(PlayerTest, ShowsEveryPictureOnceInOrderPlaysAllSoundAndEnds)
{
    RecordingShape shape = Frames(120);
    Play(shape);
    ASSERT_TRUE(WaitEnd());

    std::vector<uint32_t> wantFront, wantRear;
    for (int i = 0; i < shape.frames; ++i) {
        wantFront.push_back(i);
        wantRear.push_back(0x10000u + i);
    }
    EXPECT_EQ(Shown(0), wantFront);
    EXPECT_EQ(Shown(1), wantRear);
    ASSERT_TRUE(WaitUntil([&] { return audio.Blocks().size() == 12; }));
    std::vector<uint32_t> wantAudio;
    for (uint32_t i = 0; i < 12; ++i)
        wantAudio.push_back(i);
    EXPECT_EQ(audio.Blocks(), wantAudio);

    EXPECT_EQ(engine.GetStatus(), PlayerStatus::Stopped);
    EXPECT_EQ(engine.GetRunState(), 0);
    EXPECT_EQ(engine.m_nCurFrame.load(), shape.frames);
    EXPECT_EQ(engine.GetPlayTimeMs(), 1200);
    EXPECT_EQ(engine.m_nDurationMs.load(), 1200);
    EXPECT_EQ(endNotices.load(), 1);
    EXPECT_EQ(otherNotices.load(), 0);
}

// The source hands on an empty front packet in the place of each picture it left out (a frame
// passed over and those up to the next key frame): the last picture stays for that time and
// the rest keeps its time against the sound.
TEST_F(PlayerTest, EmptyFrontPacketsHoldTheLastPictureInTheirPlace)
{
    RecordingShape shape = Frames(120);
    std::vector<Packet> script = MakeRecording(shape);
    for (Packet& p : script)
        if (p.tag == "00dc" && p.front >= 30 && p.front < 48)
            p.bytes.clear();
    parser.SetScript(script);
    Start();
    const auto t0 = std::chrono::steady_clock::now();
    engine.OpenFile("REC_20140301_120000_D.avi");
    ASSERT_TRUE(WaitEnd());
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    std::vector<uint32_t> wantFront;
    for (int i = 0; i < shape.frames; ++i)
        if (i < 30 || i >= 48)
            wantFront.push_back(i);
    EXPECT_EQ(Shown(0), wantFront) << "no empty packet reaches the decoder";
    EXPECT_EQ(Shown(1).size(), 120u);
    EXPECT_EQ(engine.m_nCurFrame.load(), shape.frames) << "each held place counts as a picture's time";
    EXPECT_EQ(engine.GetPlayTimeMs(), 1200);
    ASSERT_TRUE(WaitUntil([&] { return audio.Blocks().size() == 12; }));
    // Paced like pictures: 120 frames at 100 fps (the pace runs a little fast by design, about
    // 1080 ms), not the 102 pictures alone (about 920 ms).
    EXPECT_GE(wallMs, 1000) << "the held places took no time";
    EXPECT_EQ(endNotices.load(), 1);
}

TEST_F(PlayerTest, TextLinesArriveWithTheTimeOfThePicturesShownBeforeThem)
{
    Play(Frames(110));
    ASSERT_TRUE(WaitEnd());
    const auto got = Texts();
    // Lines at frames 25, 50, 75, 100; the one before the first key frame is discarded.
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < got.size(); ++i) {
        const int frame = static_cast<int>(i + 1) * 25;
        const std::string line = "line " + std::to_string(frame);
        EXPECT_EQ(got[i].line, line);
        EXPECT_EQ(got[i].length, static_cast<int>(line.size()) + 1);
        EXPECT_EQ(got[i].timeMs, frame * 1000 / 100) << line;
    }
    EXPECT_TRUE(textWellFormed);
}

TEST_F(PlayerTest, FrameRateZeroCountsAsThirtyWhereverTheEngineDivides)
{
    RecordingShape shape = Frames(30);
    shape.textEvery = 10;
    parser.fps = 0;
    parser.infoHasFps = false;
    Play(shape);
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(Shown(0).size(), 30u);
    EXPECT_EQ(engine.GetPlayTimeMs(), 30 * 1000 / 30);
    const auto got = Texts();
    ASSERT_EQ(got.size(), 2u);  // frames 10 and 20
    EXPECT_EQ(got[0].timeMs, 10 * 1000 / 30);
    EXPECT_EQ(engine.m_nDurationMs.load(), 0) << "length unknown";
}

TEST_F(PlayerTest, WithoutSoundOutputPlaysThePicturesAndEnds)
{
    parser.SetScript(MakeRecording(Frames(80)));
    Start(/*withAudio=*/false);
    engine.OpenFile("REC_20140301_120000_D.avi");
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(Shown(0).size(), 80u);
    EXPECT_EQ(Shown(1).size(), 80u);
}

TEST_F(PlayerTest, FewerFrontPacketsThanThePreRollAreShownAtTheEnd)
{
    Play(Frames(5));  // pre-roll at 100 fps is 70 pictures
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(Shown(0), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Shown(1).size(), 5u);
}

TEST_F(PlayerTest, PreRollIsCollectedBeforeTheFirstPicture)
{
    Play(Frames(200));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(0).empty(); }));
    // 700 ms at 100 fps: 70 front packets were read before picture 0 was shown.
    EXPECT_GE(parser.MaxFrontRead(), 69);
    engine.Pause();
}

TEST_F(PlayerTest, LeadingRearPicturesAndSoundAreDroppedUntilTheFrontKeyFrame)
{
    std::vector<Packet> script = {Rear(0, true), Audio(100), Text("early"),
                                  Front(0, false), Rear(1, true), Audio(101)};
    RecordingShape shape = Frames(30);
    shape.textEvery = 0;
    shape.audioEvery = 0;
    for (auto& p : MakeRecording(shape))
        script.push_back(p);
    script.push_back(Audio(7));
    parser.SetScript(script);
    Start();
    engine.OpenFile("REC_20140301_120000_D.avi");
    ASSERT_TRUE(WaitEnd());
    const auto shownFront = Shown(0);
    ASSERT_EQ(shownFront.size(), 30u) << "the non-key front picture before the key frame is dropped";
    EXPECT_EQ(shownFront.front(), 0u);
    const auto shownRear = Shown(1);
    ASSERT_EQ(shownRear.size(), 30u);
    EXPECT_EQ(shownRear.front(), 0x10000u);
    EXPECT_TRUE(Texts().empty()) << "a text line read before the key frame is discarded";
    ASSERT_TRUE(WaitUntil([&] { return !audio.Blocks().empty(); }));
    EXPECT_EQ(audio.Blocks(), (std::vector<uint32_t>{7}));
}

// ---- end of recording and bad input

TEST_F(PlayerTest, ParserFailingAtOnceEndsOnTheFirstTurn)
{
    parser.failAtOnce = true;
    Start();
    engine.OpenFile("REC_20140301_120000_D.avi");
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(engine.GetStatus(), PlayerStatus::Stopped);
    EXPECT_EQ(engine.GetRunState(), 0);
    EXPECT_EQ(decoder.CallCount(), 0u);
}

TEST_F(PlayerTest, FailedOpenStartsPlaybackWhichEndsAtOnce)
{
    parser.openSucceeds = false;
    Start();
    engine.OpenFile("REC_20140301_120000_D.avi");
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(engine.GetStatus(), PlayerStatus::Stopped);
    EXPECT_EQ(engine.m_nDurationMs.load(), 0);
}

struct BadInput {
    const char* name;
    std::vector<Packet> script;
    size_t shownFront;  // front pictures handed to the decoder with show set
};

std::vector<BadInput> BadInputs()
{
    auto good = MakeRecording(Frames(30));

    std::vector<BadInput> cases;
    {
        auto s = good;
        // Short and garbage video packets: too short for the key frame test, random bytes.
        s.insert(s.begin() + 5, Packet{"00dc", {0, 0}, -1});
        s.insert(s.begin() + 9, Packet{"01dc", {}, -1});
        s.insert(s.begin() + 12, Packet{"00dc", {0xde, 0xad, 0xbe, 0xef, 0x41, 1, 2}, -1});
        cases.push_back({"corrupt H.264 packets", s, 32});
    }
    {
        auto s = good;
        s.insert(s.begin() + 4, Packet{"00dc", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'}, -1});
        cases.push_back({"JPEG packet", s, 31});
    }
    {
        std::vector<Packet> s;
        for (auto& p : good)
            if (p.tag != "00dc" || p.bytes[4] == 0x41)
                s.push_back(p);
        cases.push_back({"no front key frame", s, 0});
    }
    {
        auto s = good;
        s.resize(s.size() / 2);
        s.back().bytes.resize(3);  // cut inside its last packet
        cases.push_back({"truncated recording", s, 15});
    }
    {
        auto s = good;
        s.insert(s.begin() + 3, Packet{"99zz", {1, 2, 3}, -1});
        s.insert(s.begin() + 6, Packet{std::string(4, '\0'), {1, 2, 3}, -1});
        cases.push_back({"unknown tags", s, 30});
    }
    return cases;
}

class PlayerBadInputTest : public PlayerTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(PlayerBadInputTest, PlaysOnOrEndsWithTheEndNotice)
{
    parser.SetScript(GetParam().script);
    Start();
    engine.OpenFile("REC_20140301_120000_D.avi");
    ASSERT_TRUE(WaitEnd()) << GetParam().name;
    EXPECT_EQ(engine.GetStatus(), PlayerStatus::Stopped);
    EXPECT_EQ(Shown(0).size(), GetParam().shownFront) << GetParam().name;
    EXPECT_EQ(endNotices.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Recordings, PlayerBadInputTest, ::testing::ValuesIn(BadInputs()),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                             std::string n = info.param.name;
                             for (auto& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

TEST_F(PlayerTest, DecoderRefusingAPictureEndsOnlyThatTurn)
{
    decoder.accept = [](int channel, uint32_t id) { return !(channel == 0 && id == 10); };
    Play(Frames(40));
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(Shown(0).size(), 40u);
    EXPECT_EQ(engine.m_nCurFrame.load(), 40);
}

// ---- seeks and skips

TEST_F(PlayerTest, TwoSeeksBeforeTheNextTurnCarryOutOnlyTheSecond)
{
    Play(Frames(300));
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3; }));
    parser.Hold();
    ASSERT_TRUE(parser.WaitParked(5000));
    engine.SeekTo(1000);
    engine.SeekTo(2400);
    parser.Release();
    ASSERT_TRUE(WaitUntil([&] { return !parser.SeekCalls().empty(); }));
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).back() >= 240; }));
    const auto seeks = parser.SeekCalls();
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_FLOAT_EQ(seeks[0], 2.4f);
    engine.Pause();
}

TEST_F(PlayerTest, SkipWhilePlayingIsAppliedAtTheNextTurn)
{
    RecordingShape shape = Frames(400);
    shape.gop = 50;  // the whole second that the parser reports starts a group
    parser.reportsTime = true;
    Play(shape);
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3; }));
    parser.Hold();
    ASSERT_TRUE(parser.WaitParked(5000));
    const int cur = engine.m_nCurFrame.load();
    engine.SkipForward(2);
    parser.Release();
    ASSERT_TRUE(WaitUntil([&] { return !parser.SeekCalls().empty(); }));
    // A picture may be shown between the read of the position and the next turn.
    const float seek = parser.SeekCalls()[0];
    EXPECT_GE(seek, (cur + 200) / 100.0f - 1e-4f);
    EXPECT_LE(seek, (cur + 201) / 100.0f + 1e-4f);
    // The parser lands on the whole second before it; the first picture shown is the one asked
    // for, counted as such.
    const int target = static_cast<int>(std::lround(seek * 100));
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).back() >= 200; }));
    const auto calls = decoder.Calls();
    for (auto& c : calls)
        if (c.channel == 0 && c.id >= 200 && c.show) {
            EXPECT_EQ(c.id, static_cast<uint32_t>(target));
            EXPECT_EQ(c.curFrame, target + 1);
            break;
        }
    engine.Pause();
}

TEST_F(PlayerTest, SeekRightAfterTheOpenIsCarriedOut)
{
    parser.SetScript(MakeRecording(Frames(300)));
    Start();
    for (int round = 0; round < 5; ++round) {
        engine.OpenFile("REC_20140301_120000_D.avi");
        engine.SeekTo(1200);  // the idle step that may still be asleep must not drop it
        ASSERT_TRUE(WaitUntil([&] { return parser.SeekCalls().size() == static_cast<size_t>(round) + 1; }))
            << "round " << round;
        engine.Pause();
        engine.StopPlay();
    }
}

// The sound of a run (from the open, or from a seek while playing) reaches the output only once
// the picture read last before the run's first sound packet has been shown: none of it plays
// while the pre-roll is read, nor before the pictures reach it.
struct RunSoundCase {
    const char* name;
    int seekMs;        // -1: the run of the open
    int audioEvery;    // one sound packet after every audioEvery-th front frame
    uint32_t picture;  // the picture read last before the run's first sound packet
    uint32_t sound;    // the run's first sound packet
};

class PlayerRunSoundTest : public PlayerTest, public ::testing::WithParamInterface<RunSoundCase> {};

TEST_P(PlayerRunSoundTest, SoundWaitsForThePictureOfItsFirstPacket)
{
    const RunSoundCase& c = GetParam();
    RecordingShape shape = Frames(400);
    shape.audioEvery = c.audioEvery;
    parser.SetScript(MakeRecording(shape));
    // Shared with the playback thread, which may still call the decoder after the test body.
    struct Seen {
        std::atomic<bool> picture{false};
        std::atomic<int> runSound{-1};  // blocks of the run's sound played at its first picture
    };
    auto seen = std::make_shared<Seen>();
    RecordingAudio* out = &audio;
    decoder.accept = [seen, out, c](int channel, uint32_t id) {
        if (channel == 0 && id >= c.picture && !seen->picture.exchange(true)) {
            // Time for a feeder that was not held to hand the run's sound on.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            int n = 0;
            for (uint32_t b : out->Blocks())
                n += b >= c.sound;
            seen->runSound.store(n);
        }
        return true;
    };
    Start();
    engine.OpenFile("REC_20140301_120000_D.avi");
    if (c.seekMs >= 0) {
        ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3; }));
        engine.SeekTo(c.seekMs);
    }
    ASSERT_TRUE(WaitUntil([&] { return seen->runSound.load() >= 0; }));
    EXPECT_EQ(seen->runSound.load(), 0);
    // Released after that picture: the run's sound then plays.
    ASSERT_TRUE(WaitUntil([&] {
        const auto blocks = audio.Blocks();
        return std::find(blocks.begin(), blocks.end(), c.sound) != blocks.end();
    }));
    engine.Pause();
}

INSTANTIATE_TEST_SUITE_P(Runs, PlayerRunSoundTest,
                         ::testing::Values(RunSoundCase{"Open", -1, 5, 0, 0},
                                           // frame 240 (a key frame), then sound packet 48
                                           RunSoundCase{"SeekWhilePlaying", 2400, 5, 240, 48},
                                           // frames 240 to 245, then sound packet 35
                                           RunSoundCase{"SeekIntoASoundPacket", 2400, 7, 245, 35}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, PlayAfterAPausedSeekHoldsTheSoundReadAheadUntilItsPicture)
{
    RecordingShape shape = Frames(400);
    shape.audioEvery = 5;
    parser.SetScript(MakeRecording(shape));
    auto heldAtPicture = std::make_shared<std::atomic<int>>(-1);
    RecordingAudio* out = &audio;
    // The step reads frames 120 to 189 (the pre-roll) without their sound; play reads on, and
    // the first sound packet it passes on (38) follows frame 190.
    decoder.accept = [heldAtPicture, out](int channel, uint32_t id) {
        if (channel == 0 && id == 190 && heldAtPicture->load() < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            int n = 0;
            for (uint32_t b : out->Blocks())
                n += b >= 38;
            heldAtPicture->store(n);
        }
        return true;
    };
    Start();
    engine.OpenFile("REC_20140301_120000_D.avi");
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3; }));
    engine.Pause();
    ASSERT_TRUE(WaitUntil([&] { return engine.GetStatus() == PlayerStatus::Playing && engine.GetRunState() == 0; }));
    engine.SeekTo(1200);
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == 0 && engine.m_nCurFrame.load() == 121; }));
    engine.Play();
    ASSERT_TRUE(WaitUntil([&] { return heldAtPicture->load() >= 0; }));
    EXPECT_EQ(heldAtPicture->load(), 0);
    ASSERT_TRUE(WaitUntil([&] {
        const auto blocks = audio.Blocks();
        return std::find(blocks.begin(), blocks.end(), 38u) != blocks.end();
    }));
    engine.Pause();
}

TEST_F(PlayerTest, SeekDropsTheSoundHandedOnFromTheOldPlace)
{
    RecordingShape shape = Frames(400);
    shape.audioEvery = 1;
    audio.playDelayMs = 30;  // a device that takes a block every 30 ms: sound queues up
    Play(shape);
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3; }));
    parser.Hold();
    ASSERT_TRUE(parser.WaitParked(5000));
    engine.SeekTo(2400);
    parser.Release();
    ASSERT_TRUE(WaitUntil([&] {
        const auto b = audio.Blocks();
        return std::find(b.begin(), b.end(), 240u) != b.end();
    }));
    engine.Pause();
    // The sound handed on from the old place (the device's blocks, the block in the feeder's
    // hand) is discarded at the seek; after the last discard the new place's sound comes, from
    // its first packet on and nothing else.
    const auto seq = audio.Sequence();
    const auto last = std::find(seq.rbegin(), seq.rend(), -1);
    ASSERT_NE(last, seq.rend()) << "the seek discarded nothing";
    std::vector<int64_t> after(last.base(), seq.end());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], 240);
    for (int64_t id : after)
        EXPECT_GE(id, 240) << "sound of the old place after the seek";
}

// A seek lands on a frame at or before the one asked for (the card reader: the key frame of the
// group; a source that cannot go back: the frame itself, whose group's key frame comes later).
// The pictures from the key frame up to the one asked for are decoded and not shown, in both
// channels; the first picture shown is the one asked for and the position counts from it; its
// sound starts at its time (the part of a packet before it cut off) and plays on unbroken.
struct ExactSeekCase {
    const char* name;
    bool paused;
    bool reportsTime;   // the parser lands on the whole second before the time
    bool reportsLanding;
    int seekMs;
    uint32_t firstDecoded;  // the key frame decoding starts at
    uint32_t firstShown;
};

class PlayerExactSeekTest : public PlayerTest, public ::testing::WithParamInterface<ExactSeekCase> {};

TEST_P(PlayerExactSeekTest, FirstPictureShownIsTheOneAskedForWithItsSound)
{
    const ExactSeekCase& c = GetParam();
    RecordingShape shape = Frames(400);
    shape.audioEvery = 4;
    shape.soundSamples = 320;  // 40 ms a packet: four frames at 100 fps
    parser.reportsTime = c.reportsTime;
    parser.reportsLanding = c.reportsLanding;
    Play(shape);
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3; }));
    if (c.paused) {
        engine.Pause();
        ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == 0; }));
    }
    parser.Hold();
    if (!c.paused)
        ASSERT_TRUE(parser.WaitParked(5000));
    const size_t before = decoder.CallCount();
    engine.SeekTo(c.seekMs);
    if (c.paused)
        EXPECT_EQ(engine.GetPlayTimeMs(), c.seekMs) << "the position is the one asked for at once";
    parser.Release();
    if (c.paused)
        ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == 0 && engine.GetStatus() == PlayerStatus::Standing; }));
    else
        ASSERT_TRUE(WaitUntil([&] {
            const auto s = Shown(0);
            return !s.empty() && s.back() >= c.firstShown + 10;
        }));
    engine.Pause();

    const auto all = decoder.Calls();
    const std::vector<DecodeCall> calls(all.begin() + static_cast<long>(before), all.end());
    for (int ch = 0; ch < 2; ++ch) {
        const uint32_t base = ch == 0 ? 0 : 0x10000u;
        // From the first call at the new place: in play the picture on its way when the seek
        // came may still come first.
        auto it = std::find_if(calls.begin(), calls.end(), [&](const DecodeCall& d) {
            return d.channel == ch && d.id >= base + c.firstDecoded && d.id < base + c.firstDecoded + 100;
        });
        ASSERT_NE(it, calls.end()) << "channel " << ch;
        EXPECT_EQ(it->id, base + c.firstDecoded) << "channel " << ch;
        uint32_t next = it->id;
        for (; it != calls.end(); ++it) {
            if (it->channel != ch)
                continue;
            EXPECT_EQ(it->id, next) << "channel " << ch << ": every picture decoded in order";
            ++next;
            if (it->id == base + c.firstShown)
                break;
            EXPECT_FALSE(it->show) << "channel " << ch << ": picture " << (it->id - base) << " shown";
        }
        ASSERT_NE(it, calls.end()) << "channel " << ch << ": the picture asked for never came";
        EXPECT_EQ(it->show, !c.paused) << "channel " << ch << " (a step decodes, then redraws)";
        if (ch == 0)
            EXPECT_EQ(it->curFrame, static_cast<int>(c.firstShown) + 1) << "counted from the frame shown";
    }
    if (c.paused) {
        EXPECT_EQ(engine.m_nCurFrame.load(), static_cast<int>(c.firstShown) + 1);
        EXPECT_EQ(calls.back().channel, 11) << "both panes redrawn";
        return;
    }
    // Its sound: the blocks after the seek's discard start at the shown picture's time and go on
    // without a gap (sample numbers at 8000 Hz: 80 a frame; packets start every 320 samples).
    const auto seq = audio.Sequence();
    const auto last = std::find(seq.rbegin(), seq.rend(), -1);
    ASSERT_NE(last, seq.rend()) << "the seek discarded nothing";
    std::vector<int64_t> after(last.base(), seq.end());
    ASSERT_GE(after.size(), 2u);
    uint32_t expect = c.firstShown * 80;
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(FirstSample(static_cast<uint32_t>(after[i])), static_cast<uint16_t>(expect)) << "block " << i;
        expect = (expect / 320 + 1) * 320;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlayerExactSeekTest,
    ::testing::Values(
        // Landing on the whole second 2 (frame 200, inside the group of 192): to the key frame
        // 216, then 34 pictures decoded on the way to frame 250 (between two sound packets).
        ExactSeekCase{"PlayIntoAGroup", false, true, true, 2500, 216, 250},
        ExactSeekCase{"PlayIntoASoundPacket", false, true, true, 2570, 216, 257},
        ExactSeekCase{"PausedIntoAGroup", true, true, true, 2570, 216, 257},
        // On the frame itself, inside a group: its pictures cannot be decoded, play goes on
        // from the next key frame and counts from it.
        ExactSeekCase{"LandsOnTheFrameItself", false, false, true, 2500, 264, 264},
        // A source that does not tell where it landed: from the key frame it reaches, counted
        // from the frame asked for (whole seconds: from that second's frame).
        ExactSeekCase{"SourceTellsNothing", false, false, false, 2640, 264, 264}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, SkipWhilePausedIsDropped)
{
    Play(Frames(400));
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3; }));
    engine.Pause();
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle; })) << "the run has stopped";
    engine.SkipForward(1);
    engine.SkipBackward(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // many idle steps of 10 ms
    engine.Play();
    const size_t before = Shown(0).size();
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= before + 5; }));
    engine.Pause();
    EXPECT_TRUE(parser.SeekCalls().empty());
    // Play went on where it stopped.
    const auto shown = Shown(0);
    for (size_t i = 0; i < shown.size(); ++i)
        ASSERT_EQ(shown[i], i);
}

struct PausedSeekCase {
    const char* name;
    bool dual;
    PlayerStatus status;  // after the step
};

class PlayerPausedSeekTest : public PlayerTest,
                             public ::testing::WithParamInterface<PausedSeekCase> {};

TEST_P(PlayerPausedSeekTest, ShowsThePictureAfterThePreRollAndDiscardsItsSound)
{
    const auto& p = GetParam();
    RecordingShape shape = Frames(300);
    shape.dual = p.dual;
    shape.audioEvery = 2;
    parser.SetScript(MakeRecording(shape));
    const char* name = p.dual ? "REC_20140301_120000_D.avi" : "REC_20140301_120000_N.avi";
    Start();
    engine.OpenFile(name);
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3; }));
    engine.Pause();
    // The feeder drains what was pushed before the pause.
    size_t blocks = audio.Blocks().size();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const size_t now = audio.Blocks().size();
        if (now == blocks)
            break;
        blocks = now;
    }
    const size_t callsBefore = decoder.CallCount();

    engine.SeekTo(1200);  // frame 120, a key frame
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == 0; }));
    EXPECT_EQ(engine.GetStatus(), p.status);
    const auto calls = decoder.Calls();
    std::vector<DecodeCall> step(calls.begin() + static_cast<long>(callsBefore), calls.end());
    ASSERT_FALSE(step.empty());
    EXPECT_EQ(step[0].channel, 0);
    EXPECT_EQ(step[0].id, 120u);
    EXPECT_FALSE(step[0].show) << "a step decodes and then redraws";
    if (p.dual) {
        ASSERT_EQ(step.size(), 4u);
        EXPECT_EQ(step[1].channel, 1);
        EXPECT_EQ(step[1].id, 0x10000u + 120);
        EXPECT_EQ(step[2].channel, 10);
        EXPECT_EQ(step[3].channel, 11);
    } else {
        ASSERT_EQ(step.size(), 2u);
        EXPECT_EQ(step[1].channel, 10);
    }
    EXPECT_EQ(engine.m_nCurFrame.load(), 121);
    EXPECT_GE(parser.FrontReadSince(0), 70) << "the pre-roll was collected again";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(audio.Blocks().size(), blocks) << "the sound read by the step is discarded";
    EXPECT_EQ(endNotices.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Channels, PlayerPausedSeekTest,
                         ::testing::Values(PausedSeekCase{"dual", true, PlayerStatus::Standing},
                                           PausedSeekCase{"single", false, PlayerStatus::Standing}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RedrawCase {
    const char* name;
    bool dual;
    std::vector<int> redrawn;  // the fake decoder's channels of Redraw: 10 front, 11 rear
};

class PlayerRedrawTest : public PlayerTest, public ::testing::WithParamInterface<RedrawCase> {};

TEST_P(PlayerRedrawTest, RedrawAtPaneSizesPresentsThePicturesStandingOnlyWhileNoRunBringsThem)
{
    const auto& p = GetParam();
    RecordingShape shape;
    shape.frames = 300;
    shape.dual = p.dual;
    parser.SetScript(MakeRecording(shape));
    Start();
    engine.OpenFile(p.dual ? "REC_20140301_120000_D.avi" : "REC_20140301_120000_N.avi");
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3; }));
    const auto redrawsSince = [&](size_t from) {
        std::vector<int> channels;
        const auto calls = decoder.Calls();
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].channel >= 10)
                channels.push_back(calls[i].channel);
        return channels;
    };

    // Playing: the run's next pictures are made for the panes; nothing is drawn again.
    size_t from = decoder.CallCount();
    const size_t shownBefore = Shown(0).size();
    engine.RedrawAtPaneSizes();
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= shownBefore + 10; }));
    EXPECT_TRUE(redrawsSince(from).empty());

    // Paused: the playback thread presents the pictures standing again, once.
    engine.Pause();
    from = decoder.CallCount();
    engine.RedrawAtPaneSizes();
    ASSERT_TRUE(WaitUntil([&] { return redrawsSince(from).size() >= p.redrawn.size(); }));
    EXPECT_EQ(redrawsSince(from), p.redrawn);
    EXPECT_EQ(engine.GetRunState(), CKWOMediaPlayer::kIdle);
}

INSTANTIATE_TEST_SUITE_P(Channels, PlayerRedrawTest,
                         ::testing::Values(RedrawCase{"dual", true, {10, 11}}, RedrawCase{"single", false, {10}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, SeekBeyondTheEndIsClampedToTheLastFrame)
{
    RecordingShape shape = Frames(100);
    shape.dual = false;
    Play(shape, "REC_20140301_120000_N.avi");
    engine.Pause();
    engine.SeekTo(1000000);
    ASSERT_TRUE(WaitUntil([&] { return !parser.SeekCalls().empty(); }));
    EXPECT_FLOAT_EQ(parser.SeekCalls()[0], 99 / 100.0f);
}

TEST_F(PlayerTest, WithUnknownFrameCountSeeksDoNothing)
{
    parser.infoHasFps = false;  // nFps0 stays 0: length and frame count unknown
    Play(Frames(200));
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3; }));
    engine.SkipForward(1);
    engine.SeekTo(1500);
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 20; }));
    engine.Pause();
    engine.SeekTo(500);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(parser.SeekCalls().empty());
    EXPECT_EQ(engine.GetFrameCount(), 0);
}

// ---- pause: the sound handed on stands with the pictures

TEST_F(PlayerTest, PauseStopsTheSoundAfterThePicturesWithoutWaitingForTheRunAndPlayGoesOn)
{
    RecordingShape shape = Frames(400);
    shape.audioEvery = 1;
    Play(shape);
    ASSERT_TRUE(WaitUntil([&] { return audio.Blocks().size() >= 3; }));
    EXPECT_EQ(audio.Calls(), (std::vector<AudioCall>{{"Restart", 0}})) << "an open plays its sound";
    // The playback thread stops inside a read, holding its control lock.
    parser.Hold();
    ASSERT_TRUE(parser.WaitParked(5000));
    const bool paused = ReturnsSoon([&] { engine.Pause(); }, [&] { parser.Release(); });
    EXPECT_TRUE(paused) << "Pause waited for the playback thread";
    EXPECT_TRUE(audio.Paused());
    parser.Release();
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == 0; }));
    engine.Play();
    const size_t played = audio.Blocks().size();
    ASSERT_TRUE(WaitUntil([&] { return audio.Blocks().size() >= played + 5; })) << "the sound goes on";
    engine.Pause();
    // Pause after the run state went idle, Restart before it plays again.
    EXPECT_EQ(CallsSince(audio, 1),
              (std::vector<AudioCall>{{"Pause", 0}, {"Restart", 0}, {"Pause", 0}}));
}

// What the window does while paused, with a device that keeps the sound queue backed up (the
// picture before the pause waits for it to drain): the paused sound belongs to the old place
// and is discarded at an open, a seek or a stop; the output stays paused except at an open.
struct PausedCallCase {
    const char* name;
    std::function<void(CKWOMediaPlayer&)> call;
    std::vector<AudioCall> calls;  // the output's calls it makes
    bool staysPaused;
};

void PrintTo(const PausedCallCase& c, std::ostream* os) { *os << c.name; }

class PlayerPausedCallTest : public PlayerTest, public ::testing::WithParamInterface<PausedCallCase> {};

TEST_P(PlayerPausedCallTest, DiscardsThePausedSoundAndReturns)
{
    const PausedCallCase& c = GetParam();
    RecordingShape shape = Frames(400);
    shape.audioEvery = 1;
    audio.playDelayMs = 15;  // a picture every 10 ms, a packet after each
    Play(shape);
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 5; }));
    engine.Pause();
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == 0 && engine.GetStatus() == PlayerStatus::Playing; }));
    const size_t before = audio.Calls().size();
    const size_t playedBefore = audio.Blocks().size();
    EXPECT_TRUE(ReturnsSoon([&] { c.call(engine); }, [&] { audio.Restart(); }))
        << "the call waited for sound that a paused output does not take";
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() != CKWOMediaPlayer::kStepping; }));
    EXPECT_EQ(CallsSince(audio, before), c.calls);
    EXPECT_EQ(audio.Paused(), c.staysPaused);
    if (std::string(c.name) == "Seek") {
        // Play goes on from the new place with its own sound only.
        engine.Play();
        ASSERT_TRUE(WaitUntil([&] { return audio.Blocks().size() >= playedBefore + 3; }));
        engine.Pause();
        const auto blocks = audio.Blocks();
        for (size_t i = playedBefore; i < blocks.size(); ++i)
            EXPECT_GE(blocks[i], 120u) << "sound of the old place played after the seek";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PlayerPausedCallTest,
    ::testing::Values(
        PausedCallCase{"Seek", [](CKWOMediaPlayer& e) { e.SeekTo(1200); }, {{"Discard", 0}}, true},
        PausedCallCase{"Open", [](CKWOMediaPlayer& e) { e.OpenFile("REC_20140301_120001_D.avi"); },
                       {{"Discard", 0}, {"Restart", 0}}, false},
        PausedCallCase{"Stop", [](CKWOMediaPlayer& e) { e.StopPlay(); }, {{"Discard", 0}}, true},
        PausedCallCase{"Shutdown", [](CKWOMediaPlayer& e) { e.Shutdown(); }, {{"Discard", 0}}, true},
        PausedCallCase{"Play", [](CKWOMediaPlayer& e) { e.Play(); }, {{"Restart", 0}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- stop

TEST_F(PlayerTest, StopsSeekToZeroDoesNotRaiseTheEndNotice)
{
    Play(Frames(300));
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3; }));
    // The window's stop: the step that SeekTo(0) starts reads from the closed parser.
    engine.Pause();
    engine.StopPlay();
    engine.SeekTo(0);
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    engine.StopPlay();
    EXPECT_EQ(engine.GetStatus(), PlayerStatus::Stopped);
    EXPECT_EQ(endNotices.load(), 0);
    EXPECT_EQ(parser.SeekCalls().size(), 1u);
    EXPECT_EQ(engine.CaptureFrame(0, "/nonexistent/x.jpg"), false) << "no capture while stopped";
    EXPECT_EQ(decoder.captures, 0);
}

TEST_F(PlayerTest, StopDuringPlayLeavesStatusStopped)
{
    parser.SetScript(MakeRecording(Frames(300)));
    Start();
    for (int round = 0; round < 5; ++round) {
        engine.OpenFile("REC_20140301_120000_D.avi");
        ASSERT_TRUE(WaitUntil([&] { return engine.GetStatus() == PlayerStatus::Playing; }));
        engine.StopPlay();
        EXPECT_EQ(engine.GetStatus(), PlayerStatus::Stopped);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        EXPECT_EQ(engine.GetStatus(), PlayerStatus::Stopped) << "the playback thread must not overwrite stop";
    }
    EXPECT_EQ(endNotices.load(), 0);
}

// ---- shutdown and small operations

TEST_F(PlayerTest, ShutdownReturnsWhileTheFeederIsBlockedInPlay)
{
    RecordingShape shape = Frames(400);
    shape.audioEvery = 1;
    audio.playDelayMs = 400;  // a device that hardly frees blocks
    Play(shape);
    // After the pre-roll the first picture waits for 70 queued blocks to drain.
    ASSERT_TRUE(WaitUntil([&] { return parser.MaxFrontRead() >= 69; }));
    ASSERT_TRUE(WaitUntil([&] { return audio.InPlay() > 0; }));
    engine.Shutdown();
    EXPECT_EQ(parser.Calls("Stop"), 1);
}

TEST_F(PlayerTest, NewSoundFormatReopensTheOutput)
{
    parser.SetScript(MakeRecording(Frames(10)));
    parser.rate = 16000;
    Start();
    EXPECT_EQ(audio.Opens(), 1);
    engine.OpenFile("REC_20140301_120000_D.avi");
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(audio.Opens(), 2);
    engine.OpenFile("REC_20140301_120001_D.avi");
    ASSERT_TRUE(WaitEnd(2));
    EXPECT_EQ(audio.Opens(), 2) << "same format: no reopen";
    ASSERT_TRUE(WaitUntil([&] { return audio.Blocks().size() == 2; }));
}

// The window's moves of the picture while the run is held in a read (a card that stalls, the
// run keeping the engine's lock): each returns at once, and when the read returns the picture
// lands where the same moves made while nothing is held land: the seek, then the steps on,
// back, on, on.
TEST_F(PlayerTest, MovesOfThePictureWhileTheRunIsHeldInAReadReturnAtOnceAndLandWhenItReturns)
{
    RecordingShape shape;
    shape.frames = 400;
    Play(shape);
    const int steps[] = {1, -1, 1, 1};
    // Where the moves land when they may wait.
    ASSERT_TRUE(WaitUntil([&] { return engine.GetPictureFrame() > 10; }));
    engine.Pause();
    engine.SeekTo(1000);
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle; }));
    for (const int direction : steps) {
        ASSERT_TRUE(engine.StepFrame(direction));
        ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle; }));
    }
    const int landed = engine.GetPictureFrame();

    engine.SeekTo(0);
    ASSERT_TRUE(WaitUntil([&] { return engine.GetRunState() == CKWOMediaPlayer::kIdle; }));
    engine.Play();
    ASSERT_TRUE(WaitUntil([&] { return engine.GetPictureFrame() > 10; }));
    parser.Hold();
    ASSERT_TRUE(parser.WaitParked(5000));
    auto moves = std::async(std::launch::async, [&] {
        engine.Pause();
        EXPECT_TRUE(engine.SeekAsync(1000));
        EXPECT_EQ(engine.GetPlayTimeMs(), 1000) << "it reads as asked meanwhile";
        for (const int direction : steps)
            EXPECT_TRUE(engine.StepFrameAsync(direction)) << direction;
    });
    const bool answered = moves.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "a move waited for the run held in its read";
    EXPECT_TRUE(engine.IsPositionBusy());
    parser.Release();
    moves.wait();
    ASSERT_TRUE(WaitUntil([&] {
        return !engine.IsPositionBusy() && engine.GetRunState() == CKWOMediaPlayer::kIdle &&
               engine.GetStatus() == PlayerStatus::Standing;
    }));
    EXPECT_EQ(engine.GetPictureFrame(), landed);

    // Play after the steps goes on from the picture standing.
    engine.PlayAsync();
    ASSERT_TRUE(WaitUntil([&] { return engine.GetPictureFrame() > landed + 5; }));
    EXPECT_LT(engine.GetPictureFrame(), landed + 100);
}

// A Play handed to the control thread (after steps, the run held in a read) and a Pause
// clicked before the read returns: the pause has the last word, the picture stays.
TEST_F(PlayerTest, PauseAfterAPlayHandedOnWhileTheRunIsHeldInAReadKeepsThePictureStanding)
{
    RecordingShape shape;
    shape.frames = 400;
    Play(shape);
    ASSERT_TRUE(WaitUntil([&] { return engine.GetPictureFrame() > 10; }));
    parser.Hold();
    ASSERT_TRUE(parser.WaitParked(5000));
    engine.Pause();
    ASSERT_TRUE(engine.StepFrameAsync(1));
    ASSERT_TRUE(engine.IsPositionBusy()) << "the step waits for the run held in its read";
    engine.PlayAsync();
    engine.Pause();
    parser.Release();
    ASSERT_TRUE(WaitUntil([&] { return !engine.IsPositionBusy(); }));
    EXPECT_NE(engine.GetRunState(), CKWOMediaPlayer::kPlaying) << "the pause was lost";
    ASSERT_TRUE(WaitUntil([&] {
        return engine.GetRunState() == CKWOMediaPlayer::kIdle && engine.GetStatus() == PlayerStatus::Standing;
    }));
    const int standing = engine.GetPictureFrame();
    // The engine plays again only when asked; from the picture standing.
    engine.PlayAsync();
    ASSERT_TRUE(WaitUntil([&] { return engine.GetPictureFrame() > standing + 5; }));
    EXPECT_LT(engine.GetPictureFrame(), standing + 100);
}

TEST_F(PlayerTest, CaptureWhileStandingOnAPictureGoesToTheDecoder)
{
    Play(Frames(100));
    ASSERT_TRUE(WaitUntil([&] { return Shown(0).size() >= 3; }));
    EXPECT_TRUE(engine.CaptureFrame(0, "/tmp/unused.jpg"));
    EXPECT_EQ(decoder.captures, 1);
    engine.Pause();
}

struct ChannelCase {
    const char* path;
    int fpsRear;
    int channels;
};

class ChannelCountTest : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelCountTest, FollowsTheNameOrTheRearFrameRate)
{
    ScriptedParser parser;
    RecordingDecoder decoder;
    CKWOMediaPlayer engine;
    parser.fpsRear = GetParam().fpsRear;
    parser.failAtOnce = true;
    engine.m_pParser = &parser;
    engine.m_pDecoder = &decoder;
    engine.OpenFile(GetParam().path);  // "": a name-less open; the rear rate decides
    EXPECT_EQ(engine.GetChannelCount(), GetParam().channels) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Names, ChannelCountTest,
                         ::testing::Values(ChannelCase{"REC_20140301_120000_D.avi", 0, 2},
                                           ChannelCase{"/card/REC/EVT_20140301_120000_D.AVI", 0, 2},
                                           ChannelCase{"REC_20140301_120000_N.avi", 30, 1},
                                           ChannelCase{"REC_D_1.avi", 30, 1},
                                           ChannelCase{"D.avi", 0, 2},
                                           ChannelCase{".avi", 30, 1},
                                           ChannelCase{"", 0, 1},
                                           ChannelCase{"", 30, 2}));

// ---- presentation queue

TEST(CPresentQueue, KeepsOrderTypesAndLengthsAndRefusesEmptyPackets)
{
    CPresentQueue q;
    EXPECT_FALSE(q.Push("x", 0, 0));
    EXPECT_FALSE(q.Push("x", -3, 0));
    std::vector<uint8_t> out(4096);
    int len = 0, type = 0;
    EXPECT_FALSE(q.Pop(out.data(), &len, &type));
    // Many rounds so that the store moves its contents down several times.
    int next = 0;
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 7; ++i) {
            const int n = round * 7 + i;
            std::vector<uint8_t> p(1 + n % 1000, static_cast<uint8_t>(n));
            ASSERT_TRUE(q.Push(p.data(), static_cast<int>(p.size()), n % 3));
        }
        for (int i = 0; i < 5; ++i, ++next) {
            ASSERT_TRUE(q.Pop(out.data(), &len, &type));
            ASSERT_EQ(len, 1 + next % 1000);
            ASSERT_EQ(type, next % 3);
            ASSERT_EQ(out[static_cast<size_t>(len) - 1], static_cast<uint8_t>(next));
        }
    }
    EXPECT_EQ(q.PacketCount(), 200 * 2);
    q.Clear();
    EXPECT_EQ(q.PacketCount(), 0);
    EXPECT_FALSE(q.Pop(out.data(), &len, &type));
}

}  // namespace

// ---- the asynchronous open and stop (the window's way)

namespace {

// A parser whose Open waits while its gate is closed (a card read that stalls) and notes the
// names it opened.
class GatedOpenParser : public ScriptedParser {
public:
    int Open(const char* path, _tagMediaInfo* info) override
    {
        {
            std::unique_lock<std::mutex> lk(m_gateLock);
            m_opening.push_back(path ? path : "");
            m_gateChanged.notify_all();
            m_gateChanged.wait(lk, [&] { return !m_closed; });
        }
        return ScriptedParser::Open(path, info);
    }
    void CloseGate()
    {
        std::lock_guard<std::mutex> lk(m_gateLock);
        m_closed = true;
    }
    void OpenGate()
    {
        {
            std::lock_guard<std::mutex> lk(m_gateLock);
            m_closed = false;
        }
        m_gateChanged.notify_all();
    }
    std::vector<std::string> Opened()
    {
        std::lock_guard<std::mutex> lk(m_gateLock);
        return m_opening;
    }

private:
    std::mutex m_gateLock;  // guards the two below
    std::condition_variable m_gateChanged;
    bool m_closed = false;
    std::vector<std::string> m_opening;
};

struct AsyncNotices {
    std::mutex lock;  // guards all below
    std::vector<uint64_t> opened;
    std::vector<std::thread::id> openedOn;
    std::vector<int> endSerials;
    static void OnOpened(void* user, uint64_t serial)
    {
        auto* self = static_cast<AsyncNotices*>(user);
        std::lock_guard<std::mutex> g(self->lock);
        self->opened.push_back(serial);
        self->openedOn.push_back(std::this_thread::get_id());
    }
    static void OnStatus(void* user, int code, int argument, int)
    {
        auto* self = static_cast<AsyncNotices*>(user);
        std::lock_guard<std::mutex> g(self->lock);
        if (code == 1)
            self->endSerials.push_back(argument);
    }
    template <class F> auto With(F f)
    {
        std::lock_guard<std::mutex> g(lock);
        return f();
    }
};

}  // namespace

TEST(AsyncOpen, RunsOnTheControlThreadAndOnlyTheNewestWaitingRequestIsOpened)
{
    GatedOpenParser parser;
    RecordingDecoder decoder;
    VideoPane front{64, 36}, rear{32, 18};
    AsyncNotices notices;
    CKWOMediaPlayer engine;
    parser.SetScript(MakeRecording(Frames(30)));
    engine.m_pParser = &parser;
    engine.m_pDecoder = &decoder;
    engine.SetOpenedCallback(&AsyncNotices::OnOpened, &notices);
    engine.SetStatusCallback(&AsyncNotices::OnStatus, &notices);
    ASSERT_TRUE(engine.Startup(&front, &rear));

    parser.CloseGate();
    const uint64_t first = engine.OpenFileAsync("REC_A_D.avi");
    ASSERT_TRUE(WaitUntil([&] { return parser.Opened().size() == 1; }));
    // While the first open waits, two more come: the one between is replaced before it begins.
    const uint64_t second = engine.OpenFileAsync("REC_B_D.avi");
    const uint64_t third = engine.OpenFileAsync("REC_C_S.avi");
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(engine.RequestSerial(), third);
    EXPECT_TRUE(engine.IsControlBusy());
    EXPECT_TRUE(notices.With([&] { return notices.opened.empty(); }));
    parser.OpenGate();

    ASSERT_TRUE(WaitUntil([&] { return notices.With([&] { return !notices.endSerials.empty(); }); }));
    ASSERT_TRUE(WaitUntil([&] { return !engine.IsControlBusy(); }));
    EXPECT_EQ(parser.Opened(), (std::vector<std::string>{"REC_A_D.avi", "REC_C_S.avi"}));
    notices.With([&] {
        EXPECT_EQ(notices.opened, (std::vector<uint64_t>{first, third}));
        for (const auto& id : notices.openedOn)
            EXPECT_NE(id, std::this_thread::get_id()) << "the opened callback runs on the control thread";
        // The run that ended is the last open's: its notice carries that serial.
        EXPECT_EQ(notices.endSerials.back(), int(third));
        return 0;
    });
    EXPECT_EQ(engine.GetChannelCount(), 1) << "the channels of what was opened last";

    // A stop is seen at once; the parser's close follows on the control thread.
    parser.CloseGate();
    engine.OpenFileAsync("REC_A_D.avi");
    ASSERT_TRUE(WaitUntil([&] { return parser.Opened().size() == 3; }));
    engine.StopPlayAsync();
    EXPECT_EQ(engine.GetStatus(), PlayerStatus::Stopped);
    EXPECT_EQ(engine.GetRunState(), CKWOMediaPlayer::kIdle);
    parser.OpenGate();
    ASSERT_TRUE(WaitUntil([&] { return !engine.IsControlBusy(); }));
    EXPECT_EQ(engine.GetStatus(), PlayerStatus::Stopped) << "the stop came last";
    EXPECT_EQ(engine.GetRunState(), CKWOMediaPlayer::kIdle);
    engine.Shutdown();
}
