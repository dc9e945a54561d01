#include "output/CFFMH264_Decoder.h"

#include <algorithm>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

void BorrowedBufferFree(void*, uint8_t*) {}

}  // namespace

CFFMH264_Decoder::CFFMH264_Decoder() = default;

CFFMH264_Decoder::~CFFMH264_Decoder()
{
    Close();
}

bool CFFMH264_Decoder::Open()
{
    Close();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return false;
    m_pCodec = codec;
    m_packet = av_packet_alloc();
    m_pCodecCtx = avcodec_alloc_context3(m_pCodec);
    m_pFrame = av_frame_alloc();
    m_pRecvFrame = av_frame_alloc();
    m_pDstFrame = av_frame_alloc();
    m_pPartFrame = av_frame_alloc();
    if (!m_packet || !m_pCodecCtx || !m_pFrame || !m_pRecvFrame || !m_pDstFrame || !m_pPartFrame)
        return false;
    // No field is set before opening (no thread count, no extra data): the stream's own
    // parameter sets give size and format, and decoding stays on the caller's thread.
    return avcodec_open2(m_pCodecCtx, m_pCodec, nullptr) >= 0;
}

bool CFFMH264_Decoder::Reset()
{
    // A new context rather than a flush: a flushed H.264 context keeps the parameter sets, so
    // a picture of the next stream read before its key frame would still decode against them.
    const bool opened = Open();
    m_nDecodeErrors = 0;
    return opened;
}

void CFFMH264_Decoder::Close()
{
    if (m_pSwsCtx) {
        sws_freeContext(m_pSwsCtx);
        m_pSwsCtx = nullptr;
    }
    avcodec_free_context(&m_pCodecCtx);
    av_frame_free(&m_pFrame);
    av_frame_free(&m_pRecvFrame);
    av_frame_free(&m_pDstFrame);
    av_frame_free(&m_pPartFrame);
    av_packet_free(&m_packet);
    m_pCodec = nullptr;
    m_nDstWidth = m_nDstHeight = 0;
    m_nSrcWidth = m_nSrcHeight = 0;
    m_nSrcFormat = -1;
}

bool CFFMH264_Decoder::Decode(const unsigned char* data, int length)
{
    if (!m_packet)
        return false;
    // An empty packet would put the decoder into draining mode for good: refuse it.
    if (!m_pCodecCtx || !data || length <= 0) {
        m_packet->size = 0;
        return false;
    }
    // The packet is not reference-counted, so libavcodec copies the data (with its padding)
    // before the call returns.
    m_packet->data = const_cast<uint8_t*>(data);
    m_packet->size = length;
    int ret = avcodec_send_packet(m_pCodecCtx, m_packet);
    bool got = false;
    if (ret == AVERROR(EAGAIN)) {
        // Cannot happen while every call drains, but take what is waiting and try once more.
        while (avcodec_receive_frame(m_pCodecCtx, m_pRecvFrame) >= 0) {
            if (m_pRecvFrame->decode_error_flags != 0 || (m_pRecvFrame->flags & AV_FRAME_FLAG_CORRUPT))
                ++m_nDecodeErrors;
            av_frame_unref(m_pFrame);
            av_frame_move_ref(m_pFrame, m_pRecvFrame);
            got = true;
        }
        ret = avcodec_send_packet(m_pCodecCtx, m_packet);
    }
    m_packet->data = nullptr;
    if (ret < 0) {
        m_packet->size = 0;
        ++m_nDecodeErrors;
        return got;
    }
    // One packet in, at most the newest picture out: take all that are ready, keep the last.
    // Receiving into a separate record keeps the last picture when nothing comes out.
    while (avcodec_receive_frame(m_pCodecCtx, m_pRecvFrame) >= 0) {
        if (m_pRecvFrame->decode_error_flags != 0 || (m_pRecvFrame->flags & AV_FRAME_FLAG_CORRUPT))
            ++m_nDecodeErrors;
        av_frame_unref(m_pFrame);
        av_frame_move_ref(m_pFrame, m_pRecvFrame);
        got = true;
    }
    return got;
}

