#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "media/CMediaSync.h"
#include "media/VAudio.h"
#include "output/CWaveBox.h"
#include "tests/support/WaitUntil.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

long MsSince(SteadyClock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
}

std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed = 0)
{
    std::vector<uint8_t> v(bytes);
    for (size_t i = 0; i < bytes; ++i)
        v[i] = static_cast<uint8_t>(i * 13 + seed);
    return v;
}

// A sound output that records what it is handed and takes playMs to take each block.
class RecordingAudio : public VAudio {
public:
    explicit RecordingAudio(int playMs = 0) : m_playMs(playMs) {}
    bool Open(int, int) override { return true; }
    int Close() override { return 1; }
    int Reopen() override { return 0; }
    void Play(const unsigned char* data, unsigned length) override
    {
        if (m_playMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_playMs));
        std::lock_guard<std::mutex> lk(m);
        blocks.emplace_back(data, data + length);
    }
    int CheckResult(int code) override { return code; }

    size_t Count()
    {
        std::lock_guard<std::mutex> lk(m);
        return blocks.size();
    }

    std::mutex m;  // guards blocks
    std::vector<std::vector<uint8_t>> blocks;

private:
    int m_playMs;
};

TEST(CMediaSync, PushKeepsAtMost3840Bytes)
{
    struct Case {
        int pushed, kept;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {3840, 3840}, {3841, 3840}, {5000, 3840}, {-5, 0}};
    CMediaSync sync;
    const auto data = Pattern(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pushed);
        EXPECT_TRUE(sync.Push(data.data(), c.pushed));
        std::vector<uint8_t> out(3840, 0xEE);
        int length = -1;
        ASSERT_TRUE(sync.Pop(out.data(), &length));
        EXPECT_EQ(length, c.kept);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.kept, data.begin()));
        EXPECT_FALSE(sync.Pop(out.data(), &length)) << "the queue is empty again";
    }
}

TEST(CMediaSync, PacketsComeOutInArrivalOrderAcrossGrowth)
{
    CMediaSync sync;
    std::vector<uint8_t> out(3840);
    int length = 0;
    int next = 0, popped = 0;
    // Wrap the ring first, then grow it while it wraps.
    for (int i = 0; i < 6; ++i, ++next)
        sync.Push(Pattern(256, static_cast<uint8_t>(next)).data(), 100 + next);
    for (int i = 0; i < 4; ++i, ++popped) {
        ASSERT_TRUE(sync.Pop(out.data(), &length));
        EXPECT_EQ(length, 100 + popped);
    }
    for (int i = 0; i < 30; ++i, ++next)
        sync.Push(Pattern(256, static_cast<uint8_t>(next)).data(), 100 + next);
    EXPECT_EQ(sync.QueuedPackets(), next - popped);
    while (sync.Pop(out.data(), &length)) {
        EXPECT_EQ(length, 100 + popped);
        EXPECT_EQ(out[0], static_cast<uint8_t>(popped)) << "packet " << popped;
        ++popped;
    }
    EXPECT_EQ(popped, next);
}

TEST(CMediaSync, ClearRemovesEveryPacket)
{
    CMediaSync sync;
    const auto data = Pattern(3840);
    for (int i = 0; i < 5; ++i)
        sync.Push(data.data(), 3840);
    sync.Clear();
    EXPECT_EQ(sync.QueuedPackets(), 0);
    int length = 0;
    std::vector<uint8_t> out(3840);
    EXPECT_FALSE(sync.Pop(out.data(), &length));
    sync.Push(data.data(), 10);
    EXPECT_TRUE(sync.Pop(out.data(), &length));
    EXPECT_EQ(length, 10);
}

TEST(CMediaSync, FeederHandsALongPacketOnAs3840Bytes)
{
    RecordingAudio audio;
    CMediaSync sync;
    sync.SetAudio(&audio);
    ASSERT_TRUE(sync.Start());
    const auto data = Pattern(5000);
    sync.Push(data.data(), 5000);
    ASSERT_TRUE(WaitUntil([&] { return audio.Count() == 1; }));
    sync.Stop();
    ASSERT_EQ(audio.blocks[0].size(), 3840u);
    EXPECT_TRUE(std::equal(audio.blocks[0].begin(), audio.blocks[0].end(), data.begin()));
}

TEST(CMediaSync, WithoutAudioTheFeederStillEmptiesTheQueue)
{
    CMediaSync sync;
    ASSERT_TRUE(sync.Start());
    const auto data = Pattern(3840);
    for (int i = 0; i < 10; ++i)
        sync.Push(data.data(), 3840);
    sync.WaitDrain();
    EXPECT_LE(sync.QueuedPackets(), 1);
    EXPECT_TRUE(WaitUntil([&] { return sync.QueuedPackets() == 0; }));
}

