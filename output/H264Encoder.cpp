/*
 * Encodes pictures drawn in one reusable YUV 4:2:0 frame into H.264 access units through libx264.
 * After Open the caller fills the planes and calls Encode once per picture, then Flush once at the
 * end. Both hand the encoder's finished packets to Receive, which rewrites them and appends them
 * to the caller's vectors. Open, Encode, Flush and Receive report failure by returning false, with
 * a text when `error` is not null.
 */
#include "output/H264Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace {

std::string AvError(const char* what, int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(err, buf, sizeof buf);
    return std::string(what) + ": " + buf;
}

// Rewrites one encoder packet as a camera access unit: every NAL unit behind a four-byte start
// code, the encoder's own SEI (its version and option text) left out.
void RewriteAccessUnit(const uint8_t* p, size_t n, std::vector<uint8_t>* out)
{
    // Stays empty when the input holds no start code; bytes before the first one are dropped.
    out->clear();
    out->reserve(n);
    // Positions of NAL payloads: after each 00 00 01.
    auto nextStart = [&](size_t from) -> size_t {
        // Written as k + 2 < n because n - 2 would wrap around for inputs shorter than two bytes.
        for (size_t k = from; k + 2 < n; ++k) {
            if (p[k] == 0 && p[k + 1] == 0 && p[k + 2] == 1)
                return k;
        }
        // n means no further start code, and so also serves as the end of the last NAL unit.
        return n;
    };
    size_t sc = nextStart(0);
    while (sc < n) {
        size_t begin = sc + 3;
        size_t next = nextStart(begin);
        size_t end = next;
        // For 00 00 01 67 AA 00 00 00 01 68 the next 00 00 01 is found at 6, and trimming moves
        // the end from 6 to 5, leaving 67 AA. No payload is cut, since a NAL unit never ends in a
        // zero byte.
        while (end > begin && p[end - 1] == 0)  // zero bytes belong to the next start code
            --end;
        if (end > begin) {
            // The low five bits of the header byte are the NAL type: 0x41 gives 1 and 0x67 gives
            // 7, both kept; 0x06 gives 6, SEI, and is skipped.
            int type = p[begin] & 0x1F;
            if (type != 6) {
                static const uint8_t kStart[4] = {0, 0, 0, 1};
                out->insert(out->end(), kStart, kStart + 4);
                out->insert(out->end(), p + begin, p + end);
            }
        }
        sc = next;
    }
}

}  // namespace

H264Encoder::H264Encoder() = default;

H264Encoder::~H264Encoder()
{
    Close();
}

bool H264Encoder::Open(const Settings& s, std::string* error)
{
    // Opening again discards the previous encoder, including pictures it has not yet returned;
    // call Flush first to keep them.
    Close();
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        if (error)
            *error = "libx264 encoder not available in libavcodec";
        return false;
    }
    m_pCtx = avcodec_alloc_context3(codec);
    m_pFrame = av_frame_alloc();
    m_pPacket = av_packet_alloc();
    if (!m_pCtx || !m_pFrame || !m_pPacket) {
        if (error)
            *error = "out of memory";
        Close();
        return false;
    }
    m_pCtx->width = s.width;
    m_pCtx->height = s.height;
    m_pCtx->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, so the timestamp is a plain picture count: at 30 fps, 30 is one
    // second.
    m_pCtx->time_base = AVRational{1, s.fps};
    m_pCtx->framerate = AVRational{s.fps, 1};
    // Equal upper and lower limits, with scene cuts off below, fix the key-frame spacing: with 24,
    // pictures 0, 24 and 48 are key.
    m_pCtx->gop_size = s.keyInterval;
    m_pCtx->keyint_min = s.keyInterval;
    m_pCtx->max_b_frames = 0;
    // Zero selects the bit rate here, although x264 itself takes a crf of 0 as lossless.
    if (s.crf > 0)
        av_opt_set_double(m_pCtx->priv_data, "crf", s.crf, 0);
    else
        m_pCtx->bit_rate = s.bitRate;
    m_pCtx->thread_count = s.threads;
    // No global header: libx264 then repeats SPS and PPS in-band before every IDR.
    m_pCtx->flags &= ~AV_CODEC_FLAG_GLOBAL_HEADER;
    // libx264 applies the preset before x264-params, so the string below wins where the two
    // disagree.
    av_opt_set(m_pCtx->priv_data, "preset", s.preset.c_str(), 0);
    // log=1: warnings and errors only (no per-encoder statistics on every close).
    std::string params = "keyint=" + std::to_string(s.keyInterval) +
                         ":min-keyint=" + std::to_string(s.keyInterval) +
                         ":scenecut=0:bframes=0:repeat-headers=1:aud=0:annexb=1:slices=1:open-gop=0:log=1";
    av_opt_set(m_pCtx->priv_data, "x264-params", params.c_str(), 0);
    int err = avcodec_open2(m_pCtx, codec, nullptr);
    if (err < 0) {
        if (error)
            *error = AvError("avcodec_open2(libx264)", err);
        Close();
        return false;
    }
    m_pFrame->format = AV_PIX_FMT_YUV420P;
    m_pFrame->width = s.width;
    m_pFrame->height = s.height;
    // Rows are padded for alignment, so a stride can exceed the width; step through rows with
    // Stride, not the width.
    err = av_frame_get_buffer(m_pFrame, 32);
    if (err < 0) {
        if (error)
            *error = AvError("av_frame_get_buffer", err);
        Close();
        return false;
    }
    m_nPts = 0;
    return true;
}

