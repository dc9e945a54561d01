#pragma once
// One recording on the card, read the way the camera's library hands it out: the AVI header list
// gives picture sizes and frame rates, the "idx1" index gives the chunks in file order (a file
// the camera never finished, without an index, is walked chunk by chunk instead), and frames
// are read from the chunks one by one.
//
// Key frames: a front or rear video chunk is a key frame when its access unit holds an IDR
// picture (NAL type 5). Seeking goes to a front frame number; reading resumes at that front
// chunk, so the rear, audio and text chunks before it in file order are passed over.
//
// Threads: not locked; the card library instance that owns it serialises all calls.
// A corrupt or truncated file never makes a read go past the caller's buffer: a chunk that does
// not fit the file or whose header disagrees with the index is passed over (READ_TOO_BIG, so
// that the caller counts it and its channel waits for a key frame), and a read that comes up
// short ends the recording with a failure (READ_FAILED, or READ_CHANGED when the file's size or
// modification time is no longer what it was at the open); so does a read past the last chunk
// that a walk found when it stopped at a failed read. A failure stays until the next Open.
#include <cstdint>
#include <string>
#include <vector>

class CCardRecordingFile {
public:
    // What a chunk carries, from its tag ("dc" video with the stream number 00 front, any other
    // rear; "wb" audio; "tx" text).
    enum ChunkType : uint8_t { CHUNK_FRONT = 0, CHUNK_REAR = 1, CHUNK_AUDIO = 2, CHUNK_TEXT = 3 };
    // Frame kinds of the library's read.
    enum FrameKind : uint8_t { FRAME_KEY = 0, FRAME_AUDIO = 1, FRAME_VIDEO = 2, FRAME_TEXT = 3 };
    enum ReadResult {
        READ_FRAME,     // a frame was delivered
        READ_TOO_BIG,   // the next frame is larger than the buffer, or damaged (its header
                        // disagrees with the index, or it runs past the file): passed over;
                        // size says a length larger than the buffer, channel and kind (never
                        // FRAME_KEY) what it was
        READ_END,       // no more frames
        READ_FAILED,    // a read failed or came up short in a file that did not change
        READ_CHANGED,   // the file was truncated or rewritten since the open
    };
    // Why Open failed.
    enum OpenResult {
        OPEN_OK,
        OPEN_MISSING,     // no such file
        OPEN_EMPTY,       // zero length
        OPEN_NOT_AVI,     // not a RIFF "AVI " file, or no data list
        OPEN_UNREADABLE,  // cannot be opened or read, or not a regular file
        OPEN_NO_FRONT,    // no front video chunk whose header can be read
    };

    struct Frame {
        uint8_t channel = 0;  // 0 front, 1 rear (video only; 0 otherwise)
        uint8_t kind = 0;     // FrameKind
        int size = 0;         // payload length
    };

    CCardRecordingFile();
    ~CCardRecordingFile();
    CCardRecordingFile(const CCardRecordingFile&) = delete;
    CCardRecordingFile& operator=(const CCardRecordingFile&) = delete;

    // Reads the header list and the index. False when the file is not a RIFF "AVI " file, has
    // no usable chunk list or no front frame that can be read; the reader is closed then and
    // LastOpenResult says why.
    bool Open(const std::string& path);
    OpenResult LastOpenResult() const { return m_openResult; }
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    // Channel 0 front, 1 rear; 0 when the file has no such channel.
    int Width(int channel) const { return Valid(channel) ? m_width[channel] : 0; }
    int Height(int channel) const { return Valid(channel) ? m_height[channel] : 0; }
    int Fps(int channel) const { return Valid(channel) ? m_fps[channel] : 0; }
    int FrameCount(int channel) const { return Valid(channel) ? m_frameCount[channel] : 0; }
    int AudioCount() const { return m_audioCount; }
    // Text lines starting with 'M' (G-sensor) and 'G' (GPS).
    int AccCount() const { return m_accCount; }
    int GpsCount() const { return m_gpsCount; }
    int ChunkCount() const { return static_cast<int>(m_chunks.size()); }

    // Next chunk in file order into buffer (capacity bytes). Each call first checks that the
    // file has not changed since the open.
    ReadResult ReadNext(uint8_t* buffer, int capacity, Frame* frame);
    // Reading resumes at front frame number `frame` (clamped to the front frames there are).
    void SeekToFrontFrame(int frame);
    // Back to the first chunk.
    void Rewind() { m_next = 0; }

    // A process-wide check run before every read of a recording: returning false makes that read
    // fail as an I/O error would. For card-fault tests (a card that goes away); none by default.
    using ReadHook = bool (*)(const char* path, uint64_t offset, size_t length);
    static void SetReadHook(ReadHook hook);

    // Whether an H.264 byte-stream access unit holds an IDR picture (NAL type 5).
    static bool HoldsIdrPicture(const uint8_t* data, int size);

private:
    struct Chunk {
        uint64_t offset;  // file offset of the chunk header
        uint32_t length;  // payload length as the index gives it (may include the pad byte)
        uint8_t type;     // ChunkType
    };

    static bool Valid(int channel) { return channel == 0 || channel == 1; }
    bool ReadAt(uint64_t offset, void* data, size_t n) const;
    bool Fail(OpenResult why);
    bool HasReadableFrontFrame() const;
    // Whether the file's size or modification time differs from the open's (one fstat).
    bool Changed() const;
    // READ_CHANGED when the file no longer has the size and modification time of the open,
    // else READ_FAILED; remembered until the next Open.
    ReadResult ReadFailure();
    bool ParseHeaderList(uint64_t offset, uint32_t size);
    // File offset of the data list's "LIST" after a header list that starts at `from`, found by
    // the header list's chunks or by a search of the file's first 64 KiB; 0 when there is none.
    uint64_t FindDataList(uint64_t from) const;
    bool LoadIndex(uint64_t offset, uint32_t size);
    void WalkChunks();
    // The kind of chunk a tag names ("00dc" front, "01dc" rear, "NNwb", "NNtx"); false for others.
    static bool TypeOfTag(const char tag[4], uint8_t* type);
    // Whether the header read at a listed chunk is that chunk's: the read and the open's check
    // for a readable front frame judge by this one rule.
    bool HeaderFits(const Chunk& c, const uint8_t head[8]) const;
    void AddChunk(const char tag[4], uint64_t offset, uint32_t length);
    void CountTextLines();

    int m_fd = -1;
    std::string m_path;
    uint64_t m_fileSize = 0;
    int64_t m_mtimeNs = 0;     // modification time at the open
    OpenResult m_openResult = OPEN_OK;
    ReadResult m_failure = READ_FRAME;  // READ_FAILED / READ_CHANGED once a read has failed
    ReadResult m_endResult = READ_END;  // after the last chunk: READ_FAILED / READ_CHANGED when
                                        // the walk of the chunks stopped at a failed read
    uint64_t m_moviStart = 0;  // file offset of the "movi" type code; 0 when none was found
    uint64_t m_moviEnd = 0;    // first byte after the data list
    int m_videoStreams = 0;
    int m_width[2] = {0, 0};
    int m_height[2] = {0, 0};
    int m_fps[2] = {0, 0};
    int m_frameCount[2] = {0, 0};
    int m_audioCount = 0;
    int m_accCount = 0;
    int m_gpsCount = 0;
    std::vector<Chunk> m_chunks;       // every known chunk, in file order
    std::vector<uint32_t> m_frontAt;   // index into m_chunks of each front video chunk
    size_t m_next = 0;                 // next chunk to hand out
};