TEST(CMediaSync, WaitDrainReturnsOnceAtMostOnePacketWaits)
{
    RecordingAudio audio(50);  // the device takes a block every 50 ms
    CMediaSync sync;
    sync.SetAudio(&audio);
    ASSERT_TRUE(sync.Start());
    const auto data = Pattern(100);
    for (int i = 0; i < 4; ++i)
        sync.Push(data.data(), 100);
    const auto start = SteadyClock::now();
    sync.WaitDrain();
    EXPECT_LE(sync.QueuedPackets(), 1);
    // Packets 1 and 2 were handed on (50 ms each) before packet 3 left the queue.
    EXPECT_GE(MsSince(start), 90);
    sync.Stop();
}

TEST(CMediaSync, WaitDrainDoesNotWaitForAStoppedFeeder)
{
    CMediaSync sync;
    const auto data = Pattern(100);
    for (int i = 0; i < 3; ++i)
        sync.Push(data.data(), 100);
    sync.WaitDrain();  // would never return if it waited for a feeder that does not run
    EXPECT_EQ(sync.QueuedPackets(), 3);
}

TEST(CMediaSync, SoundPacesThePushesThroughTheDevice)
{
    CWaveBox box;
    ASSERT_TRUE(box.Open(16, 8000));
    CMediaSync sync;
    sync.SetAudio(&box);
    ASSERT_TRUE(sync.Start());
    const auto data = Pattern(1600);  // 100 ms each
    const int packets = 8;
    const auto start = SteadyClock::now();
    for (int i = 0; i < packets; ++i) {
        sync.Push(data.data(), 1600);
        sync.WaitDrain();
        EXPECT_LE(sync.QueuedPackets(), 1);
    }
    // At most one packet waits, one is in the feeder's hand and two are on the device.
    EXPECT_GE(MsSince(start), (packets - 4) * 100 - 20);
    ASSERT_TRUE(WaitUntil([&] { return sync.QueuedPackets() == 0 && box.FreeBuffers() == 2; }));
    sync.Stop();
    EXPECT_EQ(box.PlayedBytes(), packets * 1600u);
    box.Close();
}