void CFFMH264_Decoder::GetPictureSize(int* width, int* height) const
{
    if (width)
        *width = m_pCodecCtx ? m_pCodecCtx->width : 0;
    if (height)
        *height = m_pCodecCtx ? m_pCodecCtx->height : 0;
}

bool CFFMH264_Decoder::GetLastPictureSize(int* width, int* height) const
{
    const bool have = m_pFrame && m_pFrame->data[0] && m_pFrame->width > 0 && m_pFrame->height > 0;
    if (width)
        *width = have ? m_pFrame->width : 0;
    if (height)
        *height = have ? m_pFrame->height : 0;
    return have;
}

int CFFMH264_Decoder::ConvertTo(unsigned char* dst, int stride, int width, int height)
{
    return ConvertTo(dst, stride, width, height, Part());
}

int CFFMH264_Decoder::ConvertTo(unsigned char* dst, int stride, int width, int height, const Part& part)
{
    if (!m_pCodecCtx || m_pCodecCtx->width == 0 || m_pCodecCtx->height == 0)
        return 0;
    if (!dst || width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize ||
        stride < width * 3)
        return 0;
    if (!m_pFrame || !m_pDstFrame || !m_pFrame->data[0] || m_pFrame->width <= 0 ||
        m_pFrame->height <= 0)
        return 0;
    const AVFrame* source = m_pFrame;
    const int partX = std::clamp(part.x, 0, m_pFrame->width), partY = std::clamp(part.y, 0, m_pFrame->height);
    const int partW = std::min(part.w, m_pFrame->width - partX), partH = std::min(part.h, m_pFrame->height - partY);
    if (partW > 0 && partH > 0 && (partW < m_pFrame->width || partH < m_pFrame->height)) {
        // A reference of its own with moved plane pointers: the decoded picture stays whole
        // for the next conversion. Unaligned, so that the view moves by single pixels.
        if (!m_pPartFrame || av_frame_ref(m_pPartFrame, m_pFrame) < 0)
            return 0;
        m_pPartFrame->crop_left = static_cast<size_t>(partX);
        m_pPartFrame->crop_top = static_cast<size_t>(partY);
        m_pPartFrame->crop_right = static_cast<size_t>(m_pFrame->width - partX - partW);
        m_pPartFrame->crop_bottom = static_cast<size_t>(m_pFrame->height - partY - partH);
        if (av_frame_apply_cropping(m_pPartFrame, AV_FRAME_CROP_UNALIGNED) < 0) {
            av_frame_unref(m_pPartFrame);
            return 0;
        }
        source = m_pPartFrame;
    }
    // The source is the picture itself: a stream of another size or format (the next
    // recording through the same context) gets a new conversion context, as does a new
    // destination size.
    const int srcW = source->width, srcH = source->height, srcFmt = source->format;
    if (!m_pSwsCtx || width != m_nDstWidth || height != m_nDstHeight || srcW != m_nSrcWidth ||
        srcH != m_nSrcHeight || srcFmt != m_nSrcFormat) {
        m_nDstWidth = width;
        m_nDstHeight = height;
        m_nSrcWidth = srcW;
        m_nSrcHeight = srcH;
        m_nSrcFormat = srcFmt;
        if (m_pSwsCtx)
            sws_freeContext(m_pSwsCtx);
        m_pSwsCtx = MakeScaler(srcW, srcH, srcFmt, width, height);
        if (m_pSwsCtx)
            ++m_nSwsMade;
        ApplyColorAdjustment();
    }
    if (!m_pSwsCtx) {
        if (source != m_pFrame)
            av_frame_unref(m_pPartFrame);
        return 0;
    }
    // The converter's vector code writes whole groups of 8 pixels, past the end of a row whose
    // width is not a multiple of 8 (and so past the end of the caller's last row). Such sizes
    // go through a buffer with room for it and are copied out row by row.
    const bool direct = width % 8 == 0;
    uint8_t* out = dst;
    int outStride = stride;
    if (!direct) {
        outStride = ((width + 15) & ~15) * 3;
        m_scratch.resize(static_cast<size_t>(outStride) * static_cast<size_t>(height) + 64);
        out = m_scratch.data();
    }
    // The destination frame only borrows the buffer: its reference frees nothing.
    av_frame_unref(m_pDstFrame);
    m_pDstFrame->format = AV_PIX_FMT_BGR24;
    m_pDstFrame->width = width;
    m_pDstFrame->height = height;
    m_pDstFrame->data[0] = out;
    m_pDstFrame->linesize[0] = outStride;
    m_pDstFrame->buf[0] = av_buffer_create(
        out, static_cast<size_t>(outStride) * static_cast<size_t>(height), BorrowedBufferFree,
        nullptr, 0);
    if (!m_pDstFrame->buf[0]) {
        if (source != m_pFrame)
            av_frame_unref(m_pPartFrame);
        return 0;
    }
    const int ret = sws_scale_frame(m_pSwsCtx, m_pDstFrame, source);
    av_frame_unref(m_pDstFrame);
    if (source != m_pFrame)
        av_frame_unref(m_pPartFrame);
    if (ret < 0)
        return 0;
    const int rows = height;
    if (!direct) {
        const size_t rowBytes = static_cast<size_t>(width) * 3;
        for (int y = 0; y < rows && y < height; ++y)
            std::memcpy(dst + static_cast<size_t>(stride) * y,
                        out + static_cast<size_t>(outStride) * y, rowBytes);
    }
    return rows;
}

