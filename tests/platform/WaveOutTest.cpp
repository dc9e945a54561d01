/*
 * Drives the waveOut calls on a null device, which keeps time without sound hardware, and on ALSA
 * PCMs. Blocks go in through prepare and write and come back through OnWave on another thread,
 * which records them in an Events; the tests wait there and then compare order, times, header
 * flags and position. The device works on the caller's own headers, so a test waits for its blocks
 * or resets the device before they go out of scope. Time checks are lower bounds with a few
 * milliseconds of slack, since a busy machine can only make a block finish later.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <alsa/asoundlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "TestPcm.h"
#include "platform/WaveOut.h"
#include "tests/support/NullAudio.h"
#include "tests/support/WaitUntil.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Derives the dependent fields so that they agree: 16 bit stereo at 48000 Hz gives a block align
// of 2 * 16 / 8 = 4 and 192000 bytes a second. Tests that need a contradictory format overwrite
// one field afterwards.
WAVEFORMATEX Format(int bits, int rate, int channels = 1)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    f.wBitsPerSample = static_cast<WORD>(bits);
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    return f;
}

// What the device reported through its callback.
struct Events {
    std::mutex m;  // guards everything below
    std::condition_variable cv;
    // The three vectors grow together, so entry i of each describes the same callback. A block
    // that is written twice appears twice.
    std::vector<WAVEHDR*> done;
    std::vector<std::thread::id> doneThreads;
    std::vector<SteadyClock::time_point> doneTimes;
    int opens = 0;
    int closes = 0;
    DWORD_PTR badInstance = 0;

    // n is the total since the Events was made, not the number still to come, so a test that
    // writes again waits for a higher total. Blocks that were done before the call count too.
    // After 10 s it returns false, which turns a lost callback into a failure instead of a hang.
    bool WaitDone(size_t n)
    {
        std::unique_lock<std::mutex> lk(m);
        return cv.wait_for(lk, std::chrono::seconds(10), [&] { return done.size() >= n; });
    }
    size_t DoneCount()
    {
        std::lock_guard<std::mutex> lk(m);
        return done.size();
    }
};

// The instance value is the Events address given to waveOutOpen, so that object has to outlive the
// device. p1 is read as a header only for MM_WOM_DONE. The lock is taken here, so a caller that
// wraps this function must not hold the same mutex.
void OnWave(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR)
{
    auto* e = reinterpret_cast<Events*>(instance);
    std::lock_guard<std::mutex> lk(e->m);
    if (msg == MM_WOM_DONE) {
        e->done.push_back(reinterpret_cast<WAVEHDR*>(p1));
        e->doneThreads.push_back(std::this_thread::get_id());
        e->doneTimes.push_back(SteadyClock::now());
    } else if (msg == MM_WOM_OPEN) {
        e->opens++;
    } else if (msg == MM_WOM_CLOSE) {
        e->closes++;
    }
    e->cv.notify_all();
}

// One block with its own data.
struct Block {
    std::vector<char> data;
    WAVEHDR hdr{};
    // The header points into the block's own vector and the device is given the header's address,
    // so a Block has to stay where it is while queued; a copy's header would still point at the
    // first one's bytes. Tests that need several keep them behind unique_ptr, so that a growing
    // vector moves only the pointers.
    explicit Block(size_t bytes, char fill = 0) : data(bytes, fill)
    {
        hdr.lpData = data.data();
        hdr.dwBufferLength = static_cast<DWORD>(bytes);
    }
};

class WaveOutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The level set through a null handle is not tied to one device and would carry over into
        // the next test, so it is put back to full both before and after.
        waveOutSetVolume(nullptr, 0xFFFFFFFFu);
    }
    void TearDown() override
    {
        // Reset comes first because close refuses while blocks are queued. Both may call back into
        // events, which as a member of the fixture is still alive here. Tests that close the
        // device themselves set h to null to skip this.
        if (h) {
            waveOutReset(h);
            waveOutClose(h);
        }
        waveOutSetVolume(nullptr, 0xFFFFFFFFu);
    }
    void Open(int bits, int rate, int channels = 1)
    {
        const WAVEFORMATEX f = Format(bits, rate, channels);
        ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&OnWave),
                              reinterpret_cast<DWORD_PTR>(&events), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        // The fixture's tests compare exact positions and read back the last block played, which
        // only the null device is asked for, so a real sound device must not be opened here.
        ASSERT_TRUE(WaveOutIsNullDevice(h));
    }
    // Also serves for a block that has already been played: done leaves the header prepared, and
    // preparing it again is accepted.
    void Queue(Block& b)
    {
        ASSERT_EQ(waveOutPrepareHeader(h, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(h, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    uint32_t PositionBytes()
    {
        MMTIME t{};
        t.wType = TIME_BYTES;
        EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
        // The call may answer in another unit than the one asked for and says so in wType; the
        // union must then not be read as bytes.
        EXPECT_EQ(t.wType, TIME_BYTES);
        return t.u.cb;
    }

    HWAVEOUT h = nullptr;
    Events events;
};

TEST_F(WaveOutTest, NullDevicePlaysBlocksOneAfterAnotherAtTheirRate)
{
    Open(16, 8000);
    EXPECT_EQ(events.opens, 1);
    std::vector<std::unique_ptr<Block>> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(std::make_unique<Block>(3840));  // 240 ms each
    const auto start = SteadyClock::now();
    for (auto& b : blocks)
        Queue(*b);
    ASSERT_TRUE(events.WaitDone(4));
    const auto total = std::chrono::duration_cast<std::chrono::milliseconds>(
        events.doneTimes.back() - start);
    // Four times 240 ms make 960 ms; the bound sits 60 ms lower.
    EXPECT_GE(total.count(), 900) << "4 blocks of 240 ms played faster than real time";
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events.done[i], &blocks[i]->hdr) << "blocks finish in the order written";
        EXPECT_NE(events.doneThreads[i], std::this_thread::get_id());
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(
            events.doneTimes[i] - start);
        // Each block may start only when the one before it ends, so the earliest times are 230,
        // 470, 710 and 950 ms after the start. Blocks played side by side would all finish near
        // 240.
        EXPECT_GE(at.count(), 240 * static_cast<long>(i + 1) - 10) << "block " << i;
        const DWORD flags = blocks[i]->hdr.dwFlags;
        // Finishing takes the block out of the queue but leaves it prepared, so it can be written
        // again as it is.
        EXPECT_EQ(flags & (WHDR_DONE | WHDR_PREPARED | WHDR_INQUEUE), WHDR_DONE | WHDR_PREPARED);
    }
    EXPECT_EQ(PositionBytes(), 4u * 3840u);
    MMTIME t{};
    t.wType = TIME_MS;
    ASSERT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
    // The same position in three units: 4 * 3840 = 15360 bytes, at 16000 bytes a second 960 ms, at
    // 2 bytes a sample 7680 samples.
    EXPECT_EQ(t.u.ms, 960u);
    t.wType = TIME_SAMPLES;
    ASSERT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
    EXPECT_EQ(t.u.sample, 7680u);
}

TEST_F(WaveOutTest, BlockLastsItsBytesOverTheByteRate)
{
    struct Case {
        int bits, rate, channels;
        size_t bytes;
        long ms;
    };
    // Each size is a fifth of its byte rate: 2205 of 11025, 3200 of 16000, 6400 of 32000. Getting
    // the sample width or the channel count wrong would halve or double the time.
    const Case cases[] = {
        {8, 11025, 1, 2205, 200},  // 1 byte a sample
        {16, 8000, 1, 3200, 200},  // 2 bytes a sample
        {16, 8000, 2, 6400, 200},  // 4 bytes a frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bit " << c.rate << " Hz x" << c.channels);
        Events e;
        HWAVEOUT dev = nullptr;
        const WAVEFORMATEX f = Format(c.bits, c.rate, c.channels);
        ASSERT_EQ(waveOutOpen(&dev, 0, &f, reinterpret_cast<DWORD_PTR>(&OnWave),
                              reinterpret_cast<DWORD_PTR>(&e), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        Block b(c.bytes);
        ASSERT_EQ(waveOutPrepareHeader(dev, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        const auto start = SteadyClock::now();
        ASSERT_EQ(waveOutWrite(dev, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_TRUE(e.WaitDone(1));
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(e.doneTimes[0] - start)
                      .count(),
                  c.ms - 5);
        // No reset is needed here: WaitDone can return as soon as the callback has recorded the
        // block, so the block has to be out of the queue before its callback is made, or this
        // close would be refused.
        EXPECT_EQ(waveOutClose(dev), MMSYSERR_NOERROR);
    }
}

TEST_F(WaveOutTest, PositionMovesWhileABlockPlays)
{
    Open(16, 8000);
    Block b(16000);  // one second
    Queue(b);
    // The position may be zero or already moving here, so only its alignment is checked.
    EXPECT_EQ(PositionBytes() % 2, 0u);
    ASSERT_TRUE(WaitUntil([&] { return PositionBytes() > 0; }));
    const uint32_t pos = PositionBytes();
    EXPECT_GT(pos, 0u);
    // The block lasts a full second, which leaves ample time to read a position inside it.
    EXPECT_LT(pos, 16000u);
    EXPECT_EQ(pos % 2, 0u) << "the position counts whole samples";
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);  // b goes out of scope
}

// Follows one header through its states: unprepared, prepared, queued, done, unprepared again. The
// block lasts 200 ms, so the calls made right after Queue find it still queued.
TEST_F(WaveOutTest, HeaderStateRules)
{
    Open(16, 8000);
    Block b(3200);
    EXPECT_EQ(waveOutWrite(h, &b.hdr, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutPrepareHeader(h, &b.hdr, 8), MMSYSERR_INVALPARAM) << "short header size";
    Queue(b);
    EXPECT_EQ(b.hdr.dwFlags & (WHDR_INQUEUE | WHDR_PREPARED), WHDR_INQUEUE | WHDR_PREPARED);
    EXPECT_EQ(waveOutUnprepareHeader(h, &b.hdr, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    // A header already in the queue must not be queued a second time; the single done callback
    // awaited below belongs to the first write.
    EXPECT_EQ(waveOutWrite(h, &b.hdr, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    ASSERT_TRUE(events.WaitDone(1));
    EXPECT_EQ(waveOutUnprepareHeader(h, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(b.hdr.dwFlags & WHDR_PREPARED, 0u);
    EXPECT_EQ(waveOutUnprepareHeader(h, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR)
        << "unpreparing an unprepared header is harmless";
}

TEST_F(WaveOutTest, ResetReturnsQueuedBlocksAsDone)
{
    Open(8, 8000);
    Block a(3840), b(3840);  // 480 ms each
    Queue(a);
    Queue(b);
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    // Read without waiting: the callbacks have to be made inside the reset, because a caller may
    // free its blocks as soon as it returns.
    EXPECT_EQ(events.DoneCount(), 2u) << "every queued block is returned before reset returns";
    for (Block* x : {&a, &b})
        EXPECT_EQ(x->hdr.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(PositionBytes(), 0u) << "reset starts the position again";
    EXPECT_EQ(waveOutUnprepareHeader(h, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR) << "reset with nothing queued";
    // The device plays on after a reset.
    Queue(b);
    // Two callbacks came from the reset, the third from b's second run. Only a was unprepared
    // above, so b went back in with its header still prepared.
    ASSERT_TRUE(events.WaitDone(3));
}

TEST_F(WaveOutTest, PauseStopsThePositionAndTheBlocksUntilRestart)
{
    Open(16, 8000);
    Block a(16000), b(3200);  // 1 s and 200 ms
    Queue(a);
    // Waiting for the first samples makes the pause fall inside the block rather than before its
    // start.
    ASSERT_TRUE(WaitUntil([&] { return PositionBytes() > 0; }));
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    const uint32_t stood = PositionBytes();
    EXPECT_GT(stood, 0u);
    ASSERT_LT(stood, 16000u);
    Queue(b);  // a paused device still takes blocks
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Had the clock run on, 300 ms at 16000 bytes a second would have added 4800 bytes.
    EXPECT_EQ(PositionBytes(), stood) << "the position stands while paused";
    EXPECT_EQ(events.DoneCount(), 0u) << "no block finishes while paused";
    EXPECT_EQ(a.hdr.dwFlags & (WHDR_INQUEUE | WHDR_DONE), WHDR_INQUEUE);
    EXPECT_EQ(b.hdr.dwFlags & (WHDR_INQUEUE | WHDR_DONE), WHDR_INQUEUE);
    EXPECT_EQ(waveOutPause(h), MMSYSERR_NOERROR) << "pausing again does nothing";

    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    const uint32_t resumed = PositionBytes();
    EXPECT_GE(resumed, stood) << "the clock goes on where it stood";
    // 1600 bytes are 100 ms: enough for a slow return from the restart, yet well below the 4800
    // bytes that the 300 ms sleep would add if it were counted.
    EXPECT_LT(resumed, stood + 1600u) << "the pause was not counted as played";
    ASSERT_TRUE(events.WaitDone(2));
    EXPECT_EQ(events.done[0], &a.hdr);
    EXPECT_EQ(events.done[1], &b.hdr);
    EXPECT_EQ(PositionBytes(), 19200u) << "both blocks played whole";
    EXPECT_EQ(waveOutRestart(h), MMSYSERR_NOERROR) << "restarting a playing device does nothing";
}

// Reset empties the queue and zeroes the position but does not lift a pause; only waveOutRestart
// does. A block written after the reset therefore waits as well.
TEST_F(WaveOutTest, ResetWhilePausedReturnsTheBlocksAndStaysPaused)
{
    Open(16, 8000);
    Block a(3200), b(3200);
    Queue(a);
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    Queue(b);
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(events.DoneCount(), 2u) << "both blocks come back before reset returns";
    for (Block* x : {&a, &b})
        EXPECT_EQ(x->hdr.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(PositionBytes(), 0u);

    Queue(a);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // longer than a lasts
    EXPECT_EQ(events.DoneCount(), 2u) << "still paused after the reset";
    EXPECT_EQ(PositionBytes(), 0u);
    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(events.WaitDone(3));
    // Counts only a's second run, 3200 bytes, because the reset took the position back to zero.
    EXPECT_EQ(PositionBytes(), 3200u);
}

TEST_F(WaveOutTest, PausedDeviceClosesOnceReset)
{
    Open(16, 8000);
    Block a(3200);
    Queue(a);
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    // Pausing does not make the device idle: a is still queued, and that is what decides whether
    // close is refused.
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(events.closes, 1);
    // The old handle value has to be recognised as closed and answered with an error.
    EXPECT_EQ(waveOutPause(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutRestart(h), MMSYSERR_INVALHANDLE);
    // Keeps TearDown from resetting and closing the device once more.
    h = nullptr;
}

TEST_F(WaveOutTest, CloseFailsWhileBlocksAreQueued)
{
    Open(16, 8000);
    Block b(3840);
    Queue(b);
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutPrepareHeader(h, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR)
        << "the handle still works after a refused close";
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutUnprepareHeader(h, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(events.closes, 1);
    // A refused close must leave the device whole, while one that succeeds ends the handle: the
    // same prepare call that worked above now fails.
    EXPECT_EQ(waveOutPrepareHeader(h, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
    h = nullptr;
}

TEST_F(WaveOutTest, CallsOnAClosedOrUnknownHandleFail)
{
    WAVEHDR hdr{};
    MMTIME t{};
    // A readable address that no open ever returned, so a handle has to be checked against the
    // open devices and not merely for null.
    auto* bogus = reinterpret_cast<HWAVEOUT>(&hdr);
    EXPECT_EQ(waveOutWrite(bogus, &hdr, sizeof hdr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutReset(bogus), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutGetPosition(bogus, &t, sizeof t), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutSetVolume(bogus, 0), MMSYSERR_INVALHANDLE);
    // Null stands for the common level in the volume calls, but here it is no device.
    EXPECT_EQ(waveOutPrepareHeader(nullptr, &hdr, sizeof hdr), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutTest, OpenChecksItsArguments)
{
    struct Case {
        const char* what;
        WAVEFORMATEX f;
        UINT device;
        DWORD flags;
        MMRESULT expected;
    };
    // Each of these three formats has one wrong field, so a refusal can be put down to that field.
    // 16 bit mono at 8000 Hz needs a block align of 2 and 16000 bytes a second; here they are 1
    // and 8000.
    WAVEFORMATEX tag = Format(16, 8000);
    tag.wFormatTag = 2;
    WAVEFORMATEX align = Format(16, 8000);
    align.nBlockAlign = 1;
    WAVEFORMATEX rate = Format(16, 8000);
    rate.nAvgBytesPerSec = 8000;
    const Case cases[] = {
        {"good", Format(16, 8000), WAVE_MAPPER, CALLBACK_FUNCTION, MMSYSERR_NOERROR},
        {"device 0", Format(8, 11025), 0, CALLBACK_FUNCTION, MMSYSERR_NOERROR},
        {"other device", Format(16, 8000), 3, CALLBACK_FUNCTION, MMSYSERR_BADDEVICEID},
        {"12 bit", Format(12, 8000), WAVE_MAPPER, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"3 channels", Format(16, 8000, 3), WAVE_MAPPER, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"not PCM", tag, WAVE_MAPPER, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"bad align", align, WAVE_MAPPER, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"bad byte rate", rate, WAVE_MAPPER, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"window callback", Format(16, 8000), WAVE_MAPPER, 0x00010000, MMSYSERR_INVALFLAG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWAVEOUT dev = nullptr;
        Events e;
        EXPECT_EQ(waveOutOpen(&dev, c.device, &c.f, reinterpret_cast<DWORD_PTR>(&OnWave),
                              reinterpret_cast<DWORD_PTR>(&e), c.flags),
                  c.expected);
        // A refused open must leave the caller's handle null, as the cleanup below goes by the
        // handle and not by the result.
        EXPECT_EQ(dev != nullptr, c.expected == MMSYSERR_NOERROR);
        if (dev) {
            EXPECT_EQ(waveOutClose(dev), MMSYSERR_NOERROR);
        }
    }
    HWAVEOUT dev = nullptr;
    const WAVEFORMATEX f = Format(16, 8000);
    // A query asks only whether the format is accepted, so it needs neither callback nor instance.
    EXPECT_EQ(waveOutOpen(&dev, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(dev, nullptr) << "a format query opens nothing";
}

TEST_F(WaveOutTest, VolumeScalesTheSamplesOfTheStream)
{
    struct Case {
        DWORD volume;
        int16_t in, out;
    };
    // 0x7FFF is just under half of full level, so 20000 scales to a little more than 9999 and the
    // fraction is dropped. It is dropped toward zero on both sides: -20000 gives -9999, where
    // rounding down would give -10000.
    const Case cases[] = {
        {0xFFFFFFFFu, 20000, 20000},
        {0x7FFF7FFFu, 20000, 9999},
        {0x7FFF7FFFu, -20000, -9999},
        {0x00000000u, 20000, 0},
        {0x0000FFFFu, 20000, 20000},  // a mono stream takes the low word
    };
    Open(16, 8000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.volume << std::dec << " " << c.in);
        ASSERT_EQ(waveOutSetVolume(nullptr, c.volume), MMSYSERR_NOERROR);
        DWORD got = 0;
        ASSERT_EQ(waveOutGetVolume(h, &got), MMSYSERR_NOERROR);
        // Set through the null handle and read through h: a change of the common level reaches a
        // device that is already open.
        EXPECT_EQ(got, c.volume);
        Block b(160);  // 10 ms
        for (size_t i = 0; i < 80; ++i)
            std::memcpy(b.data.data() + 2 * i, &c.in, 2);
        // The device and its Events serve all the cases, so each waits for one more than the count
        // so far.
        const size_t before = events.DoneCount();
        Queue(b);
        ASSERT_TRUE(events.WaitDone(before + 1));
        std::vector<int16_t> played(80);
        // Gives the samples as they were played, after scaling, so it is read only once the block
        // is done. All 160 bytes must be there, or the comparison below would run over zeros that
        // were never played.
        ASSERT_EQ(WaveOutNullLastBlock(h, played.data(), 160), 160u);
        for (int16_t s : played)
            ASSERT_EQ(s, c.out);
        // Scaling has to work on a copy; done in place, a block written again would come out
        // quieter each time.
        EXPECT_EQ(b.data[0], reinterpret_cast<const char*>(&c.in)[0])
            << "the caller's block is left as it was";
        ASSERT_EQ(waveOutUnprepareHeader(h, &b.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
}

TEST_F(WaveOutTest, ScalingKeepsSilenceAndSplitsStereoChannels)
{
    uint8_t u8[3] = {128, 255, 0};
    WaveOutScaleSamples(u8, 3, Format(8, 8000), 0x7FFF7FFFu);
    EXPECT_EQ(u8[0], 128) << "8-bit silence is the middle value";
    // 8-bit samples are unsigned around 128, so the distance from 128 is what is scaled: 127 gives
    // 63.5 and -128 gives nearly -64, both cut toward zero to 63. Scaling the raw byte would turn
    // silence into an offset.
    EXPECT_EQ(u8[1], 128 + 63);
    EXPECT_EQ(u8[2], 128 - 63);

    int16_t stereo[4] = {1000, 1000, -1000, -1000};
    // Samples alternate left and right; the low word of the volume is the left level and the high
    // word the right.
    WaveOutScaleSamples(stereo, sizeof stereo, Format(16, 8000, 2), 0x0000FFFFu);
    EXPECT_EQ(stereo[0], 1000) << "left at full level";
    EXPECT_EQ(stereo[1], 0) << "right muted";
    EXPECT_EQ(stereo[2], -1000);
    EXPECT_EQ(stereo[3], 0);
}

// The ALSA path, on ALSA's own "null" PCM where it exists (it needs no sound hardware).
TEST(WaveOutAlsa, PlaysResetsAndClosesOnAnAlsaDevice)
{
    Events e;
    HWAVEOUT dev = nullptr;
    const WAVEFORMATEX f = Format(16, 8000);
    {
        // The scope names the device for the open alone; the calls after it go by the handle.
        const AudioDeviceScope alsa("alsa:null");
        ASSERT_EQ(waveOutOpen(&dev, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&OnWave),
                              reinterpret_cast<DWORD_PTR>(&e), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
    }
    // The open succeeds even when ALSA's PCM cannot be opened, because the null device then takes
    // its place. That is no failure of the ALSA path, so the test is skipped.
    if (WaveOutIsNullDevice(dev)) {
        waveOutClose(dev);
        GTEST_SKIP() << "ALSA's null PCM does not open here";
    }
    Block a(3840, 1), b(3841, 1);  // a partial sample at the end counts as played
    for (Block* x : {&a, &b}) {
        ASSERT_EQ(waveOutPrepareHeader(dev, &x->hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(dev, &x->hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_TRUE(e.WaitDone(2));
    EXPECT_NE(e.doneThreads[0], std::this_thread::get_id());
    MMTIME t{};
    t.wType = TIME_BYTES;
    ASSERT_EQ(waveOutGetPosition(dev, &t, sizeof t), MMSYSERR_NOERROR);
    // 7681 bytes were written but they hold only 7680 in whole samples, the most the position may
    // show.
    EXPECT_LE(t.u.cb, 7680u);
    // Paused, the block stays queued; after the restart it plays to its end.
    ASSERT_EQ(waveOutPause(dev), MMSYSERR_NOERROR);
    // Written again without a prepare, since a finished block stays prepared.
    ASSERT_EQ(waveOutWrite(dev, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(e.DoneCount(), 2u);
    ASSERT_EQ(waveOutRestart(dev), MMSYSERR_NOERROR);
    ASSERT_TRUE(e.WaitDone(3));
    ASSERT_EQ(waveOutPause(dev), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(dev, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutReset(dev), MMSYSERR_NOERROR);
    // Two from the first run, one after the restart, and the one that the reset returned while
    // paused.
    EXPECT_EQ(e.DoneCount(), 4u);
    EXPECT_EQ(waveOutClose(dev), MMSYSERR_NOERROR) << "a paused stream closes";
}

// ALSA's configuration for the test PCM "bbvtest" (tests/platform/alsa_pcm) for as long as it
// lives; afterwards ALSA reads its usual configuration again.
class TestPcmConfig {
public:
    // Any failure before the path is set leaves m_path empty, which is what Ok() reports and what
    // tells the destructor that there is nothing to delete. mkdtemp fills in the X's in place, so
    // dir then holds the real name.
    TestPcmConfig()
    {
        char dir[] = "/tmp/bbv-test-pcm-XXXXXX";
        if (!mkdtemp(dir))
            return;
        m_path = std::string(dir) + "/asound.conf";
        // The first line tells ALSA which library implements the type, the second defines a PCM of
        // that type. The stream is a temporary, so the file is written and closed by the end of
        // the statement, before the variable points ALSA at it.
        std::ofstream(m_path) << "pcm_type.bbvtest { lib \"" BBV_TEST_PCM_MODULE "\" }\n"
                              << "pcm.bbvtest { type bbvtest }\n";
        setenv("ALSA_CONFIG_PATH", m_path.c_str(), 1);
    }
    ~TestPcmConfig()
    {
        unsetenv("ALSA_CONFIG_PATH");
        // ALSA keeps the configuration it has read; dropping it after the variable is gone makes
        // the next open read the usual files.
        snd_config_update_free_global();
        if (!m_path.empty()) {
            // The file goes first, since rmdir removes only an empty directory. Its name is the
            // path up to the last slash.
            std::remove(m_path.c_str());
            rmdir(m_path.substr(0, m_path.rfind('/')).c_str());
        }
    }
    bool Ok() const { return !m_path.empty(); }

private:
    std::string m_path;
};

struct DeviceTimingCase {
    const char* name;
    int latencyMs;  // the device plays what it was given this long after its start
    int holdMs;     // the device stands this long after the first write (0: never)
    int staleDelayFrames = 0;  // reported for ever once all has played (0: none)
};

class WaveOutAlsaTiming : public ::testing::TestWithParam<DeviceTimingCase> {};

// A block is reported done when the device has played it, not when it was handed on: at each
// done callback the device has played past the block's end, however late the device plays.
TEST_P(WaveOutAlsaTiming, BlocksAreDoneWhenTheDeviceHasPlayedThem)
{
    const DeviceTimingCase& c = GetParam();
    TestPcmConfig config;
    ASSERT_TRUE(config.Ok());
    // The test PCM's settings and counters are shared by all tests in the process, so they are set
    // anew before the device is opened; the count of one open below relies on it.
    BbvTestPcmReset(c.latencyMs, c.staleDelayFrames);
    Events e;
    std::vector<unsigned long long> playedAtDone;
    // The callback carries a single instance value, so both targets travel behind one pointer.
    struct Probe {
        Events* events;
        std::vector<unsigned long long>* played;
    } probe{&e, &playedAtDone};
    // Captures nothing, so that the unary plus below can turn it into the plain function pointer
    // waveOutOpen takes.
    auto onWave = [](HWAVEOUT h, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2) {
        auto* pr = reinterpret_cast<Probe*>(instance);
        if (msg == MM_WOM_DONE) {
            // The frame count is stored before OnWave records the block, so once WaitDone sees n
            // blocks there are at least n counts. The lock is released before OnWave is called
            // because OnWave takes the same mutex, which is not recursive.
            std::lock_guard<std::mutex> lk(pr->events->m);
            pr->played->push_back(BbvTestPcmPlayedFrames());
        }
        OnWave(h, msg, reinterpret_cast<DWORD_PTR>(pr->events), p1, p2);
    };
    HWAVEOUT dev = nullptr;
    const WAVEFORMATEX f = Format(16, 48000, 2);  // 3840 bytes: 960 frames, 20 ms
    {
        const AudioDeviceScope test("alsa:bbvtest");
        ASSERT_EQ(waveOutOpen(&dev, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(+onWave),
                              reinterpret_cast<DWORD_PTR>(&probe), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
    }
    ASSERT_FALSE(WaveOutIsNullDevice(dev)) << "the test PCM did not open";
    ASSERT_EQ(BbvTestPcmOpens(), 1);

    constexpr int kBlocks = 4;
    constexpr unsigned long long kFrames = 960;
    std::vector<std::unique_ptr<Block>> blocks;
    // Held before the first write, so that not one frame can play before the checks during the
    // hold.
    if (c.holdMs > 0)
        BbvTestPcmHold(1);
    const auto t0 = SteadyClock::now();
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::make_unique<Block>(3840, 1));
        ASSERT_EQ(waveOutPrepareHeader(dev, &blocks.back()->hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(dev, &blocks.back()->hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    if (c.holdMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
        EXPECT_EQ(e.DoneCount(), 0u) << "a device that stands has played nothing";
        // This separates handing on from playing: all 3840 frames are with the device, yet no
        // block may be done. A callback made at the hand-over would have shown four by now.
        EXPECT_EQ(BbvTestPcmGivenFrames(), kBlocks * kFrames) << "all of it was handed on";
        BbvTestPcmHold(0);
    }
    ASSERT_TRUE(e.WaitDone(kBlocks));
    const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
    {
        std::lock_guard<std::mutex> lk(e.m);
        for (int i = 0; i < kBlocks; ++i) {
            EXPECT_EQ(e.done[i], &blocks[i]->hdr) << "in the order written";
            // Two frames of slack for rounding: block 0 needs at least 958 frames played, block 3
            // at least 3838.
            EXPECT_GE(playedAtDone[i] + 2, (i + 1) * kFrames) << "block " << i << " was done before it was played";
        }
    }
    // Four blocks of 20 ms come on top of the delay: with 300 ms of latency or of standing, at
    // least 300 + 80 - 5 = 375 ms.
    EXPECT_GE(ms, c.latencyMs + c.holdMs + kBlocks * 20 - 5);
    MMTIME t{};
    t.wType = TIME_BYTES;
    ASSERT_EQ(waveOutGetPosition(dev, &t, sizeof t), MMSYSERR_NOERROR);
    EXPECT_LE(t.u.cb, kBlocks * 3840u);
    // 8 bytes are two frames of 4 bytes, the same slack as for the frames played above.
    EXPECT_GE(t.u.cb + 8, kBlocks * 3840u);
    for (auto& b : blocks)
        ASSERT_EQ(waveOutUnprepareHeader(dev, &b->hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(dev), MMSYSERR_NOERROR);
}

// The last case reports a delay of 195 frames, about 4 ms at 48000 Hz, even after everything has
// played. Waiting for the delay to reach zero would never end there, and WaitDone would give up
// after 10 s.
INSTANTIATE_TEST_SUITE_P(
    Devices, WaveOutAlsaTiming,
    ::testing::Values(DeviceTimingCase{"PlaysAtOnce", 0, 0}, DeviceTimingCase{"BehindASoundServer", 300, 0},
                      DeviceTimingCase{"StandsAWhile", 0, 300},
                      DeviceTimingCase{"KeepsALatencyOnceDry", 0, 0, 195}),
    [](const ::testing::TestParamInfo<DeviceTimingCase>& i) { return std::string(i.param.name); });

// The position stands while the device pauses in place, and goes on after the restart.
TEST(WaveOutAlsaPause, PausesInPlaceOnADeviceThatCan)
{
    TestPcmConfig config;
    ASSERT_TRUE(config.Ok());
    BbvTestPcmReset(0);
    Events e;
    HWAVEOUT dev = nullptr;
    const WAVEFORMATEX f = Format(16, 48000, 2);
    {
        const AudioDeviceScope test("alsa:bbvtest");
        ASSERT_EQ(waveOutOpen(&dev, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&OnWave),
                              reinterpret_cast<DWORD_PTR>(&e), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
    }
    ASSERT_FALSE(WaveOutIsNullDevice(dev));
    // 38400 bytes at 4 bytes a frame are 9600 frames, the number checked at the end.
    Block a(3840 * 10, 1);  // 200 ms
    ASSERT_EQ(waveOutPrepareHeader(dev, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(dev, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitUntil([] { return BbvTestPcmPlayedFrames() > 0; }));
    ASSERT_EQ(waveOutPause(dev), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitUntil([] { return BbvTestPcmPauses() == 1; }));  // the device thread pauses it
    // Read only after the PCM has counted the pause: waveOutPause returns earlier, and until then
    // the device may still play.
    const unsigned long long stood = BbvTestPcmPlayedFrames();
    MMTIME t0{};
    t0.wType = TIME_BYTES;
    ASSERT_EQ(waveOutGetPosition(dev, &t0, sizeof t0), MMSYSERR_NOERROR);
    // Longer than the whole block, so a device that had not really stopped would have finished it
    // by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(BbvTestPcmPauses(), 1) << "paused in place";
    EXPECT_EQ(BbvTestPcmPlayedFrames(), stood) << "the device stood";
    MMTIME t1{};
    t1.wType = TIME_BYTES;
    ASSERT_EQ(waveOutGetPosition(dev, &t1, sizeof t1), MMSYSERR_NOERROR);
    EXPECT_EQ(t1.u.cb, t0.u.cb) << "so did the position";
    // The position must not run ahead of what the device has played; one frame of 4 bytes is
    // allowed for rounding.
    EXPECT_LE(t1.u.cb, stood * 4 + 4);
    EXPECT_EQ(e.DoneCount(), 0u);
    ASSERT_EQ(waveOutRestart(dev), MMSYSERR_NOERROR);
    ASSERT_TRUE(e.WaitDone(1));
    EXPECT_GE(BbvTestPcmPlayedFrames() + 2, 9600u) << "done once played to its end";
    ASSERT_EQ(waveOutUnprepareHeader(dev, &a.hdr, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(dev), MMSYSERR_NOERROR);
}

}  // namespace
