#pragma once
// Test fakes for the playback engine: a scripted parser that hands out tagged packets carrying
// their own sequence numbers, a decoder that records every call, and a sound output that records
// every block played and its pause, restart and discard calls. Every fake guards its state with its own mutex: the engine calls them on its
// playback and feeder threads while the test reads them on its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/CKWOMediaPlayer.h"
#include "media/VAudio.h"
#include "media/VMediaDecoder.h"
#include "media/VMediaParser.h"
#include "tests/support/EngineStatePrint.h"

namespace fakes {

struct Packet {
    std::string tag;  // four characters
    std::vector<uint8_t> bytes;
    int front = -1;   // front frame number of a front video packet
};

inline std::vector<uint8_t> VideoBytes(bool key, uint32_t id)
{
    std::vector<uint8_t> b = {0, 0, 0, 1, static_cast<uint8_t>(key ? 0x65 : 0x41)};
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(id >> (8 * i)));
    return b;
}

inline uint32_t PacketId(const uint8_t* data, int length, int offset)
{
    if (length < offset + 4)
        return 0xFFFFFFFFu;
    uint32_t id = 0;
    for (int i = 0; i < 4; ++i)
        id |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    return id;
}

inline Packet Front(int id, bool key) { return {"00dc", VideoBytes(key, id), id}; }
inline Packet Rear(int id, bool key) { return {"01dc", VideoBytes(key, 0x10000u + id)}; }
inline Packet Audio(int id)
{
    std::vector<uint8_t> b(320, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(static_cast<uint32_t>(id) >> (8 * i));
    return {"02wb", b};
}
inline Packet Text(const std::string& line) { return {"03tx", {line.begin(), line.end()}}; }
// 16-bit sound whose samples carry their own number in the recording (modulo 65536), from
// `first` on: a block's first sample tells its place.
inline Packet Sound(int first, int samples)
{
    Packet p{"02wb", std::vector<uint8_t>(static_cast<size_t>(samples) * 2)};
    for (int i = 0; i < samples; ++i) {
        const uint16_t v = static_cast<uint16_t>(first + i);
        p.bytes[static_cast<size_t>(i) * 2] = static_cast<uint8_t>(v & 0xFF);
        p.bytes[static_cast<size_t>(i) * 2 + 1] = static_cast<uint8_t>(v >> 8);
    }
    return p;
}
inline uint16_t FirstSample(uint32_t blockId) { return static_cast<uint16_t>(blockId & 0xFFFF); }

// A recording in file order: per front frame i, [text] front i, [rear i], [audio].
struct RecordingShape {
    int frames = 100;
    bool dual = true;
    int gop = 24;         // key frame every gop frames, both channels
    int audioEvery = 10;  // one audio packet every audioEvery frames (0: none)
    int textEvery = 25;   // one text line every textEvery frames (0: none)
    // Sound packets of this many numbered samples (Sound) at 8000 Hz, each starting at its
    // frame's time at fps frames a second; 0: Audio packets numbered 0, 1, ...
    int soundSamples = 0;
    int fps = 100;
};

inline std::vector<Packet> MakeRecording(const RecordingShape& s)
{
    std::vector<Packet> out;
    int audio = 0;
    for (int i = 0; i < s.frames; ++i) {
        const bool key = i % s.gop == 0;
        if (s.textEvery && i % s.textEvery == 0)
            out.push_back(Text("line " + std::to_string(i)));
        out.push_back(Front(i, key));
        if (s.dual)
            out.push_back(Rear(i, key));
        if (s.audioEvery && i % s.audioEvery == 0)
            out.push_back(s.soundSamples ? Sound(i * 8000 / s.fps, s.soundSamples) : Audio(audio++));
    }
    return out;
}

class ScriptedParser : public VMediaParser {
public:
    // What Open reports.
    int fps = 100, fpsRear = 100, frameCount = 0;
    bool infoHasFps = true;  // false: nFps0 stays 0 (length unknown)
    bool openSucceeds = true;
    bool failAtOnce = false;  // ParseMedia returns -1 from the first call
    bool reportsTime = false;
    bool reportsLanding = true;  // SeekLandingFrame tells the front frame a seek landed on
    int bits = 16, rate = 8000;

    void SetScript(std::vector<Packet> script)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_script = std::move(script);
        m_pos = 0;
        frameCount = 0;
        for (auto& p : m_script)
            if (p.front >= 0)
                ++frameCount;
    }

    // While held, ParseMedia parks until Release (the engine's thread then holds its lock).
    void Hold()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_hold = true;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_hold = false;
        }
        m_cond.notify_all();
    }
    bool WaitParked(int ms)
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        return m_cond.wait_for(lk, std::chrono::milliseconds(ms), [&] { return m_parked; });
    }

    std::vector<float> SeekCalls()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_seeks;
    }
    int MaxFrontRead()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_maxFront;
    }
    int FrontReadSince(size_t seekIndex)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return seekIndex < m_frontReadAfterSeek.size() ? m_frontReadAfterSeek[seekIndex] : 0;
    }
    int Calls(const std::string& name)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), name));
    }

    bool Start() override { return Note("Start"), true; }
    void Stop() override { Note("Stop"); }
    int Open(const char* path, _tagMediaInfo* info) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_calls.push_back("Open");
        m_pos = 0;
        m_open = openSucceeds;
        if (!openSucceeds)
            return 0;
        if (info && infoHasFps) {
            info->nFps0 = fps;
            info->nFps1 = fpsRear;
            info->nFrameCount0 = frameCount;
            info->nFrameCount1 = frameCount;
        }
        return 1;
    }
    void Close() override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_calls.push_back("Close");
        m_open = false;
    }
    int ReadFrame(unsigned char*, int* size) override { return *size = 0, PT_END; }
    int ParseMedia(char* tag, unsigned char* buffer, int* size) override
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        if (m_hold) {
            m_parked = true;
            m_cond.notify_all();
            m_cond.wait(lk, [&] { return !m_hold; });
            m_parked = false;
        }
        if (failAtOnce || !m_open || m_pos >= m_script.size())
            return -1;
        const Packet& p = m_script[m_pos++];
        std::memcpy(tag, p.tag.data(), 4);
        tag[4] = '\0';
        const int n = std::min<int>(static_cast<int>(p.bytes.size()), *size);
        if (n > 0)
            std::memcpy(buffer, p.bytes.data(), static_cast<size_t>(n));
        *size = n;
        if (p.front >= 0) {
            m_maxFront = std::max(m_maxFront, p.front);
            if (!m_frontReadAfterSeek.empty())
                ++m_frontReadAfterSeek.back();
        }
        return 4;
    }
    bool LoadIndex(const char*, _tagMediaInfo*) override { return false; }
    void SetReserved(int) override {}
    int* GetVideoSize(int out[2], int) override { return out[0] = 64, out[1] = 36, out; }
    int GetFps(int channel) override { return channel == 0 ? fps : fpsRear; }
    void GetAudioFormat(int* b, int* r) override { *b = bits, *r = rate; }
    int Read(void*, int) override { return 0; }
    int Seek(long, int) override { return 0; }
    int Tell() override { return 0; }
    int GetTotalFrames() override { return 0; }
    // Lands on the front packet of the frame at the time (whole seconds when reporting time).
    int SeekToTime(float seconds) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_seeks.push_back(seconds);
        m_frontReadAfterSeek.push_back(0);
        const int f = fps == 0 ? 30 : fps;
        const int whole = static_cast<int>(seconds);
        const int frame = reportsTime ? whole * f : static_cast<int>(seconds * f + 0.5f);
        for (size_t i = 0; i < m_script.size(); ++i)
            if (m_script[i].front >= frame) {
                m_pos = i;
                m_landing = m_script[i].front;
                break;
            }
        return reportsTime ? whole : 0;
    }
    bool SeekReportsTime() override { return reportsTime; }
    int SeekLandingFrame() override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return reportsLanding ? m_landing : -1;
    }

