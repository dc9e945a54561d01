#pragma once
// H.264 decoding of one video channel over libavcodec, and conversion of the last decoded
// picture to packed BGR24 of any size over libswscale, with per-channel brightness and contrast.
//
// Ownership: the object owns its decoding context, picture records, packet record and
// conversion context from Open until Close or destruction (Close is idempotent, the destructor
// calls it).
// Threads: no lock of its own. Decode, ConvertTo and the colour setters of one object must not
// run at the same time; CDecoder serialises them with one lock per channel. Decoding runs on
// the caller's thread only; ConvertTo also hands bands of the picture to the conversion
// context's worker threads and returns when they are done.
#include <cstdint>
#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

class CFFMH264_Decoder {
public:
    CFFMH264_Decoder();
    virtual ~CFFMH264_Decoder();

    CFFMH264_Decoder(const CFFMH264_Decoder&) = delete;
    CFFMH264_Decoder& operator=(const CFFMH264_Decoder&) = delete;

    // Finds the H.264 decoder and opens one context with no fields set: size, format and
    // everything else come from the parameter sets in the stream. False if none is available
    // or opening fails; then every later Decode fails.
    bool Open();
    // Releases the conversion context, the decoding context and the picture records.
    void Close();
    // A fresh decoding context, as after Open, for the next stream: no parameter set, reference
    // picture or last picture of the stream before is kept (brightness and contrast are). The
    // next picture then comes only from that stream's own key frame. False as Open.
    bool Reset();

    // Feeds one packet (the data need live only for the call) and takes every picture that it
    // lets out, keeping the newest. True only when at least one picture came out.
    bool Decode(const unsigned char* data, int length);

    // The decoding context's picture size; 0, 0 before Open and until the stream tells it.
    void GetPictureSize(int* width, int* height) const;
    // The size of the last decoded picture; false (and 0, 0) before the first one.
    bool GetLastPictureSize(int* width, int* height) const;

    // Converts the last decoded picture to BGR24 (top row first) of the given size into the
    // caller's buffer of height rows of stride bytes; only width * 3 bytes of each row are
    // written. Returns the rows written; 0 when nothing was converted (the buffer is then
    // untouched). Sizes above kMaxSize in either direction are refused.
    static constexpr int kMaxSize = 16384;
    int ConvertTo(unsigned char* dst, int stride, int width, int height);
    // The same from the part of the last picture at (x, y) of w x h of its pixels (a zoomed
    // view), limited to the picture; the whole picture when that leaves nothing. A new part
    // size makes a new conversion context, a part of the same size elsewhere does not.
    struct Part {
        int x = 0, y = 0, w = 0, h = 0;
    };
    int ConvertTo(unsigned char* dst, int stride, int width, int height, const Part& part);

    void SetBrightness(float brightness);
    void SetContrast(float contrast);

    float GetBrightness() const { return m_fBrightness; }
    float GetContrast() const { return m_fContrast; }

    // 16.16 fixed point, truncated toward zero (0.3 gives 19660).
    static int ToFixed16(float value);

    // Packets the decoding context refused, and pictures it let out with errors concealed
    // (references missing, slices damaged), since Open or Reset.
    int DecodeErrors() const { return m_nDecodeErrors; }

    // Diagnostics for callers and tests.
    int PacketSize() const;                 // size field of the reused packet record
    int ConversionContextsMade() const { return m_nSwsMade; }
    bool HasConversionContext() const { return m_pSwsCtx != nullptr; }
    // The colour adjustment that the present conversion context carries; false without one.
    bool GetColorAdjustment(int* brightness, int* contrast, int* saturation) const;

    // The conversion splits each picture into bands converted by the conversion context's own
    // worker threads (at most this many; one on a single-CPU machine), one band per
    // kPixelsPerConversionBand output pixels: a pane-sized picture (640 x 360 and smaller) is
    // converted on the caller's thread, where handing bands to workers costs more wake-ups and
    // CPU time than it saves.
    static constexpr int kMaxConversionThreads = 8;
    static constexpr int kPixelsPerConversionBand = 640 * 360;
    static int ConversionThreads(int dstW, int dstH);

private:
    void ApplyColorAdjustment();
    static SwsContext* MakeScaler(int srcW, int srcH, int srcFmt, int dstW, int dstH);

    AVPacket* m_packet = nullptr;           // reused for every packet; only data and size set
    const AVCodec* m_pCodec = nullptr;
    AVCodecContext* m_pCodecCtx = nullptr;
    AVFrame* m_pFrame = nullptr;            // last decoded picture (a reference of its own)
    AVFrame* m_pRecvFrame = nullptr;        // receives pictures before they replace m_pFrame
    AVFrame* m_pDstFrame = nullptr;         // wraps the caller's buffer for one conversion
    AVFrame* m_pPartFrame = nullptr;        // a cropped reference to m_pFrame for one conversion
    SwsContext* m_pSwsCtx = nullptr;
    float m_fBrightness = 0.0f;
    float m_fContrast = 1.0f;
    int m_nDstWidth = 0, m_nDstHeight = 0;  // destination size that m_pSwsCtx was made for
    int m_nSrcWidth = 0, m_nSrcHeight = 0;  // source size and format that m_pSwsCtx was made for
    int m_nSrcFormat = -1;
    int m_nSwsMade = 0;
    int m_nDecodeErrors = 0;
    std::vector<uint8_t> m_scratch;         // conversions of widths that are not a multiple of 8
};
