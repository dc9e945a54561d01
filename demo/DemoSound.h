// The sound track of a generated recording: 16-bit mono PCM at 8000 Hz with an engine hum that
// follows the speed, road noise, a thump at a hard stop and, on a recording made for the A/V
// trace, a 60 ms 1 kHz beep at every whole second (the picture flashes on the same instant).
// A recording that goes on with a drive (DemoDrive's offset) continues the drive's sound: the
// noise and the engine's phase go on from where the recording before it ended.
// Threads: one instance per recording; not shared.
#pragma once

#include <cstdint>
#include <vector>

#include "demo/DemoDrive.h"

class DemoSound {
public:
    static constexpr int kSampleRate = 8000;
    static constexpr int kBeepSamples = 480;  // 60 ms
    static constexpr int kBeepHz = 1000;
    static constexpr int kBeepAmplitude = 12000;

    // beep: the whole-second beep of the A/V trace (off on what a person listens to).
    DemoSound(const DemoDrive& drive, uint32_t seed, bool beep);

    // Appends samples [first, first + count) of the track to out.
    void Generate(int64_t first, int count, std::vector<int16_t>* out);

private:
    // One sample's step of the noise, its filter and the engine's phase at a speed; returns the
    // white noise of the step.
    double Advance(double kmh);

    const DemoDrive& m_drive;
    uint32_t m_nNoise;
    bool m_bBeep;
    double m_dLow = 0;       // low-passed noise state
    double m_dEnginePhase = 0;
    int64_t m_nNext = 0;     // next sample the filter state belongs to
};
