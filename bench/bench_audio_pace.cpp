// Sound pacing through the media clock and the sound output, fed as the playback engine feeds
// them: one 3840-byte packet (240 ms of 16-bit 8 kHz sound) pushed, then WaitDrain, until
// SECONDS of sound are pushed; then wait until the device has played everything.
//   bench_audio_pace [SECONDS]
// Prints the wall time against the sound time, how far the pushes ran ahead of the played
// position at most, and "ratio=X" = wall time / sound time (1.0 is exact pacing).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "media/CMediaSync.h"
#include "output/CWaveBox.h"
#include "platform/WaveOut.h"

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    constexpr int kRate = 8000, kBytesPerSecond = 16000, kPacket = 3840;
    const int packets = seconds * kBytesPerSecond / kPacket;
    const uint64_t total = static_cast<uint64_t>(packets) * kPacket;

    CWaveBox box;
    if (!box.Open(16, kRate)) {
        std::fprintf(stderr, "no sound output\n");
        return 1;
    }
    CMediaSync sync;
    sync.SetAudio(&box);
    sync.Start();
    std::vector<uint8_t> pcm(kPacket);
    for (int i = 0; i < kPacket / 2; ++i) {  // a quiet 500 Hz tone
        const int16_t s = static_cast<int16_t>((i % 16 < 8) ? 1000 : -1000);
        pcm[2 * i] = static_cast<uint8_t>(s & 0xFF);
        pcm[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    uint64_t pushed = 0;
    double maxAheadMs = 0;
    for (int i = 0; i < packets; ++i) {
        sync.Push(pcm.data(), kPacket);
        pushed += kPacket;
        sync.WaitDrain();
        const double ahead = static_cast<double>(pushed - std::min(pushed, box.PlayedBytes())) * 1000.0 / kBytesPerSecond;
        maxAheadMs = std::max(maxAheadMs, ahead);
    }
    while (box.PlayedBytes() < total)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    sync.Stop();
    box.Close();
    const double soundMs = static_cast<double>(total) * 1000.0 / kBytesPerSecond;
    std::printf("sound_ms=%.0f wall_ms=%.1f max_ahead_ms=%.0f device=%s\n", soundMs, wallMs, maxAheadMs,
                std::getenv("BLACKBOX_AUDIO") ? std::getenv("BLACKBOX_AUDIO") : "default");
    std::printf("ratio=%.4f\n", wallMs / soundMs);
    return 0;
}
