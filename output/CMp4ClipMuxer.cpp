/*
 * Builds one MP4 clip through libavformat: H.264 units are copied in unchanged, 16-bit sound is
 * encoded to AAC and cues are encoded as mov_text. Open sets up the tracks, creates the file and
 * writes the header; the Write calls follow in any mix, and Finish flushes the sound and writes
 * the trailer. Sound passes through the converter, which also queues samples until an encoder
 * frame is full, then the encoder, then the muxer. All three writers share one packet record, so
 * each leaves it blank for the next. Release frees everything and leaves the error number
 * readable.
 */
#include "output/CMp4ClipMuxer.h"

#include <cerrno>
#include <cstring>
#include <ctime>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// The style the subtitle encoder reads its defaults from (an ASS header: white text, dark
// outline, bottom centre).
const char kSubtitleHeader[] =
    "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: 384\r\nPlayResY: 288\r\n\r\n"
    "[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
    "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
    "Style: Default,Sans,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\r\n\r\n"
    "[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n";

// Bits per second of the sound: AAC-LC allows at most 6144 bits per channel per 1024 samples.
int64_t AacBitRate(int rate, int channels)
{
    // Both limits grow with the channel count, so only the rate decides: at 8000 Hz mono the cap
    // is 48000 and 32000 is used, while at 4000 Hz the cap of 24000 wins. The 64-bit product keeps
    // many channels at a high rate from overflowing.
    const int64_t most = static_cast<int64_t>(6144) * channels * rate / 1024;
    const int64_t wanted = static_cast<int64_t>(32000) * channels;
    return wanted < most ? wanted : most;
}

// Gives the UTC text form that the muxer parses for creation_time; 3661 becomes
// 1970-01-01T01:01:01.000000Z.
std::string Iso8601(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc {};
    gmtime_r(&t, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
    return text;
}

}  // namespace

CMp4ClipMuxer::~CMp4ClipMuxer()
{
    Abandon();
}

// Always returns false, so callers can report and leave in one statement. It needs no open clip,
// only the code, and therefore also works after Release.
bool CMp4ClipMuxer::Fail(const char* what, int err, std::string* error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(err, text, sizeof text);
    // FFmpeg's own codes are large negative tags, while wrapped system errors are small: -28 gives
    // 28, a tag gives nothing. Only the first number since Open is kept, so a follow-up failure
    // does not hide the cause.
    if (err < 0 && err > -4096 && AVERROR(-err) == err && m_nErrno == 0)
        m_nErrno = -err;  // a system error number wrapped by FFmpeg
    if (error)
        *error = std::string(what) + ": " + text;
    return false;
}

