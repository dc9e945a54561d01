#pragma once
// A sound output that forwards to another and tells the observing parser which block the
// output was handed, so that the media time of the sound being played follows what really
// reached the device (the engine drops sound still queued at a seek or a stop).
// It also finds the start of each beep in the blocks (16-bit sound: a sample of magnitude 8000
// or more after half a second below it), as a byte offset among the bytes handed to the device
// since it was opened, so that a beep can be set against the picture shown with it.
// Pause and Restart are passed on. A Discard resets the device, whose played count starts again
// at 0: the parser's device notes and the beep offsets start again with it, as at an open. A
// block the feeder hands on while the discard runs may then be matched on the wrong side of it;
// headless play never discards (it pauses without seeking or stopping while paused).
// Threads: Play runs on the media clock's feeder thread, Open/Close/Reopen/Pause/Restart/Discard
// on the playback or window thread, BeepOnsets and BytesPerMs on any thread; m_mutex guards the beep state; the
// parser guards its own state.
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/VAudio.h"

class CObservedParser;

class CObservedAudio : public VAudio {
public:
    CObservedAudio(VAudio& inner, CObservedParser& parser) : m_inner(inner), m_parser(parser) {}

    bool Open(int bitsPerSample, int samplesPerSecond) override;
    int Close() override { return m_inner.Close(); }
    int Reopen() override;
    void Play(const unsigned char* data, unsigned length) override;
    int CheckResult(int code) override { return m_inner.CheckResult(code); }
    void Pause() override { m_inner.Pause(); }
    void Restart() override { m_inner.Restart(); }
    void Discard() override;
    void SetTempo(double tempo) override { m_inner.SetTempo(tempo); }
    void SetVolume(int volume, bool mute) override { m_inner.SetVolume(volume, mute); }

    std::vector<uint64_t> BeepOnsets();
    double BytesPerMs();

private:
    // The device counts from 0 again (open, reopen, discard).
    void CountFromZero(int bitsPerSample, int samplesPerSecond);
    void CountFromZero();  // in the format kept

    VAudio& m_inner;
    CObservedParser& m_parser;
    std::mutex m_mutex;  // guards everything below
    std::vector<uint64_t> m_onsets;
    uint64_t m_bytes = 0;       // handed to the device since the open
    uint64_t m_quietSince = 0;  // byte offset of the last loud sample
    bool m_loud = false;        // a loud sample was seen since the open
    int m_bits = 16, m_rate = 8000;
};
