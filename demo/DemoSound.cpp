#include "demo/DemoSound.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

DemoSound::DemoSound(const DemoDrive& drive, uint32_t seed, bool beep)
    : m_drive(drive), m_nNoise(seed | 1u), m_bBeep(beep)
{
    // A recording that goes on with a drive starts where the one before it ended: the noise and
    // its filter and the engine's phase are run over the drive so far (a few million steps for
    // the longest offset, no sound made).
    const int64_t before = static_cast<int64_t>(drive.OffsetSeconds()) * kSampleRate;
    for (int64_t n = 0; n < before; ++n)
        Advance(m_drive.DriveSpeedKmh(static_cast<double>(n) / kSampleRate));
}

double DemoSound::Advance(double kmh)
{
    m_nNoise ^= m_nNoise << 13;
    m_nNoise ^= m_nNoise >> 17;
    m_nNoise ^= m_nNoise << 5;
    const double white = (m_nNoise & 0xFFFF) / 32767.5 - 1.0;
    m_dLow += 0.08 * (white - m_dLow);
    const double f0 = 28.0 + kmh * 1.1;
    m_dEnginePhase += 2 * kPi * f0 / kSampleRate;
    if (m_dEnginePhase > 2 * kPi)
        m_dEnginePhase -= 2 * kPi;
    return white;
}

void DemoSound::Generate(int64_t first, int count, std::vector<int16_t>* out)
{
    // The filters run sample by sample; a jump (not used by the writer) just restarts them.
    if (first != m_nNext) {
        m_dLow = 0;
        m_dEnginePhase = 0;
    }
    const double brake = m_drive.BrakeTime();
    const int64_t before = static_cast<int64_t>(m_drive.OffsetSeconds()) * kSampleRate;
    for (int i = 0; i < count; ++i) {
        const int64_t n = first + i;
        const double t = static_cast<double>(n) / kSampleRate;
        const double kmh = m_drive.DriveSpeedKmh(static_cast<double>(n + before) / kSampleRate);
        const double white = Advance(kmh);
        double s = m_dLow * (250.0 + kmh * 25.0);
        // Engine: a low tone and its second harmonic rising with the speed.
        if (kmh > 0.5 || m_drive.DriveSpeedKmh(0) > 0.5)
            s += 500.0 * std::sin(m_dEnginePhase) + 250.0 * std::sin(2 * m_dEnginePhase);
        if (brake >= 0 && t >= brake && t < brake + 0.35)
            s += white * 9000.0 * (1.0 - (t - brake) / 0.35);
        // The beep of every whole second, with 2 ms ramps against clicks.
        const int64_t inSecond = n % kSampleRate;
        if (m_bBeep && inSecond < kBeepSamples) {
            double ramp = std::min({1.0, inSecond / 16.0, (kBeepSamples - 1 - inSecond) / 16.0});
            s += kBeepAmplitude * ramp * std::sin(2 * kPi * kBeepHz * static_cast<double>(inSecond) / kSampleRate);
        }
        out->push_back(static_cast<int16_t>(std::clamp(std::lround(s), -32767L, 32767L)));
    }
    m_nNext = first + count;
}
