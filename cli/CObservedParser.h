#pragma once
// A recording source that forwards to another and keeps the media time of every sound packet
// that the playback engine passes on to the sound output, so that a count of played bytes can
// be turned into the media time of the sound being played.
// It follows the engine's rule for sound: packets read while the engine waits for a front key
// frame (after an open or a seek) are dropped; the rest go to the output in read order. Steps
// (seeks while paused) are not followed: headless play does not step.
// Media time of a sound packet: its bytes' place among the sound of the recording read since
// the open. After a seek, where the sound's place in the file is not known, the first sound
// packet read after the front key frame takes the media time of the picture read last before
// it (a packet starts at or after the picture before it and before the next one: at most a
// frame time early), the pictures counted from the frame where the source says reading resumed
// (else from the whole second the seek reports, as the engine then counts its pictures); the
// packets after it follow by their bytes. The engine passes on only the part of a packet from
// the frame a seek asked for: a block that is the end of a packet read gets the media time of
// its place in it.
// The sound output's observer (CObservedAudio) reports each block handed to the device; it is
// matched by content to the packets read, so that packets the engine dropped (on the way to a
// seek's frame, or from its queue at a seek or a stop) are passed over. Blocks of equal content
// (silence) may be matched to the earlier of them.
//
// Threads: forwarding runs on the engine's threads (the playback thread reads and seeks, the
// window's thread opens); the device notes on the media clock's feeder thread; SoundMediaMs and
// the counters on any thread. m_mutex guards the packet lists and the counters.
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "media/VMediaParser.h"

class CObservedParser : public VMediaParser {
public:
    explicit CObservedParser(VMediaParser& inner) : m_inner(inner) {}

    // Media time in ms of the byte at offset playedBytes of the sound handed to the device since
    // it was opened; -1 before any sound reached it.
    double SoundMediaMs(uint64_t playedBytes);
    // Sound bytes read from the recording since the last open, those passed on, and those
    // handed to the device since it was opened.
    uint64_t SoundBytesRead();
    uint64_t SoundBytesPassed();
    uint64_t SoundBytesToDevice();

    // From the sound output's observer: the device was (re)opened, and counts from 0; one block
    // was handed to it.
    void OnDeviceOpen();
    void OnDeviceBlock(const unsigned char* data, unsigned length);

    bool Start() override { return m_inner.Start(); }
    void Stop() override { m_inner.Stop(); }
    int Open(const char* path, _tagMediaInfo* info) override;
    // A trip counts as one recording: its sound media time runs on across the members.
    int OpenTrip(const std::vector<std::string>& paths, _tagMediaInfo* info) override;
    std::vector<int> TripMemberFrames() override { return m_inner.TripMemberFrames(); }
    std::string ReadProblem() override { return m_inner.ReadProblem(); }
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
    int SeekLandingFrame() override { return m_inner.SeekLandingFrame(); }

private:
    void ResetAfterOpen();  // the counts of a new run from its start
    struct PassedPacket {
        std::vector<unsigned char> bytes;  // those the media clock keeps
        double mediaMs;                    // media time of its first byte
    };
    struct DeviceBlock {
        uint64_t firstByte;  // offset among the bytes handed to the device
        double mediaMs;      // media time of its first byte; -1 when unknown
    };

    VMediaParser& m_inner;
    std::mutex m_mutex;  // guards everything below
    std::deque<PassedPacket> m_pending;  // read after the key frame, not yet seen at the device
    std::vector<DeviceBlock> m_device;
    uint64_t m_deviceBytes = 0;
    uint64_t m_passedBytes = 0;
    uint64_t m_readBytes = 0;
    double m_bytesPerMs = 16.0;
    double m_baseMs = 0;        // media time of the sound read next, less m_sinceBase bytes
    uint64_t m_sinceBase = 0;   // sound bytes read since the open or the last seek
    bool m_waitKeyFront = true;
    int m_fps = 30;
    bool m_afterSeek = false;     // no sound passed on since the last seek
    int m_frontSinceSeek = 0;     // front pictures read since the open or the last seek
    int m_frontSinceKey = 0;      // front pictures read since the key frame that ended the wait
    int m_firstFrame = 0;         // the front frame reading resumed at (else the seek's time)
    bool m_landingKnown = false;  // the source told where reading resumed
};