private:
    void Note(const char* n)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_calls.push_back(n);
    }

    std::mutex m_mutex;  // guards everything below
    std::condition_variable m_cond;
    std::vector<Packet> m_script;
    size_t m_pos = 0;
    bool m_open = false;
    bool m_hold = false, m_parked = false;
    std::vector<float> m_seeks;
    std::vector<int> m_frontReadAfterSeek;
    int m_maxFront = -1;
    int m_landing = -1;
    std::vector<std::string> m_calls;
};

struct DecodeCall {
    int channel;  // 0, 1; 10/11: Redraw of channel 0/1
    uint32_t id;  // the packet's number (front n, rear 0x10000 + n)
    bool show;
    int curFrame;  // the engine's m_nCurFrame at the call
};

class RecordingDecoder : public VMediaDecoder {
public:
    explicit RecordingDecoder(CKWOMediaPlayer* engine = nullptr) : m_engine(engine) {}
    std::function<bool(int channel, uint32_t id)> accept;  // DecodeAndShow's result; default true

    std::vector<DecodeCall> Calls()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_calls;
    }
    size_t CallCount()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_calls.size();
    }
    int captures = 0;

    bool Init() override { return true; }
    void Release() override {}
    void ClearPictures() override { ++clears; }
    std::atomic<int> clears{0};
    bool DecodeAndShow(int channel, VideoPane* window, const unsigned char* data, int length,
                       bool show) override
    {
        const uint32_t id = PacketId(data, length, 5);
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_calls.push_back({channel, id, show, m_engine ? m_engine->m_nCurFrame.load() : 0});
        }
        return !window ? false : accept ? accept(channel, id) : true;
    }
    bool Redraw(int channel, VideoPane*) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_calls.push_back({10 + channel, 0, true, m_engine ? m_engine->m_nCurFrame.load() : 0});
        return true;
    }
    void SetContrast(int, int) override {}
    void SetBrightness(int, int) override {}
    void SetFlipMode(int, int) override {}
    bool CaptureFrame(int, const char*) override { return ++captures, true; }

