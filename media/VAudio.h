#pragma once
// The abstract sound output. Slot order as the system's only implementation keeps it; the
// unnamed slots do nothing and nothing calls them.
class VAudio {
public:
    virtual bool Open(int bitsPerSample, int samplesPerSecond) = 0;
    virtual int Close() = 0;  // 1 on success, -1 on failure
    virtual void Reserved2(int, int) {}
    virtual int Reopen() = 0;  // wave-out result code
    virtual bool Reserved4() { return true; }
    virtual void Reserved5() {}
    // Queues one block; returns once it is queued on the device (or the output gave up).
    virtual void Play(const unsigned char* data, unsigned length) = 0;
    virtual void Reserved7(int) {}
    virtual void Reserved8() {}
    virtual void Reserved9(int) {}
    virtual void Reserved10(int) {}
    virtual ~VAudio() = default;
    virtual int CheckResult(int code) = 0;
    // Pause: the sound handed on stands still until Restart. Discard drops the sound handed on
    // (also a Play handing a block over at that moment) and leaves the pause as it is.
    virtual void Pause() {}
    virtual void Restart() {}
    virtual void Discard() {}
    // The tempo of the sound handed on from now on (1 as recorded), its pitch kept; an output
    // that cannot change it plays it as recorded.
    virtual void SetTempo(double) {}
    // The level of the sound from now on: volume 0 to 100, silent when muted or at 0; an output
    // without a level plays it as recorded. Any thread.
    virtual void SetVolume(int volume, bool mute) {}
};