void CFFMH264_Decoder::SetBrightness(float brightness)
{
    m_fBrightness = brightness;
    ApplyColorAdjustment();
}

void CFFMH264_Decoder::SetContrast(float contrast)
{
    m_fContrast = contrast;
    ApplyColorAdjustment();
}

SwsContext* CFFMH264_Decoder::MakeScaler(int srcW, int srcH, int srcFmt, int dstW, int dstH)
{
    SwsContext* ctx = sws_alloc_context();
    if (!ctx)
        return nullptr;
    av_opt_set_int(ctx, "srcw", srcW, 0);
    av_opt_set_int(ctx, "srch", srcH, 0);
    av_opt_set_int(ctx, "src_format", srcFmt, 0);
    av_opt_set_int(ctx, "dstw", dstW, 0);
    av_opt_set_int(ctx, "dsth", dstH, 0);
    av_opt_set_int(ctx, "dst_format", AV_PIX_FMT_BGR24, 0);
    av_opt_set_int(ctx, "sws_flags", SWS_FAST_BILINEAR, 0);
    av_opt_set_int(ctx, "threads", ConversionThreads(dstW, dstH), 0);
    if (sws_init_context(ctx, nullptr, nullptr) < 0) {
        sws_freeContext(ctx);
        return nullptr;
    }
    return ctx;
}

int CFFMH264_Decoder::ConversionThreads(int dstW, int dstH)
{
    const int cpus = av_cpu_count();
    const long long pixels = static_cast<long long>(std::max(dstW, 1)) * std::max(dstH, 1);
    const long long bands = std::max(1LL, pixels / kPixelsPerConversionBand);
    return static_cast<int>(std::clamp<long long>(std::min<long long>(bands, cpus), 1, kMaxConversionThreads));
}

int CFFMH264_Decoder::ToFixed16(float value)
{
    const double v = static_cast<double>(value) * 65536.0;
    if (std::isnan(v))
        return 0;
    // Out-of-range values saturate rather than overflow the conversion.
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);  // truncation toward zero
}

int CFFMH264_Decoder::PacketSize() const
{
    return m_packet ? m_packet->size : 0;
}

bool CFFMH264_Decoder::GetColorAdjustment(int* brightness, int* contrast, int* saturation) const
{
    if (!m_pSwsCtx)
        return false;
    int* invTable = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, b = 0, c = 0, s = 0;
    if (sws_getColorspaceDetails(m_pSwsCtx, &invTable, &srcRange, &table, &dstRange, &b, &c, &s) < 0)
        return false;
    if (brightness)
        *brightness = b;
    if (contrast)
        *contrast = c;
    if (saturation)
        *saturation = s;
    return true;
}

void CFFMH264_Decoder::ApplyColorAdjustment()
{
    if (!m_pSwsCtx)
        return;
    // BT.601 tables and limited range on both sides; saturation 1.0 in 16.16 fixed point.
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(m_pSwsCtx, coefficients, 0, coefficients, 0, ToFixed16(m_fBrightness),
                             ToFixed16(m_fContrast), 65536);
}
