/*
 * Turns a count of played sound bytes into media time in three stages. ParseMedia stamps each
 * sound packet with the media time of its first byte and queues it; OnDeviceBlock finds a block's
 * packet in that queue and notes the block's device offset with its time; SoundMediaMs looks a
 * played offset up in those notes. The read side starts again at an open of the recording, the
 * device side at OnDeviceOpen, so the two counts are independent. Inner calls are made before
 * m_mutex is taken, so slow reading does not hold up the sound thread.
 */
#include "cli/CObservedParser.h"

#include <algorithm>
#include <cmath>

#include "media/MediaTypes.h"

namespace {
constexpr uint32_t kSoundSlot = 3840;  // the media clock keeps at most this much of a packet

}  // namespace

int CObservedParser::Open(const char* path, _tagMediaInfo* info)
{
    const int r = m_inner.Open(path, info);
    // Runs whatever the result, so a failed open clears the old counts too.
    ResetAfterOpen();
    return r;
}

int CObservedParser::OpenTrip(const std::vector<std::string>& paths, _tagMediaInfo* info)
{
    const int r = m_inner.OpenTrip(paths, info);
    ResetAfterOpen();
    return r;
}

void CObservedParser::ResetAfterOpen()
{
    int bits = 16, rate = 8000;
    m_inner.GetAudioFormat(&bits, &rate);
    std::lock_guard<std::mutex> lk(m_mutex);
    // The engine empties its sound queue at an open: nothing passed on before reaches the device.
    m_pending.clear();
    m_passedBytes = m_readBytes = m_sinceBase = 0;
    m_baseMs = 0;
    // 16 bits at 8000 Hz gives 2 * 8000 / 1000 = 16 bytes per ms; the lower bounds of 1 keep this
    // divisor above zero.
    m_bytesPerMs = std::max(1, bits / 8) * std::max(1, rate) / 1000.0;
    m_waitKeyFront = true;
    m_fps = m_inner.GetFps(0) > 0 ? m_inner.GetFps(0) : 30;
    m_afterSeek = false;
    m_frontSinceSeek = 0;
    m_frontSinceKey = 0;
    m_firstFrame = 0;
    m_landingKnown = false;
}

int CObservedParser::SeekToTime(float seconds)
{
    const int r = m_inner.SeekToTime(seconds);
    const int landing = m_inner.SeekLandingFrame();
    std::lock_guard<std::mutex> lk(m_mutex);
    m_landingKnown = landing >= 0;
    if (m_landingKnown)
        m_firstFrame = landing;
    else
        m_firstFrame = static_cast<int>(std::lround((m_inner.SeekReportsTime() ? r : seconds) * m_fps));
    m_baseMs = m_firstFrame * 1000.0 / m_fps;
    // The queue and the byte totals are left alone: a block read before the seek may still reach
    // the device and must find its packet.
    m_sinceBase = 0;
    m_waitKeyFront = true;
    m_afterSeek = true;
    m_frontSinceSeek = 0;
    m_frontSinceKey = 0;
    return r;
}

int CObservedParser::ParseMedia(char* tag, unsigned char* buffer, int* size)
{
    const int r = m_inner.ParseMedia(tag, buffer, size);
    if (r <= 0)
        return r;
    const int kind = ClassifyTag(tag);
    const int length = *size;
    std::lock_guard<std::mutex> lk(m_mutex);
    if (kind == PT_VIDEO_FRONT) {
        ++m_frontSinceSeek;
        if (m_waitKeyFront && length >= 5 && buffer[4] != 0x41) {
            m_waitKeyFront = false;
            m_frontSinceKey = 0;
        }
        if (!m_waitKeyFront)
            ++m_frontSinceKey;
    } else if (kind == PT_AUDIO && length > 0) {
        if (!m_waitKeyFront && m_afterSeek) {
            m_afterSeek = false;
            // The engine counts its pictures from the frame reading resumed at when the source
            // tells it, else from the key frame it waited for.
            const int before = m_landingKnown ? m_frontSinceSeek : m_frontSinceKey;
            // Done once per seek, at the first sound after the wait. With reading resumed at frame
            // 100, 25 fps and three front pictures read, the last is frame 102, so the base is
            // 4080 ms.
            m_baseMs = (m_firstFrame + before - 1) * 1000.0 / m_fps;
            m_sinceBase = 0;
        }
        // Taken before m_sinceBase grows, so it is the time of the packet's first byte. The full
        // length is added, even where only a slot's worth is kept.
        const double mediaMs = m_baseMs + m_sinceBase / m_bytesPerMs;
        m_sinceBase += static_cast<uint64_t>(length);
        m_readBytes += static_cast<uint64_t>(length);
        if (!m_waitKeyFront) {
            const uint32_t kept = std::min<uint32_t>(static_cast<uint32_t>(length), kSoundSlot);
            m_pending.push_back({std::vector<unsigned char>(buffer, buffer + kept), mediaMs});
            m_passedBytes += kept;
        }
    }
    return r;
}

void CObservedParser::OnDeviceOpen()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_device.clear();
    m_deviceBytes = 0;
}

void CObservedParser::OnDeviceBlock(const unsigned char* data, unsigned length)
{
    const uint32_t kept = std::min<uint32_t>(length, kSoundSlot);
    std::lock_guard<std::mutex> lk(m_mutex);
    double mediaMs = -1;
    // The packet read whose end the block is (all of it, or the part from a seek's frame on);
    // packets before it were dropped by the engine.
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const PassedPacket& p) {
        return p.bytes.size() >= kept &&
               std::equal(data, data + kept, p.bytes.end() - static_cast<std::ptrdiff_t>(kept));
    });
    if (it != m_pending.end()) {
        // A 1000-byte block matching the end of a 3840-byte packet starts 2840 bytes in, 177.5 ms
        // later at 16 bytes per ms.
        mediaMs = it->mediaMs + static_cast<double>(it->bytes.size() - kept) / m_bytesPerMs;
        m_pending.erase(m_pending.begin(), it + 1);
    }
    // A block without a match is noted with -1, so later offsets stay right. Appending keeps
    // firstByte ascending, which the binary search in SoundMediaMs needs.
    m_device.push_back({m_deviceBytes, mediaMs});
    m_deviceBytes += kept;
}

double CObservedParser::SoundMediaMs(uint64_t playedBytes)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_device.empty())
        return -1;
    // The last block that starts at or before the byte.
    auto it = std::upper_bound(m_device.begin(), m_device.end(), playedBytes,
                               [](uint64_t b, const DeviceBlock& p) { return b < p.firstByte; });
    if (it != m_device.begin())
        --it;
    if (it->mediaMs < 0)
        return -1;
    // At 16 bytes per ms, byte 8000 in a block that starts at 7680 with 500 ms gives 520 ms. An
    // offset past the last block runs on from it.
    return it->mediaMs + static_cast<double>(playedBytes - std::min(playedBytes, it->firstByte)) / m_bytesPerMs;
}

uint64_t CObservedParser::SoundBytesToDevice()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_deviceBytes;
}

uint64_t CObservedParser::SoundBytesRead()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_readBytes;
}

uint64_t CObservedParser::SoundBytesPassed()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_passedBytes;
}
