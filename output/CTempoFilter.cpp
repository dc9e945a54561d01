/*
 * Changes the speed of mono 8-bit or 16-bit PCM while keeping its pitch, using a libavfilter chain
 * of abuffer, atempo, aformat and abuffersink. Configure builds the chain, Process pushes samples
 * in and appends whatever comes out, and Flush collects the remainder and frees the chain.
 * Configure is then needed before more sound is taken; an existing graph pointer is the sign that
 * the filter is ready.
 */
#include "output/CTempoFilter.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace {

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

CTempoFilter::~CTempoFilter() { Free(); }

// Keeps the stored settings and m_error, so callers can set the message before or after it. Source
// and sink belong to the graph and are only forgotten here.
void CTempoFilter::Free()
{
    avfilter_graph_free(&m_graph);  // frees its filters too
    m_source = nullptr;
    m_sink = nullptr;
    av_frame_free(&m_frame);
}

bool CTempoFilter::Configure(int bitsPerSample, int sampleRate, double tempo)
{
    Free();
    m_error.clear();
    if ((bitsPerSample != 8 && bitsPerSample != 16) || sampleRate <= 0) {
        m_error = "sound format not supported (" + std::to_string(bitsPerSample) + " bit)";
        return false;
    }
    // Written as a negated range so that NaN is refused too.
    if (!(tempo >= 0.5 && tempo <= 2.0)) {
        m_error = "tempo outside 0.5 to 2";
        return false;
    }
    m_bits = bitsPerSample;
    m_rate = sampleRate;
    m_tempo = tempo;
    m_pts = 0;
    const char* format = bitsPerSample == 8 ? "u8" : "s16";
    char args[160];
    // The time base of 1 / rate lets Process use a plain sample count as pts.
    std::snprintf(args, sizeof args, "sample_rate=%d:sample_fmt=%s:channel_layout=mono:time_base=1/%d", sampleRate,
                  format, sampleRate);
    char tempoArg[32];
    std::snprintf(tempoArg, sizeof tempoArg, "tempo=%.6f", tempo);

    m_graph = avfilter_graph_alloc();
    m_frame = av_frame_alloc();
    AVFilterContext* atempo = nullptr;
    AVFilterContext* format_ = nullptr;
    char formatArg[80];
    // Pins format, rate and mono layout at the output, which Process relies on when it turns
    // sample counts into bytes.
    std::snprintf(formatArg, sizeof formatArg, "sample_fmts=%s:sample_rates=%d:channel_layouts=mono", format,
                  sampleRate);
    // Each later step runs only while r is not negative, so the first failure skips the rest and
    // reaches the single exit below.
    int r = m_graph && m_frame ? 0 : AVERROR(ENOMEM);
    if (r >= 0)
        r = avfilter_graph_create_filter(&m_source, avfilter_get_by_name("abuffer"), "in", args, nullptr, m_graph);
    if (r >= 0)
        r = avfilter_graph_create_filter(&atempo, avfilter_get_by_name("atempo"), "tempo", tempoArg, nullptr, m_graph);
    // atempo works in its own sample formats: the output is converted back to the device's.
    if (r >= 0)
        r = avfilter_graph_create_filter(&format_, avfilter_get_by_name("aformat"), "format", formatArg, nullptr,
                                         m_graph);
    if (r >= 0)
        r = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, m_graph);
    if (r >= 0)
        r = avfilter_link(m_source, 0, atempo, 0);
    if (r >= 0)
        r = avfilter_link(atempo, 0, format_, 0);
    if (r >= 0)
        r = avfilter_link(format_, 0, m_sink, 0);
    // Checks the links and negotiates formats; frames can pass only after this.
    if (r >= 0)
        r = avfilter_graph_config(m_graph, nullptr);
    if (r < 0) {
        m_error = "the tempo filter cannot be built: " + AvError(r);
        Free();
        return false;
    }
    return true;
}

// Rebuilding drops the sound still held inside atempo and restarts pts at 0. After Flush or a
// failed Configure there is no graph, and nothing happens.
void CTempoFilter::Reset()
{
    if (m_graph)
        Configure(m_bits, m_rate, m_tempo);
}

// The null frame marks the end of input, so atempo lets go of its held samples and Process, called
// without data, reads until EOF. An ended source takes no more frames, so the graph is freed on
// success and failure.
bool CTempoFilter::Flush(std::vector<uint8_t>& out)
{
    if (!m_graph)
        return false;
    const int r = av_buffersrc_add_frame_flags(m_source, nullptr, 0);  // the end of the input
    const bool ok = r >= 0 && Process(nullptr, 0, out);
    if (r < 0)
        m_error = "the tempo filter cannot be flushed: " + AvError(r);
    Free();
    return ok;
}

// Output is appended to what out already holds. atempo works on windows of sound, so a call may
// add nothing and still return true.
bool CTempoFilter::Process(const uint8_t* data, int length, std::vector<uint8_t>& out)
{
    if (!m_graph)
        return false;
    const int bytesPerSample = m_bits / 8;
    // Only whole samples are taken: 321 bytes at 16 bits give 160.
    const int samples = length / bytesPerSample;
    if (samples > 0) {
        AVFrame* in = av_frame_alloc();
        if (!in)
            return false;
        in->format = m_bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
        in->sample_rate = m_rate;
        av_channel_layout_default(&in->ch_layout, 1);
        in->nb_samples = samples;
        in->pts = m_pts;
        m_pts += samples;
        int r = av_frame_get_buffer(in, 0);
        if (r >= 0) {
            std::memcpy(in->data[0], data, static_cast<size_t>(samples) * bytesPerSample);
            // With KEEP_REF the source makes its own reference, so this frame stays ours and is
            // freed below on both paths.
            r = av_buffersrc_add_frame_flags(m_source, in, AV_BUFFERSRC_FLAG_KEEP_REF);
        }
        av_frame_free(&in);
        if (r < 0) {
            m_error = "the tempo filter took no sound: " + AvError(r);
            return false;
        }
    }
    for (;;) {
        const int r = av_buffersink_get_frame(m_sink, m_frame);
        // EAGAIN asks for more input and EOF follows Flush; neither is an error.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0) {
            m_error = "the tempo filter gave no sound: " + AvError(r);
            return false;
        }
        // Sized from the sample count because the frame's buffer may be padded: 160 samples at 16
        // bits are 320 bytes.
        const size_t bytes = static_cast<size_t>(m_frame->nb_samples) * bytesPerSample;
        out.insert(out.end(), m_frame->data[0], m_frame->data[0] + bytes);
        av_frame_unref(m_frame);
    }
}