bool CMp4ClipMuxer::Open(const std::string& path, const Layout& layout, std::string* error)
{
    // Drops a clip still open in this object, so one object can write several files in turn.
    Abandon();
    m_nErrno = 0;
    int err = avformat_alloc_output_context2(&m_pFormat, nullptr, "mp4", path.c_str());
    if (err < 0 || !m_pFormat) {
        Fail("the MP4 muxer", err, error);
        Release();
        return false;
    }
    for (size_t i = 0; i < layout.video.size(); ++i) {
        const VideoTrack& v = layout.video[i];
        AVStream* st = avformat_new_stream(m_pFormat, nullptr);
        if (!st) {
            Release();
            return Fail("a video track", AVERROR(ENOMEM), error);
        }
        // This is only a request: avformat_write_header may choose another time base, which is why
        // the writers rescale to the stream's value at the time of each packet.
        st->time_base = AVRational{1, kVideoClock};
        // WriteVideo divides kVideoClock by this numerator to get a packet's duration, so fps must
        // be above zero.
        st->avg_frame_rate = AVRational{v.fps, 1};
        st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        st->codecpar->codec_id = AV_CODEC_ID_H264;
        st->codecpar->width = v.width;
        st->codecpar->height = v.height;
        st->codecpar->format = AV_PIX_FMT_YUV420P;
        // The muxer builds the track's decoder configuration from these parameter sets. The memory
        // must come from FFmpeg's allocator because the stream's parameters own and free it, and
        // the zeroed padding is required behind extradata but not counted in its size.
        if (!v.parameterSets.empty()) {
            st->codecpar->extradata =
                static_cast<uint8_t*>(av_mallocz(v.parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!st->codecpar->extradata) {
                Release();
                return Fail("a video track", AVERROR(ENOMEM), error);
            }
            std::memcpy(st->codecpar->extradata, v.parameterSets.data(), v.parameterSets.size());
            st->codecpar->extradata_size = static_cast<int>(v.parameterSets.size());
        }
        st->disposition = i == 0 ? AV_DISPOSITION_DEFAULT : 0;
        if (!v.title.empty())
            av_dict_set(&st->metadata, "handler_name", v.title.c_str(), 0);
        // The position in this vector is the track number that WriteVideo takes. The pointers are
        // borrowed: the format context owns the streams.
        m_videoStreams.push_back(st);
    }

    m_pPacket = av_packet_alloc();
    if (!m_pPacket) {
        Release();
        return Fail("a packet", AVERROR(ENOMEM), error);
    }
    if (layout.audioRate > 0) {
        const AVCodec* aac = avcodec_find_encoder_by_name("aac");
        if (!aac) {
            Release();
            if (error)
                *error = "FFmpeg's aac encoder is not available";
            return false;
        }
        m_nChannels = layout.audioChannels > 0 ? layout.audioChannels : 1;
        m_pAac = avcodec_alloc_context3(aac);
        m_pFrame = av_frame_alloc();
        if (!m_pAac || !m_pFrame) {
            Release();
            return Fail("the sound encoder", AVERROR(ENOMEM), error);
        }
        m_pAac->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_pAac->sample_rate = layout.audioRate;
        av_channel_layout_default(&m_pAac->ch_layout, m_nChannels);
        m_pAac->bit_rate = AacBitRate(layout.audioRate, m_nChannels);
        m_pAac->time_base = AVRational{1, layout.audioRate};
        // MP4 keeps the encoder's setup data in the track header instead of in each packet. The
        // flag must be set before avcodec_open2, which then fills the extradata copied to the
        // track below.
        if (m_pFormat->oformat->flags & AVFMT_GLOBALHEADER)
            m_pAac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        err = avcodec_open2(m_pAac, aac, nullptr);
        if (err < 0) {
            Release();
            return Fail("the aac encoder", err, error);
        }
        // Rate and channel layout are the same on both sides; only interleaved 16-bit becomes
        // planar float. One sample in is therefore one sample out, and the converter can serve as
        // an exact queue.
        err = swr_alloc_set_opts2(&m_pSwr, &m_pAac->ch_layout, AV_SAMPLE_FMT_FLTP, layout.audioRate,
                                  &m_pAac->ch_layout, AV_SAMPLE_FMT_S16, layout.audioRate, 0, nullptr);
        if (err < 0 || (err = swr_init(m_pSwr)) < 0) {
            Release();
            return Fail("the sound converter", err, error);
        }
        m_pAudioStream = avformat_new_stream(m_pFormat, nullptr);
        if (!m_pAudioStream) {
            Release();
            return Fail("the sound track", AVERROR(ENOMEM), error);
        }
        m_pAudioStream->time_base = AVRational{1, layout.audioRate};
        // Must follow avcodec_open2, since the setup data does not exist before it.
        avcodec_parameters_from_context(m_pAudioStream->codecpar, m_pAac);
        m_pAudioStream->disposition = AV_DISPOSITION_DEFAULT;
    }
    if (layout.subtitles) {
        const AVCodec* text = avcodec_find_encoder(AV_CODEC_ID_MOV_TEXT);
        if (!text) {
            Release();
            if (error)
                *error = "FFmpeg's mov_text encoder is not available";
            return false;
        }
        m_pText = avcodec_alloc_context3(text);
        if (!m_pText) {
            Release();
            return Fail("the subtitle encoder", AVERROR(ENOMEM), error);
        }
        m_pText->time_base = AVRational{1, 1000};
        // The terminator is left out of the size given to the encoder, but the extra zeroed byte
        // allocated below still ends the text.
        const size_t headerSize = sizeof kSubtitleHeader - 1;
        m_pText->subtitle_header = static_cast<uint8_t*>(av_mallocz(headerSize + 1));
        if (!m_pText->subtitle_header) {
            Release();
            return Fail("the subtitle encoder", AVERROR(ENOMEM), error);
        }
        std::memcpy(m_pText->subtitle_header, kSubtitleHeader, headerSize);
        m_pText->subtitle_header_size = static_cast<int>(headerSize);
        // The encoder parses the header while opening, so it has to be in place by now.
        err = avcodec_open2(m_pText, text, nullptr);
        if (err < 0) {
            Release();
            return Fail("the mov_text encoder", err, error);
        }
        m_pTextStream = avformat_new_stream(m_pFormat, nullptr);
        if (!m_pTextStream) {
            Release();
            return Fail("the subtitle track", AVERROR(ENOMEM), error);
        }
        m_pTextStream->time_base = AVRational{1, 1000};
        avcodec_parameters_from_context(m_pTextStream->codecpar, m_pText);
        av_dict_set(&m_pTextStream->metadata, "handler_name", "telemetry", 0);
    }
    if (layout.creationTime > 0)
        av_dict_set(&m_pFormat->metadata, "creation_time", Iso8601(layout.creationTime).c_str(), 0);

    // The file is created only after every track is set up, so a failure before this line leaves
    // nothing new at the path.
    err = avio_open(&m_pFormat->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (err < 0) {
        Fail(("cannot create " + path).c_str(), err, error);
        Release();
        return false;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    err = avformat_write_header(m_pFormat, &options);
    // The muxer leaves options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (err < 0) {
        Fail("writing the MP4 header", err, error);
        Abandon();
        return false;
    }
    // From here on WriteVideo and Finish accept calls.
    m_bHeaderWritten = true;
    m_nAudioPts = 0;
    return true;
}

// Decoding time is set equal to display time, so units must come in display order, without
// reordered pictures, and pts must rise within a track.
bool CMp4ClipMuxer::WriteVideo(int track, const uint8_t* data, int size, int64_t pts, bool key, std::string* error)
{
    if (!m_bHeaderWritten || track < 0 || track >= static_cast<int>(m_videoStreams.size())) {
        if (error)
            *error = "no such video track";
        return false;
    }
    AVStream* st = m_videoStreams[static_cast<size_t>(track)];
    // The muxer takes a packet of its own: the caller's buffer is only lent for the call.
    int err = av_new_packet(m_pPacket, size);
    if (err < 0)
        return Fail("a video packet", err, error);
    std::memcpy(m_pPacket->data, data, static_cast<size_t>(size));
    m_pPacket->stream_index = st->index;
    m_pPacket->pts = m_pPacket->dts = av_rescale_q(pts, AVRational{1, kVideoClock}, st->time_base);
    // In 90 kHz ticks, 30 fps gives 90000 / 30 = 3000 per picture, before rescaling to the track's
    // time base.
    m_pPacket->duration = av_rescale_q(kVideoClock / st->avg_frame_rate.num, AVRational{1, kVideoClock}, st->time_base);
    // Marks a point where players can start or seek. av_new_packet has cleared the flags, so
    // nothing carries over from the packet before.
    if (key)
        m_pPacket->flags |= AV_PKT_FLAG_KEY;
    // The muxer takes over the packet's data and may hold it until the other tracks catch up in
    // time. The unref leaves the shared record blank whatever the result.
    err = av_interleaved_write_frame(m_pFormat, m_pPacket);
    av_packet_unref(m_pPacket);
    return err < 0 ? Fail("writing a video packet", err, error) : true;
}

// Queues the samples, then encodes as many full frames as are waiting. With blocks of 160 and
// frames of 1024, six calls only queue 960; the seventh makes 1120, so one frame is encoded and 96
// samples stay.
bool CMp4ClipMuxer::WriteAudio(const int16_t* samples, int count, std::string* error)
{
    if (!m_pAac) {
        if (error)
            *error = "the clip has no sound track";
        return false;
    }
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    // The converter keeps what does not fill an encoder frame yet.
    const int err = swr_convert(m_pSwr, nullptr, 0, in, count);
    if (err < 0)
        return Fail("converting the sound", err, error);
    return EncodeAudioFrames(false, error);
}

// Moves queued samples to the encoder frame by frame. Without flush it stops when less than a full
// frame waits, because the encoder accepts a short frame only as the last one; with flush it sends
// that rest too.
bool CMp4ClipMuxer::EncodeAudioFrames(bool flush, std::string* error)
{
    const int frameSize = m_pAac->frame_size > 0 ? m_pAac->frame_size : 1024;
    for (;;) {
        const int waiting = swr_get_out_samples(m_pSwr, 0);
        if (waiting <= 0 || (!flush && waiting < frameSize))
            return true;
        // The encoder may still hold a reference to the previous frame's samples, so each round
        // gets a new buffer. The unref also resets the fields, hence they are all set again.
        av_frame_unref(m_pFrame);
        m_pFrame->format = AV_SAMPLE_FMT_FLTP;
        m_pFrame->sample_rate = m_pAac->sample_rate;
        m_pFrame->nb_samples = frameSize;
        int err = av_channel_layout_copy(&m_pFrame->ch_layout, &m_pAac->ch_layout);
        if (err >= 0)
            err = av_frame_get_buffer(m_pFrame, 0);
        if (err < 0)
            return Fail("a sound frame", err, error);
        const int got = swr_convert(m_pSwr, m_pFrame->data, frameSize, nullptr, 0);
        if (got < 0)
            return Fail("converting the sound", got, error);
        if (got == 0)
            return true;
        m_pFrame->nb_samples = got;  // the last frame may be short
        // Timestamps count samples, matching the encoder's time base of 1 / rate: 0, 1024, 2048
        // and so on.
        m_pFrame->pts = m_nAudioPts;
        m_nAudioPts += got;
        err = avcodec_send_frame(m_pAac, m_pFrame);
        if (err < 0)
            return Fail("encoding the sound", err, error);
        // Emptying the encoder after each frame keeps it ready to accept the next one.
        if (!DrainAudio(error))
            return false;
        // A short frame means the queue is empty, which ends a flush.
        if (got < frameSize)
            return true;
    }
}

// Writes each packet the encoder has ready. EAGAIN means it wants more samples and EOF that it is
// fully flushed, which happens only after Finish sends the null frame; both are normal ends.
bool CMp4ClipMuxer::DrainAudio(std::string* error)
{
    for (;;) {
        int err = avcodec_receive_packet(m_pAac, m_pPacket);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        if (err < 0)
            return Fail("encoding the sound", err, error);
        m_pPacket->stream_index = m_pAudioStream->index;
        av_packet_rescale_ts(m_pPacket, m_pAac->time_base, m_pAudioStream->time_base);
        err = av_interleaved_write_frame(m_pFormat, m_pPacket);
        av_packet_unref(m_pPacket);
        if (err < 0)
            return Fail("writing the sound", err, error);
    }
}

bool CMp4ClipMuxer::WriteCue(int64_t startMs, int64_t durationMs, const std::string& text, std::string* error)
{
    if (!m_pText) {
        if (error)
            *error = "the clip has no subtitle track";
        return false;
    }
    // The encoder takes a dialogue line of the ASS header's event form.
    std::string dialogue = "0,0,Default,,0,0,0,," + text;
    AVSubtitleRect rect {};
    rect.type = SUBTITLE_ASS;
    // The rectangle points into the local string, which must stay unchanged until the encoder
    // returns. All these records live on the stack, so none is freed.
    rect.ass = &dialogue[0];
    AVSubtitleRect* rects[1] = {&rect};
    AVSubtitle sub {};
    sub.num_rects = 1;
    sub.rects = rects;
    // Relative to the cue's start; the start itself goes into the packet's pts.
    sub.end_display_time = static_cast<uint32_t>(durationMs);
    // Room for the text plus the length field and style boxes around it: 40 bytes of text get
    // 1104.
    std::vector<uint8_t> buffer(text.size() * 2 + 1024);
    const int size = avcodec_encode_subtitle(m_pText, buffer.data(), static_cast<int>(buffer.size()), &sub);
    if (size < 0)
        return Fail("encoding a subtitle", size, error);
    int err = av_new_packet(m_pPacket, size);
    if (err < 0)
        return Fail("a subtitle packet", err, error);
    std::memcpy(m_pPacket->data, buffer.data(), static_cast<size_t>(size));
    m_pPacket->stream_index = m_pTextStream->index;
    m_pPacket->pts = m_pPacket->dts = av_rescale_q(startMs, AVRational{1, 1000}, m_pTextStream->time_base);
    m_pPacket->duration = av_rescale_q(durationMs, AVRational{1, 1000}, m_pTextStream->time_base);
    // Each cue can be shown without the ones before it.
    m_pPacket->flags |= AV_PKT_FLAG_KEY;
    err = av_interleaved_write_frame(m_pFormat, m_pPacket);
    av_packet_unref(m_pPacket);
    return err < 0 ? Fail("writing a subtitle", err, error) : true;
}

// The order matters: queued samples go to the encoder, the null frame makes it release its delayed
// packets, and only then can the trailer index everything. A failure in the sound part leaves the
// clip open until Abandon, Open or the destructor; later ones release it here.
bool CMp4ClipMuxer::Finish(std::string* error)
{
    if (!m_bHeaderWritten) {
        if (error)
            *error = "the clip file is not open";
        return false;
    }
    if (m_pAac) {
        if (!EncodeAudioFrames(true, error))
            return false;
        const int err = avcodec_send_frame(m_pAac, nullptr);
        if (err < 0 && err != AVERROR_EOF)
            return Fail("finishing the sound", err, error);
        if (!DrainAudio(error))
            return false;
    }
    int err = av_write_trailer(m_pFormat);
    // Cleared whatever the result, so the trailer is not written twice.
    m_bHeaderWritten = false;
    // Output is buffered, so a failed write, such as on a full disk, may show only in the I/O
    // context's error field.
    if (err >= 0 && m_pFormat->pb && m_pFormat->pb->error < 0)
        err = m_pFormat->pb->error;
    if (err < 0) {
        Fail("finishing the MP4 file", err, error);
        Release();
        return false;
    }
    // Closing writes out what is still buffered, so its result counts too. It also nulls the
    // pointer, which keeps Release from closing again.
    err = avio_closep(&m_pFormat->pb);
    Release();
    return err < 0 ? Fail("closing the MP4 file", err, error) : true;
}

// No trailer is written, so the file left behind lacks its index and does not play.
void CMp4ClipMuxer::Abandon()
{
    m_bHeaderWritten = false;
    Release();
}

// Works on a half-opened or already released object, since the FFmpeg free calls accept null and
// reset the pointers. The output is closed first because freeing the format context does not close
// it; that call frees the streams, so the borrowed pointers are cleared as well.
void CMp4ClipMuxer::Release()
{
    if (m_pFormat) {
        if (m_pFormat->pb)
            avio_closep(&m_pFormat->pb);
        avformat_free_context(m_pFormat);
        m_pFormat = nullptr;
    }
    m_videoStreams.clear();
    m_pAudioStream = nullptr;
    m_pTextStream = nullptr;
    avcodec_free_context(&m_pAac);
    avcodec_free_context(&m_pText);  // frees subtitle_header too
    swr_free(&m_pSwr);
    av_frame_free(&m_pFrame);
    av_packet_free(&m_pPacket);
}
