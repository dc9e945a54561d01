/*
 * Builds a new H.264 clip from the packets of one or two camera channels, with optional caption
 * lines. Open fixes the layout and sets up a decoder for each channel shown and one encoder. Feed
 * decodes packets and keeps the newest picture of each channel; Emit scales those pictures
 * straight into the encoder's planes, draws the text and encodes one frame. The two are
 * independent, so a channel that got no new picture is shown again as it was. Flush comes after
 * the last Emit, and Close releases everything.
 */
#include "output/CClipComposer.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "output/BitmapFont.h"
#include "output/YuvPicture.h"

namespace {

// Chroma planes have half the size in each direction, so sizes and positions must be even: 1081
// becomes 1080, and anything below 2 becomes 2.
int Even(int v)
{
    return std::max(2, v & ~1);
}

// Dims the rectangle to a third of its brightness and half its colour, so that text drawn on it
// reads over any picture (the camera's own captions among them). Clipped to the picture.
void Darken(YuvPicture& pic, int x0, int y0, int x1, int y1)
{
    // Starting on an even pixel keeps the dimmed luma and chroma on the same spot.
    x0 = std::max(0, x0) & ~1;
    y0 = std::max(0, y0) & ~1;
    x1 = std::min(pic.Width(), x1);
    y1 = std::min(pic.Height(), y1);
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = pic.RowY(y);
        // Scales the distance from black (16), so black stays black and white at 235 becomes 89.
        for (int x = x0; x < x1; ++x)
            row[x] = static_cast<uint8_t>(16 + (row[x] - 16) / 3);
        if (y % 2 == 0) {
            uint8_t* u = pic.RowU(y / 2);
            uint8_t* v = pic.RowV(y / 2);
            for (int x = x0 / 2; x < (x1 + 1) / 2; ++x) {
                // Pulls the colour halfway to neutral grey (128): 200 becomes 164.
                u[x] = static_cast<uint8_t>(128 + (u[x] - 128) / 2);
                v[x] = static_cast<uint8_t>(128 + (v[x] - 128) / 2);
            }
        }
    }
}

}  // namespace

CClipComposer::~CClipComposer()
{
    Close();
}

