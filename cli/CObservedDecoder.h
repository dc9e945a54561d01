#pragma once
// A picture output that forwards to another and reports every picture that it showed, with the
// playback engine's front picture count at that moment, to an observer.
// Threads: DecodeAndShow and Redraw run on the engine's playback thread, and so does the
// observer; the setters and CaptureFrame come from the owner's thread and only forward.
#include <functional>

#include "media/VMediaDecoder.h"

class CKWOMediaPlayer;

class CObservedDecoder : public VMediaDecoder {
public:
    // channel 0 or 1; curFrame: the engine's m_nCurFrame (for a front picture, its number + 1).
    using Observer = std::function<void(int channel, int curFrame, VideoPane* window)>;

    CObservedDecoder(VMediaDecoder& inner, const CKWOMediaPlayer& engine, Observer observer)
        : m_inner(inner), m_engine(engine), m_observer(std::move(observer)) {}

    bool Init() override { return m_inner.Init(); }
    void Release() override { m_inner.Release(); }
    void ClearPictures() override { m_inner.ClearPictures(); }
    // A picture counts as shown when the output was asked to show it and handled it.
    bool DecodeAndShow(int channel, VideoPane* window, const unsigned char* data, int length,
                       bool show) override;
    bool Redraw(int channel, VideoPane* window) override { return m_inner.Redraw(channel, window); }
    void SetContrast(int channel, int value) override { m_inner.SetContrast(channel, value); }
    void SetBrightness(int channel, int value) override { m_inner.SetBrightness(channel, value); }
    void SetFlipMode(int channel, int mode) override { m_inner.SetFlipMode(channel, mode); }
    bool CaptureFrame(int channel, const char* path) override { return m_inner.CaptureFrame(channel, path); }

private:
    VMediaDecoder& m_inner;
    const CKWOMediaPlayer& m_engine;
    Observer m_observer;
};
