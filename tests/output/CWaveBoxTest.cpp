/*
 * Drives a CWaveBox against the wave output device and checks its block count, header flags, byte
 * counter and enabled state, then checks how volume values reach the device. Play puts sound into
 * two blocks in turn and waits while both are queued; the device hands them back in real time, so
 * many checks depend on how long a block lasts at the opened format. Play queues sound only after
 * a successful Open, and a failed Open, a Close or a fatal result code switches the output off
 * until the next Open. A Play of zero bytes is a drain that cleans up finished headers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "media/CKWOMediaPlayer.h"
#include "output/CWaveBox.h"
#include "tests/support/WaitUntil.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

long MsSince(SteadyClock::time_point start)
{
    // The cast drops the fraction, so 9.9 ms reads as 9. The steady clock is not affected by
    // changes to the system time.
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
}

std::vector<unsigned char> Pattern(size_t bytes)
{
    std::vector<unsigned char> v(bytes);
    // Gives 3, 10, 17 and so on, wrapping at 256: index 37 is 262, stored as 6. The tests check
    // how many bytes were played, not their values.
    for (size_t i = 0; i < bytes; ++i)
        v[i] = static_cast<unsigned char>(i * 7 + 3);
    return v;
}

class CWaveBoxTest : public ::testing::Test {
protected:
    bool BothFree()
    {
        // Blocks come back on the device's own time, so the count has to be polled. Two is the
        // full set, meaning that nothing is queued any more.
        return WaitUntil([&] { return box.FreeBuffers() == 2; });
    }
    CWaveBox box;
};

TEST_F(CWaveBoxTest, OpenWritesTheMonoFormat)
{
    struct Case {
        int bits, rate;
        WORD align;
        DWORD bytesPerSecond;
    };
    // With one channel the alignment is bits / 8, and the byte rate is the sample rate times that:
    // 11025 * 2 = 22050.
    const Case cases[] = {{16, 8000, 2, 16000}, {8, 11025, 1, 11025}, {16, 11025, 2, 22050}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bit " << c.rate << " Hz");
        ASSERT_TRUE(box.Open(c.bits, c.rate));
        EXPECT_TRUE(box.IsEnabled());
        const WAVEFORMATEX f = box.Format();
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.nChannels, 1);
        EXPECT_EQ(f.nSamplesPerSec, static_cast<DWORD>(c.rate));
        EXPECT_EQ(f.wBitsPerSample, c.bits);
        EXPECT_EQ(f.nBlockAlign, c.align);
        EXPECT_EQ(f.nAvgBytesPerSec, c.bytesPerSecond);
        EXPECT_EQ(f.cbSize, 0);
        EXPECT_EQ(box.Close(), 1);
    }
}

TEST_F(CWaveBoxTest, AFailedOpenSwitchesTheOutputOff)
{
    EXPECT_FALSE(box.Open(12, 8000)) << "the device refuses 12-bit samples";
    EXPECT_FALSE(box.IsEnabled());
    const auto data = Pattern(3840);
    box.Play(data.data(), 3840);
    EXPECT_EQ(box.FreeBuffers(), 2) << "packets are dropped while the output is off";
    EXPECT_EQ(box.NextBuffer(), 0);
    // Close returns -1 when no device is open and 1 when it closed one. The failed Open left
    // nothing to close.
    EXPECT_EQ(box.Close(), -1);
    EXPECT_TRUE(box.Open(16, 8000)) << "a good format switches it on again";
    EXPECT_TRUE(box.IsEnabled());
}

TEST_F(CWaveBoxTest, PlayQueuesAtMost3840Bytes)
{
    ASSERT_TRUE(box.Open(16, 8000));
    const auto data = Pattern(5000);
    box.Play(data.data(), 5000);
    EXPECT_EQ(box.HeaderLength(0), 3840u);
    // Read straight after Play: 3840 bytes last 240 ms at this format, so the block is still
    // queued.
    EXPECT_EQ(box.FreeBuffers(), 1);
    EXPECT_EQ(box.NextBuffer(), 1);
    ASSERT_TRUE(BothFree());
    EXPECT_EQ(box.PlayedBytes(), 3840u) << "only the first 3840 bytes are played";
    EXPECT_EQ(box.HeaderFlags(0) & WHDR_PREPARED, WHDR_PREPARED)
        << "a finished header stays prepared until it is reused";
}

TEST_F(CWaveBoxTest, BlocksAlternateAndPlayBackToBack)
{
    ASSERT_TRUE(box.Open(16, 8000));
    const auto data = Pattern(1600);  // 100 ms each
    for (int i = 0; i < 6; ++i) {
        box.Play(data.data(), 1600);
        // The index moves on with every queued block: 1 after the first, 0 after the second. From
        // the third Play on, the call may have to wait for the block it is about to reuse.
        EXPECT_EQ(box.NextBuffer(), (i + 1) % 2);
    }
    ASSERT_TRUE(BothFree());
    EXPECT_EQ(box.PlayedBytes(), 6u * 1600u);
    EXPECT_TRUE(box.IsEnabled());
}

TEST_F(CWaveBoxTest, ThirdPlayWaitsUntilABlockIsFree)
{
    ASSERT_TRUE(box.Open(16, 8000));
    const auto data = Pattern(3840);  // 240 ms each
    const auto start = SteadyClock::now();
    box.Play(data.data(), 3840);
    box.Play(data.data(), 3840);
    EXPECT_EQ(box.FreeBuffers(), 0);
    box.Play(data.data(), 3840);
    // The third Play needs the first block back, which takes 3840 / 16000 s = 240 ms. The bound
    // sits 10 ms lower to allow for timer granularity.
    EXPECT_GE(MsSince(start), 230) << "the third block was queued before the first finished";
    EXPECT_TRUE(box.IsEnabled());
    // The third block went into buffer 0 once that was free, so buffer 1 is next.
    EXPECT_EQ(box.NextBuffer(), 1);
    EXPECT_GE(box.PlayedBytes(), 3840u);
}

TEST_F(CWaveBoxTest, GivesTheOutputUpWhenTheDeviceKeepsBothBlocks)
{
    ASSERT_TRUE(box.Open(8, 100));  // a 3840-byte block lasts 38.4 s
    const auto data = Pattern(3840);
    box.Play(data.data(), 3840);
    box.Play(data.data(), 3840);
    // Taken after the first two calls, so that just the third one's waiting is measured.
    const auto start = SteadyClock::now();
    const uint64_t waits = box.FullWaits();
    box.Play(data.data(), 3840);
    EXPECT_GE(MsSince(start), 3000) << "301 waits of 10 ms";
    EXPECT_EQ(box.FullWaits() - waits, 301u);
    EXPECT_FALSE(box.IsEnabled());
    // Two queued blocks brought the index back to 0, and a Play that gives up must not move it.
    EXPECT_EQ(box.NextBuffer(), 0) << "the third block was never queued";
    const auto before = SteadyClock::now();
    box.Play(data.data(), 3840);
    EXPECT_EQ(box.NextBuffer(), 0);
    EXPECT_LT(MsSince(before), 5000) << "a switched-off output returns at once";
    EXPECT_EQ(box.Close(), 1) << "close stops the blocks still playing";
}

TEST_F(CWaveBoxTest, AfterClosePlayLeavesTheDeviceAlone)
{
    ASSERT_TRUE(box.Open(16, 8000));
    EXPECT_EQ(box.Close(), 1);
    EXPECT_FALSE(box.IsEnabled());
    const auto data = Pattern(3840);
    box.Play(data.data(), 3840);
    EXPECT_EQ(box.FreeBuffers(), 2);
    EXPECT_EQ(box.NextBuffer(), 0);
    // Play must turn back before it prepares a header, so not even the prepared flag is set.
    EXPECT_EQ(box.HeaderFlags(0), 0u);
    EXPECT_EQ(box.PlayedBytes(), 0u);
    EXPECT_EQ(box.Close(), -1) << "nothing is open";
}

TEST_F(CWaveBoxTest, CloseWithBlocksPlayingStopsThemAndReopenStartsClean)
{
    ASSERT_TRUE(box.Open(8, 1000));  // 3.84 s a block
    const auto data = Pattern(3840);
    box.Play(data.data(), 3840);
    box.Play(data.data(), 3840);
    ASSERT_EQ(box.FreeBuffers(), 0);
    EXPECT_EQ(box.Close(), 1);
    EXPECT_EQ(box.FreeBuffers(), 2);
    EXPECT_EQ(box.NextBuffer(), 0);
    // Close has to take the blocks back from the device and unprepare both headers; one left
    // prepared would still be tied to the closed device.
    EXPECT_EQ(box.HeaderFlags(0) & (WHDR_PREPARED | WHDR_INQUEUE), 0u);
    EXPECT_EQ(box.HeaderFlags(1) & (WHDR_PREPARED | WHDR_INQUEUE), 0u);

    ASSERT_TRUE(box.Open(8, 11025));
    EXPECT_EQ(box.PlayedBytes(), 0u) << "a new open counts from zero";
    box.Play(data.data(), 1000);
    EXPECT_EQ(box.NextBuffer(), 1);
    ASSERT_TRUE(BothFree());
    EXPECT_EQ(box.PlayedBytes(), 1000u);
}

TEST_F(CWaveBoxTest, OpenWhileOpenReplacesTheDevice)
{
    ASSERT_TRUE(box.Open(16, 8000));
    const auto data = Pattern(3840);
    box.Play(data.data(), 3840);
    ASSERT_TRUE(box.Open(16, 8000));
    // The block queued on the first device is gone and the index starts at 0 again, without a
    // Close in between.
    EXPECT_EQ(box.FreeBuffers(), 2);
    EXPECT_EQ(box.NextBuffer(), 0);
    EXPECT_EQ(box.Reopen(), static_cast<int>(MMSYSERR_NOERROR));
    EXPECT_TRUE(box.IsEnabled());
    box.Play(data.data(), 160);
    ASSERT_TRUE(BothFree());
    // Just the 160 bytes played after Reopen count; the 3840 handed to the first device do not
    // appear.
    EXPECT_EQ(box.PlayedBytes(), 160u);
}

TEST_F(CWaveBoxTest, DrainReleasesPreparedHeadersOnceBothAreFree)
{
    struct Case {
        int blocks;  // played before the drain
    };
    // The cases differ in which header is next. After one block it is header 1, which was never
    // prepared in this round; after two it is header 0, and both are prepared.
    for (const Case c : {Case{1}, Case{2}}) {
        SCOPED_TRACE(testing::Message() << c.blocks << " block(s) played");
        ASSERT_TRUE(box.Open(16, 8000));
        const auto data = Pattern(160);  // 10 ms
        for (int i = 0; i < c.blocks; ++i)
            box.Play(data.data(), 160);
        ASSERT_TRUE(BothFree());
        box.Play(data.data(), 0);
        // The next header goes in the step, the first still prepared in the drain.
        EXPECT_EQ(box.HeaderFlags(0) & WHDR_PREPARED, 0u);
        EXPECT_EQ(box.HeaderFlags(1) & WHDR_PREPARED, 0u);
        // One block leaves the index at 1 and two bring it back to 0; the drain must leave it
        // there.
        EXPECT_EQ(box.NextBuffer(), c.blocks % 2) << "a drain fills no block";
        const auto start = SteadyClock::now();
        box.Play(data.data(), 0);
        EXPECT_GE(MsSince(start), 9) << "with nothing prepared a drain only sleeps";
        EXPECT_TRUE(box.IsEnabled());
        EXPECT_EQ(box.Close(), 1);
    }
}

TEST_F(CWaveBoxTest, DrainWhileABlockPlaysOnlySleeps)
{
    ASSERT_TRUE(box.Open(8, 1000));  // 3.84 s a block
    const auto data = Pattern(3840);
    box.Play(data.data(), 3840);
    box.Play(data.data(), 0);
    // A header that is still queued cannot be unprepared, as waveOut answers WAVERR_STILLPLAYING,
    // so the drain has to leave both flags set.
    EXPECT_EQ(box.HeaderFlags(0) & (WHDR_PREPARED | WHDR_INQUEUE), WHDR_PREPARED | WHDR_INQUEUE);
    EXPECT_EQ(box.FreeBuffers(), 1);
}

// A Play on its own thread, like the media clock's feeder.
struct PlayThread {
    std::atomic<bool> entered{false}, returned{false};
    std::thread thread;
    PlayThread(CWaveBox& box, const std::vector<unsigned char>& data)
    {
        // Read before the thread starts; otherwise its first wait could already be included and
        // the check below would miss it.
        const uint64_t waits = box.FullWaits();
        // The thread uses box, data and this object by reference. The join in the destructor is
        // what keeps them alive for as long as it runs.
        thread = std::thread([this, &box, &data] {
            entered = true;
            box.Play(data.data(), static_cast<unsigned>(data.size()));
            returned = true;
        });
        // Until Play has waited once for a free block, so it is inside its wait.
        WaitUntil([&] { return box.FullWaits() > waits; });
    }
    // Blocks until Play returns. While the device is paused, the test has to call Restart or
    // Discard before the scope ends, or the join would not finish.
    ~PlayThread() { thread.join(); }
};

TEST_F(CWaveBoxTest, PausedDeviceKeepsItsBlocksAndPlayWaitsWithoutGivingUp)
{
    ASSERT_TRUE(box.Open(16, 8000));
    const auto data = Pattern(3840);  // 240 ms each
    box.Pause();
    EXPECT_TRUE(box.IsPaused());
    box.Play(data.data(), 3840);
    box.Play(data.data(), 3840);
    EXPECT_EQ(box.FreeBuffers(), 0) << "a paused device still takes its two blocks";
    {
        PlayThread third(box, data);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The count is read after 100 ms, when the third Play has settled into its wait. 3300 ms
        // is longer than the 301 * 10 ms after which a Play on a running device gives up.
        const uint64_t waitsBefore = box.FullWaits();
        std::this_thread::sleep_for(std::chrono::milliseconds(3300));  // more than 301 waits
        EXPECT_FALSE(third.returned.load()) << "no block came free while paused";
        EXPECT_LE(box.FullWaits() - waitsBefore, 2u)
            << "a Play on a paused device sleeps until something changes, it does not poll";
        EXPECT_TRUE(box.IsEnabled()) << "waits while paused do not give the output up";
        EXPECT_EQ(box.PlayedBytes(), 0u);
        box.Restart();
    }
    EXPECT_FALSE(box.IsPaused());
    EXPECT_TRUE(box.IsEnabled());
    ASSERT_TRUE(BothFree());
    // The two queued blocks and the one that was waiting, 11520 bytes in all: a pause delays sound
    // but loses none.
    EXPECT_EQ(box.PlayedBytes(), 3u * 3840u) << "everything handed on plays after the restart";
}

TEST_F(CWaveBoxTest, DiscardDropsTheBlocksAndTheOneBeingHandedOver)
{
    ASSERT_TRUE(box.Open(16, 8000));
    const auto data = Pattern(3840);
    box.Pause();
    box.Play(data.data(), 3840);
    box.Play(data.data(), 3840);
    {
        PlayThread third(box, data);
        // Has to do two things: take both blocks back from the paused device, and wake the waiting
        // Play so that it returns without using one of the freed blocks.
        box.Discard();
        ASSERT_TRUE(WaitUntil([&] { return third.returned.load(); })) << "the waiting Play returns";
    }
    EXPECT_EQ(box.FreeBuffers(), 2) << "both blocks came back and the third was not queued";
    EXPECT_EQ(box.PlayedBytes(), 0u);
    EXPECT_TRUE(box.IsPaused()) << "a discard leaves the pause";
    EXPECT_TRUE(box.IsEnabled());
    box.Play(data.data(), 160);  // after the discard Play queues again
    EXPECT_EQ(box.FreeBuffers(), 1);
    box.Restart();
    ASSERT_TRUE(BothFree());
    EXPECT_EQ(box.PlayedBytes(), 160u) << "none of the discarded sound played";
}

TEST_F(CWaveBoxTest, OpenAfterAPausePlaysAndDiscardWhilePlayingGoesOn)
{
    ASSERT_TRUE(box.Open(16, 8000));
    box.Pause();
    // No Restart and no Close come before this, so Open itself has to clear the pause.
    ASSERT_TRUE(box.Open(16, 8000));
    EXPECT_FALSE(box.IsPaused()) << "a new device plays";
    const auto data = Pattern(1600);
    box.Play(data.data(), 1600);
    box.Discard();
    EXPECT_EQ(box.FreeBuffers(), 2);
    box.Play(data.data(), 1600);
    ASSERT_TRUE(BothFree());
    // Only the second block is counted. The first was discarded while it played, and the discard
    // did not stop the next Play from queuing.
    EXPECT_EQ(box.PlayedBytes(), 1600u);
    box.Pause();
    EXPECT_EQ(box.Close(), 1);
    EXPECT_FALSE(box.IsPaused());
}

TEST_F(CWaveBoxTest, CheckResultSwitchesOffOnFatalCodes)
{
    struct Case {
        MMRESULT code;
        bool stillEnabled;
    };
    const Case cases[] = {
        {MMSYSERR_NOERROR, true},     {MMSYSERR_ERROR, true},    {MMSYSERR_INVALHANDLE, false},
        {MMSYSERR_NODRIVER, false},   {MMSYSERR_NOMEM, false},   {MMSYSERR_INVALPARAM, true},
        {WAVERR_STILLPLAYING, true},  {WAVERR_UNPREPARED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Opened anew for every code, since a fatal one has switched the output off.
        ASSERT_TRUE(box.Open(16, 8000));
        // The code is passed back unchanged whether or not it switches the output off.
        EXPECT_EQ(box.CheckResult(static_cast<int>(c.code)), static_cast<int>(c.code));
        EXPECT_EQ(box.IsEnabled(), c.stillEnabled);
    }
}

TEST(WaveVolume, SliderValuesMapToBothChannels)
{
    struct Case {
        int volume;
        bool mute;
        unsigned value;
    };
    // Each 16-bit half is volume * 65535 / 100, rounded down, with the same value for left and
    // right: 1 gives 655 = 0x028F and 99 gives 64879 = 0xFD6F. Mute and negative volumes give 0.
    const Case cases[] = {
        {0, false, 0u},           {1, false, 0x028F028Fu},  {50, false, 0x7FFF7FFFu},
        {99, false, 0xFD6FFD6Fu}, {100, false, 0xFFFFFFFFu}, {50, true, 0u},
        {-3, false, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveVolumeValue(c.volume, c.mute), c.value) << c.volume << (c.mute ? " muted" : "");
}

TEST(WaveVolume, SetVolumeSetsDeviceZero)
{
    CWaveBox box;
    // No Open comes first: the volume is set on the device itself and does not need an open
    // output.
    box.SetVolume(50, false);
    DWORD v = 0;
    ASSERT_EQ(waveOutGetVolume(nullptr, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0x7FFF7FFFu);
    box.SetVolume(50, true);
    ASSERT_EQ(waveOutGetVolume(nullptr, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0u);
    // The level belongs to the device and outlives the box, so it is put back to full after the
    // muted case.
    waveOutSetVolume(nullptr, 0xFFFFFFFFu);
}

// The level a caller gives the engine is the one the device plays at: the engine hands it to
// its sound output, which turns it into the device's value.
TEST(WaveVolume, TheEnginesVolumeReachesTheDevice)
{
    struct Case {
        int volume;
        bool mute;
        DWORD device;
    };
    const Case cases[] = {
        {40, false, WaveVolumeValue(40)}, {40, true, 0u}, {0, false, 0u}, {100, false, 0xFFFFFFFFu},
        {7, false, WaveVolumeValue(7)},
    };
    // Declared before the engine, which holds a plain pointer to it, so the engine is destroyed
    // while the box still exists.
    CWaveBox box;
    CKWOMediaPlayer engine;
    engine.m_pAudio = &box;
    for (const Case& c : cases) {
        // A level that none of the cases expects, so an engine that fails to pass its volume on
        // cannot succeed by finding the value of the case before.
        waveOutSetVolume(nullptr, 0x12341234u);
        engine.SetVolume(c.volume, c.mute);
        DWORD v = 0;
        ASSERT_EQ(waveOutGetVolume(nullptr, &v), MMSYSERR_NOERROR);
        EXPECT_EQ(v, c.device) << c.volume << (c.mute ? " muted" : "");
    }
    waveOutSetVolume(nullptr, 0xFFFFFFFFu);
}

}  // namespace