bool CClipComposer::Open(const Settings& s, std::string* error)
{
    Close();
    m_settings = s;
    const bool front = s.picture != Picture::Rear;
    const bool rear = s.picture != Picture::Front;
    // Only channels the layout shows need a size. The check also keeps zero out of the divisions
    // by the rear's height and width below.
    if ((front && (s.frontWidth <= 0 || s.frontHeight <= 0)) || (rear && (s.rearWidth <= 0 || s.rearHeight <= 0))) {
        if (error)
            *error = "the recording does not say the size of a channel the clip shows";
        return false;
    }
    // Each rectangle is x, y, width, height in the output. A width left at 0 marks a channel that
    // is not shown, which the decoder setup and Emit both test.
    std::memset(m_rect, 0, sizeof m_rect);
    switch (s.picture) {
    case Picture::Front:
        m_nWidth = Even(s.frontWidth);
        m_nHeight = Even(s.frontHeight);
        m_rect[0][2] = m_nWidth;
        m_rect[0][3] = m_nHeight;
        break;
    case Picture::Rear:
        m_nWidth = Even(s.rearWidth);
        m_nHeight = Even(s.rearHeight);
        m_rect[1][2] = m_nWidth;
        m_rect[1][3] = m_nHeight;
        break;
    case Picture::SideBySide: {
        // The rear at the front's height, its own shape kept.
        const int h = Even(s.frontHeight);
        // A 1280x720 rear beside a 1920x1080 front is scaled to 1920x1080, giving a 3840x1080
        // clip. The product is taken in 64 bits so that large sizes do not overflow.
        const int rw = Even(static_cast<int>(static_cast<int64_t>(s.rearWidth) * h / s.rearHeight));
        m_nWidth = Even(s.frontWidth) + rw;
        m_nHeight = h;
        m_rect[0][2] = Even(s.frontWidth);
        m_rect[0][3] = h;
        m_rect[1][0] = Even(s.frontWidth);
        m_rect[1][2] = rw;
        m_rect[1][3] = h;
        break;
    }
    case Picture::PictureInPicture: {
        // The rear a third of the front's width, in the lower right corner.
        m_nWidth = Even(s.frontWidth);
        m_nHeight = Even(s.frontHeight);
        // For a 1920x1080 front and a 1280x720 rear the inset is 640x360 with a margin of 48, so
        // its corner lies at 1232, 672.
        const int iw = Even(m_nWidth / 3);
        const int ih = Even(static_cast<int>(static_cast<int64_t>(s.rearHeight) * iw / s.rearWidth));
        const int margin = Even(m_nWidth / 40);
        m_rect[0][2] = m_nWidth;
        m_rect[0][3] = m_nHeight;
        m_rect[1][0] = std::max(0, m_nWidth - iw - margin) & ~1;
        m_rect[1][1] = std::max(0, m_nHeight - ih - margin) & ~1;
        m_rect[1][2] = std::min(iw, m_nWidth);
        // A rear much taller than wide could come out higher than the whole picture; it is cut to
        // fit, at the price of its shape.
        m_rect[1][3] = std::min(ih, m_nHeight);
        break;
    }
    }

    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    m_pPacket = av_packet_alloc();
    if (!h264 || !m_pPacket) {
        if (error)
            *error = "the H.264 decoder is not available";
        Close();
        return false;
    }
    for (int c = 0; c < 2; ++c) {
        // A channel not shown gets no decoder, and Feed drops its packets for that reason.
        if (m_rect[c][2] == 0)
            continue;
        m_pDecoder[c] = avcodec_alloc_context3(h264);
        m_pPicture[c] = av_frame_alloc();
        if (!m_pDecoder[c] || !m_pPicture[c]) {
            if (error)
                *error = "out of memory";
            Close();
            return false;
        }
        // One thread and low delay: each access unit gives its picture at once, so that the
        // pictures stay in step with the packets that carry them.
        m_pDecoder[c]->thread_count = 1;
        m_pDecoder[c]->flags |= AV_CODEC_FLAG_LOW_DELAY;
        if (avcodec_open2(m_pDecoder[c], h264, nullptr) < 0) {
            if (error)
                *error = "the H.264 decoder cannot be opened";
            Close();
            return false;
        }
    }
    m_pScratch = av_frame_alloc();
    H264Encoder::Settings enc;
    enc.width = m_nWidth;
    enc.height = m_nHeight;
    enc.fps = s.fps > 0 ? s.fps : 30;
    // Without a given interval there is one key frame for each second of pictures.
    enc.keyInterval = s.keyInterval > 0 ? s.keyInterval : enc.fps;
    enc.preset = s.preset;
    enc.threads = s.threads;
    enc.crf = s.crf;
    if (!m_pScratch || !m_encoder.Open(enc, error)) {
        Close();
        return false;
    }
    return true;
}

void CClipComposer::Close()
{
    m_encoder.Close();
    for (int c = 0; c < 2; ++c) {
        avcodec_free_context(&m_pDecoder[c]);
        av_frame_free(&m_pPicture[c]);
        // Unlike the other free calls here, this one does not clear the pointer, so the next line
        // does. That lets Close run again, as it does at each Open, on a failed Open and in the
        // destructor.
        sws_freeContext(m_pScaler[c]);
        m_pScaler[c] = nullptr;
        m_bHasPicture[c] = false;
    }
    av_frame_free(&m_pScratch);
    av_packet_free(&m_pPacket);
}

void CClipComposer::Feed(int channel, const uint8_t* data, int size)
{
    if (channel < 0 || channel > 1 || !m_pDecoder[channel] || size <= 0)
        return;
    // The packet gets a buffer of its own with the zeroed padding that the decoder may read beyond
    // the data; the caller's bytes need not have it.
    if (av_new_packet(m_pPacket, size) < 0)
        return;
    std::memcpy(m_pPacket->data, data, static_cast<size_t>(size));
    const int sent = avcodec_send_packet(m_pDecoder[channel], m_pPacket);
    av_packet_unref(m_pPacket);
    if (sent < 0)
        return;  // a damaged unit: the last picture stays
    // Received into the scratch frame because the call clears its target first, even when it has
    // no picture to give. The shown picture is thus replaced only once a new one exists; if
    // several come, the last one stays.
    while (avcodec_receive_frame(m_pDecoder[channel], m_pScratch) >= 0) {
        // The target must be empty before the move, or its old buffers would leak.
        av_frame_unref(m_pPicture[channel]);
        av_frame_move_ref(m_pPicture[channel], m_pScratch);
        m_bHasPicture[channel] = true;
    }
}

bool CClipComposer::HasPicture(int channel) const
{
    return channel >= 0 && channel < 2 && m_bHasPicture[channel];
}

