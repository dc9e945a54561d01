#pragma once
// A sound output that forwards to another and tells the observing parser which block the
// output was handed, so that the media time of the sound being played follows what really
// reached the device (the engine drops sound still queued at a seek or a stop).
// Threads: Play runs on the media clock's feeder thread, Open/Close/Reopen on the playback or
// window thread; the parser guards its own state.
#include "output/VAudio.h"

class CObservedParser;

class CObservedAudio : public VAudio {
public:
    CObservedAudio(VAudio& inner, CObservedParser& parser) : m_inner(inner), m_parser(parser) {}

    bool Open(int bitsPerSample, int samplesPerSecond) override;
    int Close() override { return m_inner.Close(); }
    int Reopen() override;
    void Play(const unsigned char* data, unsigned length) override;
    int CheckResult(int code) override { return m_inner.CheckResult(code); }

private:
    VAudio& m_inner;
    CObservedParser& m_parser;
};