private:
    CKWOMediaPlayer* m_engine;
    std::mutex m_mutex;  // guards m_calls
    std::vector<DecodeCall> m_calls;
};

struct AudioCall {
    std::string name;  // Pause, Restart, Discard
    int runState;      // the engine's run state at the call
    bool operator==(const AudioCall& o) const { return name == o.name && runState == o.runState; }
};

// Like the wave-out output: a pause finds both device blocks full, so Play waits until Restart
// (then its block plays) or Discard (then it is dropped, and the device's two blocks are free:
// the next two Plays are kept while paused and play at the restart).
class RecordingAudio : public VAudio {
public:
    explicit RecordingAudio(CKWOMediaPlayer* engine = nullptr) : m_engine(engine) {}
    int playDelayMs = 0;  // each Play blocks this long, like a device that is slow to free blocks
    bool opens = true;

    // Blocks played (kept while paused: once restarted).
    std::vector<uint32_t> Blocks()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_blocks;
    }
    std::vector<AudioCall> Calls()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_calls;
    }
    // Blocks handed on (their ids) and discards (-1), in the order they came.
    std::vector<int64_t> Sequence()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_sequence;
    }
    bool Paused()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_paused;
    }
    void Pause() override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        Note("Pause");
        m_paused = true;
        m_room = 0;
    }
    void Restart() override
    {
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            Note("Restart");
            m_paused = false;
            m_blocks.insert(m_blocks.end(), m_kept.begin(), m_kept.end());
            m_kept.clear();
        }
        m_cond.notify_all();
    }
    void Discard() override
    {
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            Note("Discard");
            m_sequence.push_back(-1);
            ++m_discards;
            m_kept.clear();
            m_room = 2;
        }
        m_cond.notify_all();
    }
    bool Open(int, int) override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        ++m_opens;
        return opens;
    }
    int Close() override
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        ++m_closes;
        return 1;
    }
    int Opens()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_opens;
    }
    int Reopen() override { return 0; }
    // Calls to Play that have not returned yet (the feeder's thread inside the device).
    int InPlay() const { return m_inPlay.load(); }
    void Play(const unsigned char* data, unsigned length) override
    {
        struct Inside {
            std::atomic<int>& count;
            explicit Inside(std::atomic<int>& c) : count(c) { ++count; }
            ~Inside() { --count; }
        } inside(m_inPlay);
        std::unique_lock<std::mutex> lk(m_mutex);
        const int discards = m_discards;  // a Discard from here on drops this block
        if (playDelayMs) {
            lk.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(playDelayMs));
            lk.lock();
        }
        m_cond.wait(lk, [&] { return !m_paused || m_room > 0 || m_discards != discards; });
        if (m_discards != discards)
            return;  // dropped while it waited
        const uint32_t id = PacketId(data, static_cast<int>(length), 0);
        m_sequence.push_back(id);
        if (m_paused) {
            --m_room;
            m_kept.push_back(id);
        } else {
            m_blocks.push_back(id);
        }
    }
    int CheckResult(int code) override { return code; }

private:
    void Note(const char* name)  // with m_mutex held
    {
        m_calls.push_back({name, m_engine ? m_engine->GetRunState() : -1});
    }

    CKWOMediaPlayer* m_engine;
    std::atomic<int> m_inPlay{0};
    std::mutex m_mutex;  // guards everything below
    std::condition_variable m_cond;
    std::vector<uint32_t> m_blocks;
    std::vector<uint32_t> m_kept;  // handed on while paused
    std::vector<AudioCall> m_calls;
    std::vector<int64_t> m_sequence;
    bool m_paused = false;
    int m_room = 0;  // blocks a paused device still takes
    int m_discards = 0;
    int m_opens = 0, m_closes = 0;
};

}  // namespace fakes
