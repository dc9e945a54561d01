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
// A corrupt or truncated file never makes a read go past the caller's buffer: chunks that do
// not fit the file are dropped when the index is loaded, and a read that comes up short ends
// the recording.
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
        READ_TOO_BIG,   // the next frame is larger than the buffer: passed over, size says its length
        READ_END,       // no more frames (or the file ended early)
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

    // Reads the header list and the index. False when the file is not a RIFF "AVI " file or has
    // no usable chunk list; the reader is closed then.
    bool Open(const std::string& path);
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

    // Next chunk in file order into buffer (capacity bytes).
    ReadResult ReadNext(uint8_t* buffer, int capacity, Frame* frame);
    // Reading resumes at front frame number `frame` (clamped to the front frames there are).
    void SeekToFrontFrame(int frame);
    // Back to the first chunk.
    void Rewind() { m_next = 0; }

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
    bool ParseHeaderList(uint64_t offset, uint32_t size);
    bool LoadIndex(uint64_t offset, uint32_t size);
    void WalkChunks();
    void AddChunk(const char tag[4], uint64_t offset, uint32_t length);
    void CountTextLines();

    int m_fd = -1;
    std::string m_path;
    uint64_t m_fileSize = 0;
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
