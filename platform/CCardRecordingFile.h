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
// Threads: not locked; the card library instance that owns it serialises all calls. The
// read-ahead window is the calling thread's, shared by every file that thread reads: an open
// and a read refill it for their own open (told apart by the open's number, unique in the
// process), so files read by turns on one thread never hand out each other's bytes.
// A corrupt or truncated file never makes a read go past the caller's buffer: a chunk that does
// not fit the file or whose header disagrees with the index is passed over (READ_TOO_BIG, so
// that the caller counts it and its channel waits for a key frame).
//
// Card faults. Every system read loops until it has what it asked for, the end of the file or a
// real error (a short read is legal; EINTR is retried). A region that cannot be read (EIO from a
// worn card) does not end the recording: the chunks in it are passed over like damaged ones,
// the failed span is narrowed to the 512-byte sectors that fail and kept in UnreadableRanges, and
// reading resumes at the next chunk that reads and whose header fits (by the index, or, for a
// file without one, by the open's walk resyncing on the next chunk header past the region).
// Reading ends with a failure (READ_FAILED) only when it cannot go on: the card is gone (ENODEV,
// ENXIO, a descriptor that no longer reads) or reads have failed over kGiveUpBytes in a row. A
// file that grows after the open is read on (an append leaves every chunk of the open in place)
// and ends with READ_CHANGED; one cut or rewritten in place (another size or modification time)
// ends with READ_CHANGED. The file is looked at (one fstat) at the open, after each refill of
// the read-ahead window (and each read of a chunk too large for it) and at the end, not per
// chunk: a rewrite or cut shows at the next refill (a cut also when a refill comes up short)
// or at the end, so every chunk handed out before it was read while the file was still the
// one of the open. A failure stays until the next Open.
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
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
        READ_FAILED,    // reading cannot go on (the card is gone, or nothing reads any more)
        READ_CHANGED,   // the file was truncated, rewritten or appended to since the open
    };
    // A span of the file [begin, end) that could not be read.
    struct ByteRange {
        uint64_t begin = 0;
        uint64_t end = 0;
        bool operator==(const ByteRange& o) const { return begin == o.begin && end == o.end; }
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
    // The top-level chunks and the header list only, not the index: a few small reads, for
    // listings that must not read every recording's index. Fails as Open does (no RIFF AVI file,
    // no data list); frames cannot be read after it. Width, Height, Fps and the Header* queries
    // answer; the counts of chunks do not.
    bool OpenHeader(const std::string& path);
    OpenResult LastOpenResult() const { return m_openResult; }
    // The frame rate the header list declares for a video channel (rate / scale); 0 when the
    // header has no such stream. Its length is AnnouncedFrontFrames.
    double HeaderRate(int channel) const { return Valid(channel) ? m_headerRate[channel] : 0; }
    // The number of video streams the header list declares (1 front only, 2 front and rear).
    int HeaderVideoStreams() const { return m_videoStreams; }
    // After OpenHeader: whether the header's front length can stand for the recording's.
    enum HeaderState {
        HEADER_COMPLETE,    // finished (RIFF size no placeholder, an index) and every byte there
        HEADER_UNFINISHED,  // the writer never finished it: placeholder sizes or no index
        HEADER_CUT_SHORT,   // the file holds fewer bytes than its RIFF size names
        HEADER_NO_LENGTH,   // no front stream length or rate in the header list
    };
    HeaderState GetHeaderState() const { return m_headerState; }
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    // Channel 0 front, 1 rear; 0 when the file has no such channel.
    int Width(int channel) const { return Valid(channel) ? m_width[channel] : 0; }
    int Height(int channel) const { return Valid(channel) ? m_height[channel] : 0; }
    int Fps(int channel) const { return Valid(channel) ? m_fps[channel] : 0; }
    int FrameCount(int channel) const { return Valid(channel) ? m_frameCount[channel] : 0; }
    int AudioCount() const { return m_audioCount; }
    // Text lines starting with 'M' (G-sensor) and 'G' (GPS); -1 when the open was told not to
    // count them (SetCountTextLines).
    int AccCount() const { return m_accCount; }
    int GpsCount() const { return m_gpsCount; }
    int ChunkCount() const { return static_cast<int>(m_chunks.size()); }
    // Front frames the header list announces (the front stream header's length); 0 when it
    // has none or announces one frame only (the placeholder of a file never finished). More
    // than FrameCount(0) when the file was cut short.
    int AnnouncedFrontFrames() const { return m_announcedFront; }
    // The spans that could not be read since the open, merged and in file order.
    const std::vector<ByteRange>& UnreadableRanges() const { return m_unreadable; }
    // When on, reading ends after the last picture or sound chunk: text chunks past them are
    // not handed out (a player has nothing left to show them with). Kept across opens.
    void SetEndWithPictures(bool on) { m_endWithPictures = on; }
    // When off, the open leaves the text lines' kinds uncounted (a reader that has no use for
    // the counts spares a read per line of a long recording). On by default; kept across opens.
    void SetCountTextLines(bool on) { m_countTextLines = on; }

    // Next chunk in file order into buffer (capacity bytes).
    ReadResult ReadNext(uint8_t* buffer, int capacity, Frame* frame);
    // The same without the copy where it can: a frame's bytes are at *data, which points into
    // the calling thread's read-ahead window when the window holds the chunk (valid until this
    // thread's next read or open of a recording) and at buffer otherwise (a chunk read by itself).
    ReadResult ReadNextView(uint8_t* buffer, int capacity, Frame* frame, const uint8_t** data);
    // Reading resumes at front frame number `frame` (clamped to the front frames there are).
    void SeekToFrontFrame(int frame);
    // Back to the first chunk.
    void Rewind() { m_next = 0; }

    // A process-wide check run before every read of a recording: returning false makes that read
    // fail as the read of a card that went away does (ENXIO: the recording ends there). For
    // card-fault tests; none by default.
    using ReadHook = bool (*)(const char* path, uint64_t offset, size_t length);
    static void SetReadHook(ReadHook hook);

    // The fault layer under every system read of a recording (after the hook above, which sees
    // each read whole): asked before each pread with what it is about to ask the system for.
    // error != 0 makes that system call fail with that errno (EINTR is retried like a real
    // one); otherwise the call asks for at most `length` bytes (a short read). The fault may
    // block, as a stalled card does. For card-fault tests; none by default.
    struct ReadFault {
        int error = 0;
        size_t length = static_cast<size_t>(-1);
    };
    using FaultHook = ReadFault (*)(const char* path, uint64_t offset, size_t length);
    static void SetFaultHook(FaultHook hook);
    // Consecutive bytes that may fail to read before reading gives up on the recording.
    static constexpr uint64_t kGiveUpBytes = 64ull << 20;
    // Granularity at which a failed span is narrowed down.
    static constexpr uint64_t kProbeBlock = 512;
    // Chunks are read from the file in blocks of this size, in file order.
    static constexpr uint64_t kWindowBytes = 1ull << 20;

    // Whether an H.264 byte-stream access unit holds an IDR picture (NAL type 5).
    static bool HoldsIdrPicture(const uint8_t* data, int size);

private:
    struct Chunk {
        uint64_t offset;  // file offset of the chunk header
        uint32_t length;  // payload length as the index gives it (may include the pad byte)
        uint8_t type;     // ChunkType
    };

    static bool Valid(int channel) { return channel == 0 || channel == 1; }
    // Reads the spans from offset on until all is there (0), the end of the file (-1, errno
    // 0) or an error (-1, errno set). *got: bytes read.
    int ReadSpans(uint64_t offset, iovec* iov, int count, size_t* got) const;
    // The whole of [offset, offset + n) or false (errno 0 at the end of the file).
    bool ReadAt(uint64_t offset, void* data, size_t n) const;
    // ReadNext's sequential read: [offset, offset + 8 + want) from the calling thread's
    // read-ahead window (one per thread, kept between opens), refilled at
    // offset with one read of kWindowBytes when it does not hold it; *got bytes (fewer at the
    // end of the file). False when the window cannot serve it (a chunk larger than the window,
    // or the window's read failed): the caller reads the chunk by itself.
    // With view: no copy into payload, *view points at the payload in the window.
    bool ReadThroughWindow(uint64_t offset, uint8_t* head, uint8_t* payload, size_t want, size_t* got,
                           const uint8_t** view);
    // ReadNext and ReadNextView (view: where the frame's bytes are; null: into buffer).
    ReadResult ReadNextChunk(uint8_t* buffer, int capacity, Frame* frame, const uint8_t** view);
    // Reads the window at offset (kWindowBytes, fewer at the end of the file) for this open;
    // callHook: the open's fill, which the read hook sees (ReadNext has shown it each chunk
    // already); the next refill's change check or the end's covers it.
    bool FillWindow(uint64_t offset, bool callHook);
    // Whether errno after a failed read says the card or the descriptor is gone, so that no
    // later read can succeed either.
    static bool GoneError(int error);
    // Narrows the failed span [from, to) to the sectors (kProbeBlock) that fail and keeps them; false when
    // every block reads (the failure went away).
    bool ProbeUnreadable(uint64_t from, uint64_t to);  // sets m_gone when the card went
    void AddUnreadable(uint64_t from, uint64_t to);
    // Open's walk over a region that cannot be read, from the chunk header at `from` that failed
    // to read: keeps its sectors as unreadable and finds the next chunk header past it (*next).
    enum RegionEnd { REGION_RESYNCED, REGION_NO_CHUNK, REGION_GIVE_UP };
    RegionEnd SkipRegion(uint64_t from, uint64_t* next);
    // Open's walk: the first chunk header at or after `from` that fits (a known tag, within the
    // data list, followed by another header or the end); 0 when there is none, or when a read
    // failed at *failedAt (~0 when the failure ends the walk: the file got shorter, the card went).
    uint64_t Resync(uint64_t from, uint64_t* failedAt);
    bool Fail(OpenResult why);
    bool HasReadableFrontFrame() const;
    // Whether the file's size or modification time differs from the open's (one fstat);
    // *grown: changed by getting longer (an append).
    bool Changed(bool* grown = nullptr) const;
    // The change check of each refill of the window (and of each chunk read by itself), run
    // after the read: true while the file is the one of the open, or an append of it (noted for
    // the end); false, with READ_CHANGED kept, when it was cut or rewritten.
    bool StillTheOpenFile();
    // READ_CHANGED when the file no longer has the size and modification time of the open,
    // else READ_FAILED; remembered until the next Open.
    ReadResult ReadFailure();
    // Opens the file and walks its top-level chunks (header list parsed, data list and index
    // found); false, closed, with m_openResult set, when it is no recording.
    // headerOnly: the walk ends at the data list (the index after it is not looked for).
    bool ReadStructure(const std::string& path, bool headerOnly);
    bool WalkTopLevel(bool headerOnly);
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
    double m_headerRate[2] = {0, 0};
    uint32_t m_riffSize = 0;
    uint64_t m_idxOffset = 0;  // the index found by the walk (m_haveIndex)
    uint32_t m_idxSize = 0;
    bool m_haveIndex = false;
    std::vector<uint8_t> m_head;  // the file's first bytes while ReadStructure walks them
    HeaderState m_headerState = HEADER_NO_LENGTH;
    int m_audioCount = 0;
    int m_accCount = 0;
    int m_gpsCount = 0;
    std::vector<Chunk> m_chunks;       // every known chunk, in file order
    std::vector<uint32_t> m_frontAt;   // index into m_chunks of each front video chunk
    size_t m_next = 0;                 // next chunk to hand out
    size_t m_mediaEnd = 0;             // one past the last picture or sound chunk in m_chunks
    int m_announcedFront = 0;
    std::vector<ByteRange> m_unreadable;
    uint64_t m_failedRun = 0;          // bytes that failed to read since the last good read
    bool m_changed = false;            // the file changed since the open: the end says so
    bool m_gone = false;       // a read said the card or the descriptor is gone
    bool m_endWithPictures = false;
    bool m_countTextLines = true;
    uint64_t m_serial = 0;         // this open's number: the calling thread's read-ahead window
                                   // holds this open's bytes when it carries the number
    uint64_t m_windowRetryAt = 0;  // no window read before this offset (one failed near it)
};
