#pragma once
// The picture output of both video channels (0 front, 1 rear): decodes each channel's H.264
// packets, converts the newest picture (the part of it in the pane's view, taken from the
// full-size decoded picture) to BGR at the pane's size, flips it as the channel asks
// and presents it to the channel's VideoPane. Also sets brightness and contrast per channel and
// saves a channel's last picture as a JPEG file.
//
// Threads: DecodeAndShow and Redraw run on the playback thread; SetBrightness, SetContrast,
// SetFlipMode and CaptureFrame come from the window's thread.
// Locks: m_syncDecode[c] guards channel c's decoder (decode, conversion, colour setters,
// capture) and channel c's image; it is held while the picture is presented, so the pane's
// repaint callback must not call back into this object. Order: a channel lock before the pane's
// lock. The flip modes are atomics, read when a picture is painted.
#include <atomic>
#include <cstdint>
#include <vector>

#include "media/VMediaDecoder.h"
#include "output/CFFMH264_Decoder.h"
#include "platform/CSync.h"
#include "platform/VideoPane.h"

class CDecoder : public VMediaDecoder {
public:
    CDecoder();
    ~CDecoder();

    CDecoder(const CDecoder&) = delete;
    CDecoder& operator=(const CDecoder&) = delete;

    bool Init() override;
    void Release() override;
    // Each channel's decoder made anew and its image black, under the channel's lock; until the
    // next picture Redraw presents black and CaptureFrame has nothing to save.
    void ClearPictures() override;
    // False for a channel other than 0 or 1, for a null window (the packet is still decoded
    // with channel 0's decoder into a 1280 x 720 image, which nothing shows) and for a pane of
    // zero width or height (also one wider or taller than the converter's limit: the packet is
    // decoded, nothing converted or presented); true otherwise, picture or not. With show false the picture is only decoded (no
    // conversion, nothing presented), so the pictures on the way to a seek's frame cost no more
    // than their decoding.
    bool DecodeAndShow(int channel, VideoPane* window, const unsigned char* data, int length,
                       bool show) override;
    // Presents the channel's last picture again at the pane's present size and view (a paused
    // picture zooms without decoding again).
    bool Redraw(int channel, VideoPane* window) override;
    // value / 10 + 1, limited to 0.01 .. 2.0.
    void SetContrast(int channel, int value) override;
    // value / 10, not limited.
    void SetBrightness(int channel, int value) override;
    // 1 upside down, 2 turned by 180 degrees, 3 mirrored left to right, anything else none.
    void SetFlipMode(int channel, int mode) override;
    // Saves the last picture at the stream's size, unflipped, as JPEG (".jpg"/".jpeg").
    bool CaptureFrame(int channel, const char* path) override;

    // Diagnostics for callers and tests (each takes the channel's lock).
    int GetFlipMode(int channel) const;
    float GetBrightness(int channel);
    float GetContrast(int channel);
    // Copies the channel's pane-size image out (packed BGR); false while it has none.
    bool CopyChannelImage(int channel, std::vector<uint8_t>& out, int* width, int* height);
    // Size the channel decoder's stream reports (0, 0 before its first parameter sets).
    void GetPictureSize(int channel, int* width, int* height);
    // Packets refused and pictures with errors concealed by the channel's decoder since Init or
    // ClearPictures.
    int GetDecodeErrors(int channel);

    // Size of the image that a null window decodes into.
    static constexpr int kDiagnosticWidth = 1280;
    static constexpr int kDiagnosticHeight = 720;

private:
    // A BGR24 picture buffer reused from call to call; rows padded to 64 bytes, which keeps the
    // converter's vector stores inside the buffer and aligned.
    struct Image {
        std::vector<uint8_t> pixels;
        int width = 0, height = 0, stride = 0;
        // Resizes when the size changed (new content black); keeps the content otherwise.
        void Allocate(int w, int h);
        uint8_t* data() { return pixels.data(); }
    };

    static int ClampChannel(int channel) { return channel < 0 ? 0 : (channel > 1 ? 1 : channel); }
    static bool IsJpegPacket(const unsigned char* data, int length);
    static bool PaneSizeUsable(int width, int height);
    // Converts the view's part of the last picture into channel's image and flips it; caller
    // holds the lock.
    bool ConvertAndFlip(int channel, const VideoPane::View& view);
    // The view (of the picture as shown, flipped) in pixels of the decoded width x height.
    static CFFMH264_Decoder::Part PartOf(const VideoPane::View& view, int flipMode, int width, int height);

    CFFMH264_Decoder m_decoder[2];
    std::atomic<int> m_nFlipMode[2];
    Image m_img[2];
    CSync m_syncDecode[2];
};
