#pragma once
// A recording source that forwards to another and keeps the media time of every sound packet
// that the playback engine passes on to the sound output, so that a count of played bytes can
// be turned into the media time of the sound being played.
// It follows the engine's rule for sound: packets read while the engine waits for a front key
// frame (after an open or a seek) are dropped; the rest go to the output in read order. Steps
// (seeks while paused) are not followed: headless play does not step.
// Media time of a sound packet: its bytes' place among the sound of the recording read since
// the open; after a seek, counted from the whole second the seek reports.
//
// Threads: forwarding runs on the engine's threads (the playback thread reads and seeks, the
// window's thread opens); SoundMediaMs and the counters on any thread. m_mutex guards the
// packet list and the counters.
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/VMediaParser.h"

class CObservedParser : public VMediaParser {
public:
    explicit CObservedParser(VMediaParser& inner) : m_inner(inner) {}

    // Media time in ms of the byte at offset playedBytes of the sound passed on since the
    // last open; -1 before any sound was passed on.
    double SoundMediaMs(uint64_t playedBytes);
    // Sound bytes read from the recording since the last open, and those passed on.
    uint64_t SoundBytesRead();
    uint64_t SoundBytesPassed();

    bool Start() override { return m_inner.Start(); }
    void Stop() override { m_inner.Stop(); }
    int Open(const char* path, _tagMediaInfo* info) override;
    void Close() override { m_inner.Close(); }
    int ReadFrame(unsigned char* buffer, int* size) override { return m_inner.ReadFrame(buffer, size); }
    int ParseMedia(char* tag, unsigned char* buffer, int* size) override;
    bool LoadIndex(const char* path, _tagMediaInfo* info) override { return m_inner.LoadIndex(path, info); }
    void SetReserved(int v) override { m_inner.SetReserved(v); }
    int* GetVideoSize(int out[2], int channel) override { return m_inner.GetVideoSize(out, channel); }
    int GetFps(int channel) override { return m_inner.GetFps(channel); }
    void GetAudioFormat(int* bits, int* rate) override { m_inner.GetAudioFormat(bits, rate); }
    int Read(void* buffer, int n) override { return m_inner.Read(buffer, n); }
    int Seek(long offset, int origin) override { return m_inner.Seek(offset, origin); }
    int Tell() override { return m_inner.Tell(); }
    int GetTotalFrames() override { return m_inner.GetTotalFrames(); }
    int SeekToTime(float seconds) override;
    bool SeekReportsTime() override { return m_inner.SeekReportsTime(); }

private:
    struct SoundPacket {
        uint64_t firstByte;  // offset among the bytes passed on
        uint32_t length;
        double mediaMs;      // media time of its first byte
    };

    VMediaParser& m_inner;
    std::mutex m_mutex;  // guards everything below
    std::vector<SoundPacket> m_passed;
    uint64_t m_passedBytes = 0;
    uint64_t m_readBytes = 0;
    double m_bytesPerMs = 16.0;
    double m_baseMs = 0;        // media time of the sound read next, less m_sinceBase bytes
    uint64_t m_sinceBase = 0;   // sound bytes read since the open or the last seek
    bool m_waitKeyFront = true;
};