void H264Encoder::Close()
{
    // FFmpeg's free functions also null the pointers, which makes a second Close harmless and lets
    // Encode and Flush see that the encoder is closed.
    if (m_pCtx)
        avcodec_free_context(&m_pCtx);
    if (m_pFrame)
        av_frame_free(&m_pFrame);
    if (m_pPacket)
        av_packet_free(&m_pPacket);
}

uint8_t* H264Encoder::Plane(int i)
{
    return m_pFrame ? m_pFrame->data[i] : nullptr;
}

int H264Encoder::Stride(int i) const
{
    return m_pFrame ? m_pFrame->linesize[i] : 0;
}

bool H264Encoder::Encode(std::vector<std::vector<uint8_t>>* units, std::vector<bool>* keys,
                         std::string* error)
{
    if (!m_pCtx) {
        if (error)
            *error = "encoder not open";
        return false;
    }
    // The planes were written in place. If the encoder still holds a reference to the frame's
    // buffer afterwards, make_writable gives the next picture a buffer of its own.
    m_pFrame->pts = m_nPts++;
    int err = avcodec_send_frame(m_pCtx, m_pFrame);
    if (err < 0) {
        if (error)
            *error = AvError("avcodec_send_frame", err);
        return false;
    }
    // Taking out everything ready after each picture keeps the encoder from refusing the next one
    // because its output is full.
    if (!Receive(units, keys, error))
        return false;
    // This may move the planes, so ask for Plane and Stride again before each picture. The old
    // contents are copied along.
    err = av_frame_make_writable(m_pFrame);
    if (err < 0) {
        if (error)
            *error = AvError("av_frame_make_writable", err);
        return false;
    }
    return true;
}

bool H264Encoder::Flush(std::vector<std::vector<uint8_t>>* units, std::vector<bool>* keys,
                        std::string* error)
{
    if (!m_pCtx)
        return true;
    // A null frame starts draining; after that the encoder takes no more pictures until Open. A
    // repeated Flush gets AVERROR_EOF, which counts as success.
    int err = avcodec_send_frame(m_pCtx, nullptr);
    if (err < 0 && err != AVERROR_EOF) {
        if (error)
            *error = AvError("avcodec_send_frame(flush)", err);
        return false;
    }
    return Receive(units, keys, error);
}

bool H264Encoder::Receive(std::vector<std::vector<uint8_t>>* units, std::vector<bool>* keys,
                          std::string* error)
{
    for (;;) {
        int err = avcodec_receive_packet(m_pCtx, m_pPacket);
        // EAGAIN means the encoder wants another picture, EOF that it is drained; both end the
        // loop normally.
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        if (err < 0) {
            if (error)
                *error = AvError("avcodec_receive_packet", err);
            return false;
        }
        units->emplace_back();
        RewriteAccessUnit(m_pPacket->data, static_cast<size_t>(m_pPacket->size), &units->back());
        // Pushed together with its unit, so the two vectors stay in step if they were equally long
        // before the call.
        keys->push_back((m_pPacket->flags & AV_PKT_FLAG_KEY) != 0);
        av_packet_unref(m_pPacket);
    }
}