void CClipComposer::Place(int c, int x, int y, int w, int h)
{
    AVFrame* f = m_pPicture[c];
    // Reuses the scaler while sizes and format stay the same and makes a new one when they change,
    // so a stream may change its size midway.
    m_pScaler[c] = sws_getCachedContext(m_pScaler[c], f->width, f->height, static_cast<AVPixelFormat>(f->format), w,
                                        h, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_pScaler[c])
        return;
    uint8_t* dst[3];
    int stride[3];
    for (int i = 0; i < 3; ++i) {
        stride[i] = m_encoder.Stride(i);
        // Chroma positions are half the luma ones: an inset at 1232, 672 starts at 616, 336 there.
        const int sx = i == 0 ? x : x / 2, sy = i == 0 ? y : y / 2;
        dst[i] = m_encoder.Plane(i) + sy * stride[i] + sx;
    }
    sws_scale(m_pScaler[c], f->data, f->linesize, 0, f->height, dst, stride);
}

bool CClipComposer::Emit(const std::string& text, std::vector<std::vector<uint8_t>>* units,
                         std::vector<bool>* keys, std::string* error)
{
    if (!m_encoder.Plane(0)) {
        if (error)
            *error = "the encoder is not open";
        return false;
    }
    // Black first: a channel without a picture yet, and any strip the layout leaves.
    std::memset(m_encoder.Plane(0), 16, static_cast<size_t>(m_encoder.Stride(0)) * m_nHeight);
    std::memset(m_encoder.Plane(1), 128, static_cast<size_t>(m_encoder.Stride(1)) * (m_nHeight / 2));
    std::memset(m_encoder.Plane(2), 128, static_cast<size_t>(m_encoder.Stride(2)) * (m_nHeight / 2));
    // The front under the inset: front first.
    for (int c = 0; c < 2; ++c) {
        if (m_rect[c][2] > 0 && m_bHasPicture[c])
            Place(c, m_rect[c][0], m_rect[c][1], m_rect[c][2], m_rect[c][3]);
    }
    if (m_settings.overlay && !text.empty()) {
        YuvPicture pic(m_encoder.Plane(0), m_encoder.Stride(0), m_encoder.Plane(1), m_encoder.Stride(1),
                       m_encoder.Plane(2), m_encoder.Stride(2), m_nWidth, m_nHeight);
        // Lines at the upper left, as large as the narrowest of them allows (a small picture
        // keeps the font's own size).
        std::vector<std::string> lines;
        // Starting at 1 keeps the division by the line length below from dividing by zero when the
        // text holds only line breaks.
        size_t from = 0, longest = 1;
        // The comparison includes the size itself, so a text ending in a line break gets a last
        // empty line.
        while (from <= text.size()) {
            const size_t nl = text.find('\n', from);
            lines.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
            longest = std::max(longest, lines.back().size());
            if (nl == std::string::npos)
                break;
            from = nl + 1;
        }
        const int margin = std::max(2, m_nHeight / 60);
        // Side by side, the text has to fit the front's part, not the whole width.
        const int textWidth = m_rect[0][2] > 0 ? m_rect[0][2] : m_nWidth;
        const int byWidth = (textWidth - 2 * margin) / (static_cast<int>(longest) * BitmapFont::kAdvance);
        // At 1920x1080 the height allows scale 6 and the margin is 18. Lines of 40 characters
        // would fit at 7, so 6 is used; lines of 60 fit only at 5.
        const int scale = std::max(1, std::min(m_nHeight / 180, byWidth));
        const int lineStep = BitmapFont::TextHeight(scale) + 2 * scale;
        // Dims one box behind all lines before any is drawn, since dimming later would darken the
        // letters. Three lines of at most 40 characters at scale 6 need 1476x189.
        Darken(pic, 0, 0, margin + BitmapFont::TextWidth(std::string(longest, ' '), scale) + margin,
               margin + lineStep * static_cast<int>(lines.size()) + margin / 2);
        int y = margin;
        for (const std::string& line : lines) {
            BitmapFont::Draw(pic, margin, y, line, scale, 235);
            y += lineStep;
        }
    }
    return m_encoder.Encode(units, keys, error);
}

// Draws nothing itself: pictures fed after the last Emit do not reach the clip.
bool CClipComposer::Flush(std::vector<std::vector<uint8_t>>* units, std::vector<bool>* keys, std::string* error)
{
    return m_encoder.Flush(units, keys, error);
}