TEST(CMediaSync, WaitDrainDoesNotWaitWhileTheOutputIsPaused)
{
    CWaveBox box;
    ASSERT_TRUE(box.Open(16, 8000));
    box.Pause();
    CMediaSync sync;
    sync.SetAudio(&box);
    ASSERT_TRUE(sync.Start());
    const auto data = Pattern(1600);
    for (int i = 0; i < 5; ++i)
        sync.Push(data.data(), 1600);
    // The paused device takes two blocks; the feeder then waits in Play with the third.
    ASSERT_TRUE(WaitUntil([&] { return sync.QueuedPackets() == 2; }));
    auto waiting = std::async(std::launch::async, [&] { sync.WaitDrain(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sync.SetOutputPaused(true);  // also wakes a WaitDrain that is already waiting
    const bool returned = waiting.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned)
        box.Restart();  // lets the waiting call end
    waiting.wait();
    EXPECT_TRUE(returned) << "WaitDrain waited for a paused output";
    EXPECT_TRUE(sync.IsOutputPaused());
    EXPECT_EQ(sync.QueuedPackets(), 2) << "nothing drained while paused";
    sync.WaitDrain();  // returns at once while paused
    sync.SetOutputPaused(false);
    box.Restart();
    ASSERT_TRUE(WaitUntil([&] { return sync.QueuedPackets() == 0 && box.FreeBuffers() == 2; }));
    sync.Stop();
    EXPECT_EQ(box.PlayedBytes(), 5u * 1600u);
    box.Close();
}

TEST(CMediaSync, HeldOutputTakesNothingUntilReleased)
{
    RecordingAudio audio;
    CMediaSync sync;
    sync.SetAudio(&audio);
    ASSERT_TRUE(sync.Start());
    sync.Hold();
    EXPECT_TRUE(sync.IsHeld());
    for (uint8_t i = 0; i < 3; ++i) {
        const auto data = Pattern(100, i);
        sync.Push(data.data(), 100);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the feeder polls every 1 ms
    EXPECT_EQ(audio.Count(), 0u);
    EXPECT_EQ(sync.QueuedPackets(), 3);
    uint8_t buffer[CMediaSync::kPacketBytes];
    int length = 0;
    EXPECT_FALSE(sync.Pop(buffer, &length));
    sync.WaitDrain();  // nothing drains while held: returns at once
    EXPECT_EQ(sync.QueuedPackets(), 3);

    sync.Release();
    EXPECT_FALSE(sync.IsHeld());
    ASSERT_TRUE(WaitUntil([&] { return audio.Count() == 3; }));
    sync.Stop();
    for (uint8_t i = 0; i < 3; ++i)
        EXPECT_EQ(audio.blocks[i], Pattern(100, i)) << "block " << int(i);
}

// An output whose Play either waits for a discard and is dropped by it (a full device), or
// reads the discard count only after one discard came and then queues its block (a Play that
// entered just after it). Events: 'Q' a block queued, 'D' a discard.
class DiscardingAudio : public VAudio {
public:
    explicit DiscardingAudio(bool droppedByTheDiscard) : m_dropped(droppedByTheDiscard) {}
    bool Open(int, int) override { return true; }
    int Close() override { return 1; }
    int Reopen() override { return 0; }
    int CheckResult(int code) override { return code; }
    void Play(const unsigned char*, unsigned) override
    {
        std::unique_lock<std::mutex> lk(m);
        entered = true;
        cond.notify_all();
        cond.wait(lk, [&] { return discards > 0; });
        if (!m_dropped)
            events += 'Q';
    }
    void Discard() override
    {
        std::lock_guard<std::mutex> lk(m);
        ++discards;
        events += 'D';
        cond.notify_all();
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lk(m);
        return cond.wait_for(lk, std::chrono::seconds(5), [&] { return entered; });
    }
    std::string Events()
    {
        std::lock_guard<std::mutex> lk(m);
        return events;
    }

private:
    const bool m_dropped;
    std::mutex m;  // guards the members below
    std::condition_variable cond;
    bool entered = false;
    int discards = 0;
    std::string events;
};

// A seek's discard of the sound handed on: the output's blocks, and the packet in the feeder's
// hand whether its Play was dropped by the discard or queued its block just after it.
TEST(CMediaSync, DiscardOutputDropsThePacketInTheFeedersHand)
{
    struct Case {
        const char* name;
        bool inHand;
        bool droppedByTheDiscard;
        const char* events;
    };
    for (const Case& c : {Case{"feeder idle", false, true, "D"},
                          Case{"Play waiting on a full output", true, true, "DD"},
                          Case{"Play queuing just after the discard", true, false, "DQD"}}) {
        SCOPED_TRACE(c.name);
        DiscardingAudio audio(c.droppedByTheDiscard);
        CMediaSync sync;
        sync.SetAudio(&audio);
        ASSERT_TRUE(sync.Start());
        if (c.inHand) {
            const auto data = Pattern(100);
            sync.Push(data.data(), 100);
            ASSERT_TRUE(audio.WaitEntered());
        }
        sync.Hold();
        sync.DiscardOutput();
        EXPECT_EQ(audio.Events(), c.events) << "the last thing the output saw is a discard";
        sync.Stop();
    }
}

TEST(CMediaSyncPace, TheSoundBrakesWaitIsNotCountedAsWork)
{
    RecordingAudio audio(60);  // a block every 60 ms
    CMediaSync sync;
    sync.SetAudio(&audio);
    ASSERT_TRUE(sync.Start());
    sync.PaceFrame(30);
    const auto data = Pattern(100);
    for (int i = 0; i < 4; ++i)
        sync.Push(data.data(), 100);
    const auto start = SteadyClock::now();
    sync.WaitDrain();
    const long waited = MsSince(start);
    sync.PaceFrame(30);
    sync.Stop();
    ASSERT_GE(waited, 100);
    // Counted with the wait, the interval would be the longest (60) and no frame would sleep.
    EXPECT_LT(sync.LastPace().elapsed, 30) << "waited " << waited << " ms";
}

struct RunStartCase {
    const char* name;
    bool hold;     // a run started before the frame
    bool paced;    // a frame was paced before
    int fps;
    int elapsed;   // as PaceFrame counts it
};

class CMediaSyncRunStartTest : public ::testing::TestWithParam<RunStartCase> {};

TEST_P(CMediaSyncRunStartTest, FirstFrameOfARunCountsOneFrameTime)
{
    const RunStartCase& c = GetParam();
    CMediaSync sync;
    if (c.paced) {
        sync.PaceFrame(c.fps);
        std::this_thread::sleep_for(std::chrono::milliseconds(80));  // longer than the longest
    }
    if (c.hold)
        sync.Hold();
    sync.PaceFrame(c.fps);
    EXPECT_EQ(sync.LastPace().elapsed, c.elapsed);
    if (c.hold) {
        // Only the first frame of the run.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        sync.PaceFrame(c.fps);
        EXPECT_EQ(sync.LastPace().elapsed, 60);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CMediaSyncRunStartTest,
    ::testing::Values(RunStartCase{"FirstEverFrame", false, false, 30, 60},
                      RunStartCase{"AfterALongGap", false, true, 30, 60},
                      RunStartCase{"RunAtStart", true, false, 30, 33},
                      RunStartCase{"RunAfterAGap", true, true, 30, 33},
                      RunStartCase{"RunAt25", true, true, 25, 40},
                      RunStartCase{"RunAtRateZero", true, false, 0, 33}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CMediaSyncPace, FrameTimeLessMeanLessTwo)
{
    struct Case {
        const char* what;
        std::vector<int32_t> intervals;  // fed in order; the last one is checked
        int fps;
        int elapsed, mean, wait;
    };
    const Case cases[] = {
        {"steady 5 ms at 30 fps", {5, 5, 5, 5}, 30, 5, 5, 26},
        {"70 ms counts as 60", {70}, 30, 60, 60, -29},
        {"a wrapped tick counts as 0", {-5}, 30, 0, 0, 31},
        {"fps 0 counts as 30", {10}, 0, 10, 10, 21},
        {"25 fps", {10, 20}, 25, 20, 15, 23},
        {"integer mean", {1, 2}, 30, 2, 1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMediaSync sync;
        CMediaSync::PaceStep step{};
        for (int32_t e : c.intervals)
            step = sync.NextPace(e, c.fps);
        EXPECT_EQ(step.elapsed, c.elapsed);
        EXPECT_EQ(step.mean, c.mean);
        EXPECT_EQ(step.wait, c.wait);
    }
}

TEST(CMediaSyncPace, MeanKeepsTheLast24Intervals)
{
    CMediaSync sync;
    sync.NextPace(60, 30);  // the oldest, forgotten below
    CMediaSync::PaceStep step{};
    for (int i = 0; i < 23; ++i)
        step = sync.NextPace(10, 30);
    EXPECT_EQ(step.mean, (60 + 23 * 10) / 24);
    step = sync.NextPace(10, 30);
    EXPECT_EQ(step.mean, 10) << "the 25th interval pushes the first out";
    step = sync.NextPace(58, 30);
    EXPECT_EQ(step.mean, 10 + (58 - 10) / 24) << "one slow frame shifts the mean by its excess / 24";
    EXPECT_EQ(step.wait, 33 - 12 - 2);
}

TEST(CMediaSyncPace, PaceFrameSleepsTheRestOfTheFrame)
{
    CMediaSync sync;
    // The first frame counts as 60 ms of work; after 24 frames that is forgotten and frames
    // with no work sleep 33 - 0 - 2 = 31 ms.
    for (int i = 0; i < 25; ++i)
        sync.PaceFrame(30);
    const auto start = SteadyClock::now();
    sync.PaceFrame(30);
    sync.PaceFrame(30);
    EXPECT_GE(MsSince(start), 2 * 29);
}

}  // namespace

namespace {

// PaceFrame(1) after its first frame: 1000 - 60 - 2 ms to sleep, unless the output is paused
// or the engine's stop cuts the sleep.
struct PausedPaceCase {
    const char* name;
    bool pausedBefore;  // paused (or cut) before the call, or while it sleeps
    bool cut;           // SetPaceCut, the stop's, instead of the output's pause
};

void PrintTo(const PausedPaceCase& c, std::ostream* os) { *os << c.name; }

class CMediaSyncPausedPaceTest : public ::testing::TestWithParam<PausedPaceCase> {};

TEST_P(CMediaSyncPausedPaceTest, APauseOrAStopEndsTheFrameTimeSleep)
{
    const PausedPaceCase& c = GetParam();
    CMediaSync sync;
    auto end = [&] { c.cut ? sync.SetPaceCut(true) : sync.SetOutputPaused(true); };
    if (c.pausedBefore)
        end();
    const auto start = SteadyClock::now();
    auto pacing = std::async(std::launch::async, [&] { sync.PaceFrame(1); });
    if (!c.pausedBefore) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        end();  // wakes a sleep already under way
    }
    pacing.wait();
    EXPECT_EQ(sync.LastPace().wait, 1000 - 60 - 2) << "the sleep asked for";
    EXPECT_LT(MsSince(start), 500) << "the paused run waited out its frame time";
}

INSTANTIATE_TEST_SUITE_P(Cases, CMediaSyncPausedPaceTest,
                         ::testing::Values(PausedPaceCase{"PausedBefore", true, false},
                                           PausedPaceCase{"PausedWhileSleeping", false, false},
                                           PausedPaceCase{"CutBefore", true, true},
                                           PausedPaceCase{"CutWhileSleeping", false, true}),
                         [](const ::testing::TestParamInfo<PausedPaceCase>& info) { return info.param.name; });

}  // namespace
