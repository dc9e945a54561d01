#pragma once
// The abstract picture output that the engine drives: decodes and paints both channels.
// Slot order as the engine relies on it. No virtual destructor by design of the interface.
class VideoPane;

class VMediaDecoder {
public:
    virtual bool Init() = 0;
    virtual void Release() = 0;
    // Forgets both channels' streams and last pictures (the engine's open and stop, on the
    // thread that runs them, with no decode under way): the next recording's pictures come only
    // from its own key frames, and a redraw meanwhile shows none of the recording before.
    virtual void ClearPictures() = 0;
    // show false decodes only, on the playback thread: the pictures on the way from a key frame
    // to a seek's frame (as fast as they come) and a step's picture (redrawn afterwards).
    virtual bool DecodeAndShow(int channel, VideoPane* window, const unsigned char* data, int length,
                               bool show) = 0;
    virtual bool Redraw(int channel, VideoPane* window) = 0;
    virtual void SetContrast(int channel, int value) = 0;
    virtual void SetBrightness(int channel, int value) = 0;
    virtual void SetFlipMode(int channel, int mode) = 0;
    virtual bool CaptureFrame(int channel, const char* path) = 0;

protected:
    ~VMediaDecoder() = default;
};
