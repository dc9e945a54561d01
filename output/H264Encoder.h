// H.264 encoder for generated recordings: libavcodec's libx264 configured the way a dash camera
// writes its streams: Annex B byte stream, no B-frames, no access-unit delimiters, SPS and PPS
// in-band before every IDR, a fixed key-frame interval, one slice per picture (so every access
// unit starts with a four-byte start code and a P picture's NAL header byte is 0x41).
//
// Threads: one instance is used by one thread at a time; separate instances may encode on
// separate threads at once (libx264 runs with Settings::threads threads of its own per instance,
// one unless asked).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class H264Encoder {
public:
    struct Settings {
        int width = 0, height = 0;
        int fps = 30;
        int keyInterval = 24;
        int64_t bitRate = 2000000;          // bits per second, average
        std::string preset = "ultrafast";
        int threads = 1;                    // libx264's threads; 0: as many as it likes
        int crf = 0;                        // constant quality 1..51 instead of bitRate; 0: bitRate
    };

    H264Encoder();
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    bool Open(const Settings& settings, std::string* error);
    void Close();

    // The picture to fill before Encode: planar YUV 4:2:0, BT.601 limited range.
    uint8_t* Plane(int i);
    int Stride(int i) const;

    // Encodes the picture in the planes. Every access unit finished by this call is appended to
    // `units` (without B-frames that is one per call once the encoder runs). A key flag is
    // appended to `keys` for each.
    bool Encode(std::vector<std::vector<uint8_t>>* units, std::vector<bool>* keys, std::string* error);
    // Drains the encoder at the end of the stream.
    bool Flush(std::vector<std::vector<uint8_t>>* units, std::vector<bool>* keys, std::string* error);

private:
    bool Receive(std::vector<std::vector<uint8_t>>* units, std::vector<bool>* keys, std::string* error);

    AVCodecContext* m_pCtx = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVPacket* m_pPacket = nullptr;
    int64_t m_nPts = 0;
};
