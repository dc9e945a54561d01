// Headless play's sound observers: the media time of the sound being played follows the blocks
// that reached the device (packets the engine dropped from its queue are passed over), and the
// beep onsets found in those blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/media/PlayerFakes.h"
#include "cli/CObservedAudio.h"
#include "cli/CObservedParser.h"

using namespace fakes;

namespace {

// Reads the whole script through the observer, as the engine's playback thread does.
void ReadAll(CObservedParser& observer, size_t packets)
{
    std::vector<unsigned char> buffer(4096);
    for (size_t i = 0; i < packets; ++i) {
        char tag[5] = {};
        int size = static_cast<int>(buffer.size());
        ASSERT_GT(observer.ParseMedia(tag, buffer.data(), &size), 0) << "packet " << i;
    }
}

TEST(ObservedSound, PlayedBytesMapThroughTheBlocksThatReachedTheDevice)
{
    // 320-byte sound packets of 16-bit 8 kHz sound: 20 ms each. The first is read before the
    // front key frame, so the engine drops it.
    const std::vector<Packet> script = {Audio(9), Front(0, true), Audio(0), Audio(1), Audio(2), Audio(3)};
    ScriptedParser inner;
    inner.SetScript(script);
    CObservedParser observer(inner);
    RecordingAudio device;
    CObservedAudio output(device, observer);
    ASSERT_TRUE(output.Open(16, 8000));
    _tagMediaInfo info;
    ASSERT_TRUE(observer.Open("REC_20140301_120000_D.avi", &info));
    EXPECT_EQ(observer.SoundMediaMs(0), -1) << "nothing reached the device yet";
    ReadAll(observer, script.size());
    EXPECT_EQ(observer.SoundBytesRead(), 5u * 320);
    EXPECT_EQ(observer.SoundBytesPassed(), 4u * 320);

    // Packets 1 and 2 were dropped from the engine's queue (a seek, say): 3 follows 0.
    const Packet a0 = Audio(0), a3 = Audio(3);
    output.Play(a0.bytes.data(), static_cast<unsigned>(a0.bytes.size()));
    output.Play(a3.bytes.data(), static_cast<unsigned>(a3.bytes.size()));
    EXPECT_EQ(device.Blocks(), (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(observer.SoundBytesToDevice(), 640u);
    struct Case {
        uint64_t played;
        double mediaMs;
    };
    // Media time counts the dropped first packet: packet k starts at 20 + 20k ms.
    for (const Case& c : {Case{0, 20}, Case{160, 30}, Case{320, 80}, Case{480, 90}})
        EXPECT_DOUBLE_EQ(observer.SoundMediaMs(c.played), c.mediaMs) << c.played;

    // A block nothing was passed on for has no media time.
    const Packet stray = Audio(77);
    output.Play(stray.bytes.data(), static_cast<unsigned>(stray.bytes.size()));
    EXPECT_EQ(observer.SoundMediaMs(700), -1);

    // Reopening the device counts from 0 again.
    ASSERT_TRUE(output.Open(16, 8000));
    EXPECT_EQ(observer.SoundBytesToDevice(), 0u);
    EXPECT_EQ(observer.SoundMediaMs(0), -1);
}

TEST(ObservedSound, PauseAndRestartPassOnAndADiscardCountsFromZero)
{
    const std::vector<Packet> script = {Front(0, true), Audio(0), Audio(1), Audio(2)};
    ScriptedParser inner;
    inner.SetScript(script);
    CObservedParser observer(inner);
    RecordingAudio device;
    CObservedAudio output(device, observer);
    ASSERT_TRUE(output.Open(16, 8000));
    _tagMediaInfo info;
    ASSERT_TRUE(observer.Open("REC_20140301_120000_D.avi", &info));
    ReadAll(observer, script.size());
    const Packet a0 = Audio(0), a2 = Audio(2);
    output.Play(a0.bytes.data(), static_cast<unsigned>(a0.bytes.size()));
    output.Pause();
    output.Restart();
    EXPECT_DOUBLE_EQ(observer.SoundMediaMs(160), 10) << "a pause keeps the device's count";
    // The device drops packet 0 and counts from 0: the next block it gets (2) is at byte 0.
    output.Discard();
    EXPECT_EQ(observer.SoundBytesToDevice(), 0u);
    EXPECT_EQ(observer.SoundMediaMs(0), -1);
    output.Play(a2.bytes.data(), static_cast<unsigned>(a2.bytes.size()));
    EXPECT_DOUBLE_EQ(observer.SoundMediaMs(0), 40);
    EXPECT_DOUBLE_EQ(observer.SoundMediaMs(160), 50);
    EXPECT_EQ(device.Calls(), (std::vector<AudioCall>{{"Pause", -1}, {"Restart", -1}, {"Discard", -1}}));
    EXPECT_EQ(device.Blocks(), (std::vector<uint32_t>{0, 2}));
}

TEST(ObservedSound, BeepOnsetsAfterHalfASecondOfQuiet)
{
    ScriptedParser inner;
    CObservedParser observer(inner);
    RecordingAudio device;
    CObservedAudio output(device, observer);
    ASSERT_TRUE(output.Open(16, 8000));
    EXPECT_DOUBLE_EQ(output.BytesPerMs(), 16.0);
    // Three blocks of 1920 samples; loud samples at 100..160 (a beep), 300 (the same beep's
    // tail: too close) and 5000..5060 (the next beep).
    std::vector<int16_t> samples(3 * 1920, 500);
    for (int i : {100, 130, 160, 300, 5000, 5030, 5060})
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(i % 2 ? -12000 : 12000);
    const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
    for (int b = 0; b < 3; ++b)
        output.Play(bytes + b * 3840, 3840);
    EXPECT_EQ(output.BeepOnsets(), (std::vector<uint64_t>{200, 10000}));
}

}  // namespace
