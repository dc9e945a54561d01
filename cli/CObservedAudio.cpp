#include "cli/CObservedAudio.h"

#include <algorithm>
#include <cstdlib>

#include "cli/CObservedParser.h"

namespace {
constexpr unsigned kSlotBytes = 3840;  // what the device keeps of a block
constexpr int kLoud = 8000;
}  // namespace

void CObservedAudio::CountFromZero(int bitsPerSample, int samplesPerSecond)
{
    // The device counts its played bytes from each open.
    m_parser.OnDeviceOpen();
    std::lock_guard<std::mutex> lk(m_mutex);
    m_onsets.clear();
    m_bytes = m_quietSince = 0;
    m_loud = false;
    m_bits = bitsPerSample;
    m_rate = samplesPerSecond;
}

void CObservedAudio::CountFromZero()
{
    int bits, rate;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        bits = m_bits;
        rate = m_rate;
    }
    CountFromZero(bits, rate);
}

bool CObservedAudio::Open(int bitsPerSample, int samplesPerSecond)
{
    CountFromZero(bitsPerSample, samplesPerSecond);
    return m_inner.Open(bitsPerSample, samplesPerSecond);
}

int CObservedAudio::Reopen()
{
    CountFromZero();
    return m_inner.Reopen();
}

void CObservedAudio::Discard()
{
    // After the inner discard: a block noted before it was dropped with it (or was the one the
    // Play in hand gave up), so it is forgotten with the old count.
    m_inner.Discard();
    CountFromZero();
}

void CObservedAudio::Play(const unsigned char* data, unsigned length)
{
    if (data && length > 0) {
        m_parser.OnDeviceBlock(data, length);
        const unsigned kept = std::min(length, kSlotBytes);
        std::lock_guard<std::mutex> lk(m_mutex);
        if (m_bits == 16) {
            const uint64_t quietBytes = static_cast<uint64_t>(m_rate);  // half a second
            for (unsigned i = 0; i + 1 < kept; i += 2) {
                const int v = static_cast<int16_t>(data[i] | data[i + 1] << 8);
                const uint64_t at = m_bytes + i;
                if (std::abs(v) >= kLoud) {
                    if (!m_loud || at - m_quietSince >= quietBytes)
                        m_onsets.push_back(at);
                    m_loud = true;
                    m_quietSince = at;
                }
            }
        }
        m_bytes += kept;
    }
    m_inner.Play(data, length);
}

std::vector<uint64_t> CObservedAudio::BeepOnsets()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_onsets;
}

double CObservedAudio::BytesPerMs()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return std::max(1, m_bits / 8) * std::max(1, m_rate) / 1000.0;
}
