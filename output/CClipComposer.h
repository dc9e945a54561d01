#pragma once
// The one picture of a re-encoded clip: decodes the front and rear H.264 of a recording
// (libavcodec), lays them out (one channel, side by side at the front's height, or the rear
// inset in the front's lower right corner), draws the telemetry text in with the built-in bitmap
// font (output/BitmapFont.h, no font file) and encodes the result with libx264 (output/
// H264Encoder.h: Annex B access units, SPS and PPS before every key frame).
//
// Ownership: the object owns its two decoders, its scalers and the encoder from Open until
// Close or destruction.
// Threads: no lock of its own; one object is used by one thread (the export worker). The
// encoder may run threads of its own (Settings::threads).
#include <cstdint>
#include <string>
#include <vector>

#include "output/H264Encoder.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

class CClipComposer {
public:
    enum class Picture { Front, Rear, SideBySide, PictureInPicture };
    struct Settings {
        Picture picture = Picture::Front;
        int frontWidth = 0, frontHeight = 0;  // the channels' sizes (as the recording says)
        int rearWidth = 0, rearHeight = 0;
        int fps = 30;
        bool overlay = true;                  // draw the text given to Emit
        int threads = 0;                      // the encoder's threads; 0: libx264 decides
        std::string preset = "veryfast";
        int crf = 23;
        int keyInterval = 30;
    };

    CClipComposer() = default;
    ~CClipComposer();
    CClipComposer(const CClipComposer&) = delete;
    CClipComposer& operator=(const CClipComposer&) = delete;

    bool Open(const Settings& settings, std::string* error);
    void Close();

    // The encoded picture's size.
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    // Decodes one access unit of a channel (0 front, 1 rear) and keeps its newest picture.
    // A packet the decoder refuses (damaged) leaves the last picture in place and is no error.
    void Feed(int channel, const uint8_t* data, int size);
    // Whether a channel has given a picture yet.
    bool HasPicture(int channel) const;
    // Lays out the newest pictures (black where a channel has none yet), draws `text` in and
    // encodes the result; finished access units are appended.
    bool Emit(const std::string& text, std::vector<std::vector<uint8_t>>* units, std::vector<bool>* keys,
              std::string* error);
    bool Flush(std::vector<std::vector<uint8_t>>* units, std::vector<bool>* keys, std::string* error);

private:
    // Scales channel's newest picture into the rectangle (x, y, w, h) of the encoder's planes.
    void Place(int channel, int x, int y, int w, int h);

    Settings m_settings;
    AVCodecContext* m_pDecoder[2] = {nullptr, nullptr};
    AVFrame* m_pPicture[2] = {nullptr, nullptr};  // the newest decoded picture per channel
    AVFrame* m_pScratch = nullptr;
    AVPacket* m_pPacket = nullptr;
    SwsContext* m_pScaler[2] = {nullptr, nullptr};
    bool m_bHasPicture[2] = {false, false};
    H264Encoder m_encoder;
    int m_nWidth = 0, m_nHeight = 0;
    int m_rect[2][4] = {};  // where each channel goes: x, y, w, h (w 0: not shown)
};
