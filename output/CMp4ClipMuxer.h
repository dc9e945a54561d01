#pragma once
// An MP4 file of a clip over libavformat's mp4 muxer: H.264 video tracks taken as they are
// (Annex B access units, written length-prefixed by the muxer), the sound encoded to AAC by
// FFmpeg's own `aac` encoder (the card's 16-bit PCM converted by libswresample to the encoder's
// sample format), an optional `mov_text` subtitle track, the `moov` box moved to the front when
// the file is finished (movflags +faststart: a player starts before the whole file is there) and
// the creation time given.
//
// Ownership: the object owns the format context, the output file, the encoders and the
// resampler from Open until Finish, Abandon or destruction (which abandons).
// Threads: no lock of its own; one object is used by one thread (the export worker).
#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

class CMp4ClipMuxer {
public:
    struct VideoTrack {
        int width = 0, height = 0;
        int fps = 30;
        std::vector<uint8_t> parameterSets;  // SPS and PPS as Annex B (start codes included)
        std::string title;                   // the track's handler name, e.g. "front"
    };
    struct Layout {
        std::vector<VideoTrack> video;  // the first is the default track
        int audioRate = 0;              // 0: no sound track
        int audioChannels = 1;
        bool subtitles = false;
        int64_t creationTime = 0;       // seconds since 1970 (UTC); 0: none written
    };

    // Time base of video timestamps given to WriteVideo.
    static constexpr int kVideoClock = 90000;

    CMp4ClipMuxer() = default;
    ~CMp4ClipMuxer();
    CMp4ClipMuxer(const CMp4ClipMuxer&) = delete;
    CMp4ClipMuxer& operator=(const CMp4ClipMuxer&) = delete;

    // Creates the file at `path` and writes its header. False (error set, nothing left open)
    // when the file cannot be created or a stream cannot be set up.
    bool Open(const std::string& path, const Layout& layout, std::string* error);

    // One access unit of video track `track` at `pts` (kVideoClock units from the clip's start).
    bool WriteVideo(int track, const uint8_t* data, int size, int64_t pts, bool key, std::string* error);
    // Interleaved 16-bit samples (count per channel) that follow the ones given before.
    bool WriteAudio(const int16_t* samples, int count, std::string* error);
    // One cue shown from startMs for durationMs (milliseconds from the clip's start).
    bool WriteCue(int64_t startMs, int64_t durationMs, const std::string& text, std::string* error);

    // Drains the sound encoder, writes the index, moves it to the front and closes the file.
    bool Finish(std::string* error);
    // Closes the file without finishing it (the caller removes it).
    void Abandon();

    // The system error number behind the last failure, when one is known (ENOSPC, EFBIG...).
    int ErrorNumber() const { return m_nErrno; }

private:
    bool Fail(const char* what, int err, std::string* error);
    bool EncodeAudioFrames(bool flush, std::string* error);
    bool DrainAudio(std::string* error);
    void Release();

    AVFormatContext* m_pFormat = nullptr;
    std::vector<AVStream*> m_videoStreams;
    AVStream* m_pAudioStream = nullptr;
    AVStream* m_pTextStream = nullptr;
    AVCodecContext* m_pAac = nullptr;
    AVCodecContext* m_pText = nullptr;
    SwrContext* m_pSwr = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVPacket* m_pPacket = nullptr;
    int m_nChannels = 1;
    int64_t m_nAudioPts = 0;        // samples handed to the encoder so far
    bool m_bHeaderWritten = false;
    int m_nErrno = 0;
};
