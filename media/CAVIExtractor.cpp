/*
 * Reads AVI files back chunk by chunk. Open checks the RIFF sizes, lets HeaderReader walk the
 * header list and fill the format fields, and leaves the file at the first data chunk. From there
 * ParseMedia delivers one chunk per call, so it shares a single file position with Read, Seek and
 * SeekToTime. LoadIndex opens the file itself, collects the front chunk offsets and closes it
 * again, which is why Open runs it before its own opening. SeekToTime needs both that index and an
 * open file.
 */
#include "media/CAVIExtractor.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DiagnosticLog.h"

namespace {

constexpr uint32_t kPlaceholderSize = 0x30303030;  // "0000": the writer never finished the file
// Bounds the recursion of Step: a LIST met at depth 8 makes the header invalid.
constexpr int kMaxListDepth = 8;

// Puts the value together byte by byte, so neither the host's byte order nor the alignment of p
// matters: 10 27 00 00 gives 10000. The casts come before the shifts because a byte shifted by 24
// may not fit a signed int.
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool TagIs(const uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

// fread, with an interrupted read asked again (stdio gives up on EINTR); short reads stdio
// already loops over.
size_t ReadFully(void* dst, size_t n, FILE* f)
{
    size_t got = 0;
    for (;;) {
        got += std::fread(static_cast<char*>(dst) + got, 1, n - got, f);
        // ferror is asked before errno because a plain end of file leaves errno as it was,
        // possibly with an old EINTR that would repeat the read for ever.
        if (got == n || !std::ferror(f) || errno != EINTR)
            return got;
        // Left set, the flag would make an end of file on the next pass look like another failed
        // read.
        std::clearerr(f);
    }
}

// The file at path for reading when it is a regular file. Opened without blocking, so that a
// FIFO or device of that name is refused at once instead of waiting for a writer.
FILE* OpenRegularFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    // The type is asked of the open descriptor, not of the path, so the file checked is the file
    // that is read. O_NONBLOCK was needed for the opening alone and is taken off again.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "rb");
    // From a successful fdopen on, fclose closes the descriptor as well; after a failed one it
    // still has to be closed here.
    if (!f)
        ::close(fd);
    return f;
}

}  // namespace

// Reads the header list: every read and skip is charged to a budget and must fit both in the
// budget and in the file. Runs under m_sync (inside Open).
class CAVIExtractor::HeaderReader {
public:
    HeaderReader(CAVIExtractor& x, int64_t pos) : m_x(x), m_pos(pos) {}

    int64_t Pos() const { return m_pos; }

    // Refuses before touching the file when n exceeds the budget or the file. Position and budget
    // move only after a full read, so m_pos matches the real file position as long as reads
    // succeed: 4 bytes from a budget of 10 leave 6.
    bool Read(void* dst, int64_t n, int64_t& budget)
    {
        if (n > budget || m_pos + n > m_x.m_nFileSize)
            return false;
        if (ReadFully(dst, static_cast<size_t>(n), m_x.m_pFile) != static_cast<size_t>(n))
            return false;
        m_pos += n;
        budget -= n;
        return true;
    }

    bool Read32(uint32_t* v, int64_t& budget)
    {
        uint8_t b[4];
        if (!Read(b, 4, budget))
            return false;
        *v = Le32(b);
        return true;
    }

    // Skips the rest of the budget.
    bool SkipRest(int64_t& budget)
    {
        if (budget <= 0) {
            budget = 0;
            return true;
        }
        if (m_pos + budget > m_x.m_nFileSize || fseeko(m_x.m_pFile, budget, SEEK_CUR) != 0)
            return false;
        m_pos += budget;
        budget = 0;
        return true;
    }

    // A chunk header whose size must be `expected`.
    bool ReadChunkHeader(uint32_t expected, int64_t& budget)
    {
        uint8_t tag[4];
        uint32_t size = 0;
        // The four tag bytes are consumed without being compared; the size alone decides.
        return Read(tag, 4, budget) && Read32(&size, budget) && size == expected;
    }

    // Handles one item of a list. A successful step takes at least the 4 tag bytes from the
    // budget, which is what ends the loop in Open; a rest of 1 to 3 bytes fails the read and with
    // it the file.
    bool Step(int64_t& budget, int depth)
    {
        uint8_t tag[4];
        if (!Read(tag, 4, budget))
            return false;
        if (TagIs(tag, "LIST")) {
            uint32_t s = 0;
            if (depth >= kMaxListDepth || !Read32(&s, budget) || s > budget)
                return false;
            // The parent pays for the whole nested list at once, and the list gets its own budget.
            // A video list of 116 bytes uses it up exactly: 4 for "strl", 8 + 56 for the stream
            // header, 8 + 40 for the format.
            budget -= s;
            int64_t inner = s;
            // One step on the list's contents; what it leaves over is skipped so that the file
            // position stays where the budget says.
            return Step(inner, depth + 1) && SkipRest(inner);
        }
        if (TagIs(tag, "hdrl"))
            return ReadChunkHeader(56, budget) && Read(m_x.m_mainHeader, 56, budget);
        if (TagIs(tag, "strl")) {
            if (!ReadChunkHeader(56, budget) || !Read(m_x.m_streamHeader, 56, budget))
                return false;
            if (TagIs(m_x.m_streamHeader, "vids")) {
                if (!ReadChunkHeader(40, budget) || !Read(m_x.m_videoFormat, 40, budget))
                    return false;
                // The first video stream goes to channel 0, the second to channel 1. Further ones
                // overwrite channel 1, since the count stops at 2 and the index must stay within
                // m_video.
                const int ch = m_x.m_nVideoCount < 1 ? m_x.m_nVideoCount : 1;
                m_x.m_video[ch].width = static_cast<int32_t>(Le32(m_x.m_videoFormat + 4));
                m_x.m_video[ch].height = static_cast<int32_t>(Le32(m_x.m_videoFormat + 8));
                // The field holds frames per second times 1000, as CAVIWriter stores it over a
                // scale of 1000: 30000 gives 30.
                m_x.m_video[ch].fps = Le32(m_x.m_streamHeader + 24) / 1000;
                if (m_x.m_nVideoCount < 2)
                    ++m_x.m_nVideoCount;
                return SkipRest(budget);
            }
            if (TagIs(m_x.m_streamHeader, "auds")) {
                if (!ReadChunkHeader(16, budget) || !Read(m_x.m_audioFormat, 16, budget))
                    return false;
                return SkipRest(budget);
            }
            return SkipRest(budget);
        }
        // An unknown tag gives up the rest of its list. At the top level that ends the header
        // walk, and streams after it are not read.
        return SkipRest(budget);
    }

private:
    CAVIExtractor& m_x;
    int64_t m_pos;
};

CAVIExtractor::CAVIExtractor() = default;

CAVIExtractor::~CAVIExtractor()
{
    Close();
}

int CAVIExtractor::Open(const char* path, _tagMediaInfo* info)
{
    // This must precede the opening below, because LoadIndex leaves the reader closed. It calls
    // Open with a null info, so the recursion ends after one level.
    if (info)
        LoadIndex(path, info);  // without an index the file still plays
    // LoadIndex may just have parsed the same file; without this reset the front stream would be
    // stored as channel 1.
    m_nVideoCount = 0;
    std::memset(m_video, 0, sizeof m_video);
    Close();

    CSyncGuard g(m_sync);
    if (!path)
        return 0;
    m_pFile = OpenRegularFile(path);
    if (!m_pFile)
        return 0;
    struct stat st {};
    m_nFileSize = fstat(fileno(m_pFile), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;

    HeaderReader r(*this, 0);
    int64_t any = std::numeric_limits<int64_t>::max();  // bounded by the file only
    uint8_t tag[4];
    uint32_t listSize = 0;
    if (!r.Read(tag, 4, any) || !TagIs(tag, "RIFF") || !r.Read32(&m_nRiffSize, any))
        return 0;
    if (!r.Read(m_szFormType, 4, any) || std::memcmp(m_szFormType, "AVI ", 4) != 0)
        return 0;
    m_szFormType[4] = '\0';
    if (!r.Read(tag, 4, any) || !r.Read32(&listSize, any))
        return 0;
    // End of the RIFF contents as the file claims it.
    const bool riffKnown = m_nRiffSize != kPlaceholderSize;
    // The RIFF size leaves out its own tag and size field, hence the 8: a size of 1000 ends at
    // offset 1008.
    const int64_t riffEnd = riffKnown ? int64_t{m_nRiffSize} + 8 : m_nFileSize;
    if (riffEnd > m_nFileSize || r.Pos() + listSize > riffEnd)
        return 0;

    int64_t budget = listSize;
    while (budget > 0) {
        if (!r.Step(budget, 0))
            return 0;
    }

    // Reads the data list's tag, size and type, which puts the file at the first chunk, where
    // ParseMedia and LoadIndex expect it.
    uint32_t dataSize = 0;
    if (!r.Read(tag, 4, any) || !r.Read32(&dataSize, any) || !r.Read(tag, 4, any))
        return 0;
    // The list size includes the 4 type bytes already read. With riffEnd 1000 and the position at
    // 400, an unfinished file gets 604.
    if (dataSize == kPlaceholderSize)
        dataSize = static_cast<uint32_t>(riffEnd - r.Pos() + 4);
    // The upper limit keeps the size within the int returned; the lower one keeps it apart from 0,
    // which means failure.
    if (dataSize < 4 || r.Pos() - 4 + int64_t{dataSize} > riffEnd ||
        dataSize > static_cast<uint32_t>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(dataSize);
}

void CAVIExtractor::Close()
{
    CSyncGuard g(m_sync);
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_nFileSize = 0;
}

int CAVIExtractor::ParseMedia(char* tag, unsigned char* buffer, int* size)
{
    CSyncGuard g(m_sync);
    if (!m_pFile || !tag || !size)
        return -1;
    // The chunk's offset is also the return value, so a position beyond the int range ends the
    // reading.
    const int64_t p = ftello(m_pFile);
    if (p < 0 || p > std::numeric_limits<int>::max())
        return -1;
    if (ReadFully(tag, 4, m_pFile) != 4) {
        DiagnosticNote("Read Header Failed\n");
        return -1;
    }
    // The caller's tag buffer therefore needs 5 bytes.
    tag[4] = '\0';
    uint8_t len[4];
    if (ReadFully(len, 4, m_pFile) != 4)
        return -1;
    const uint32_t n = Le32(len);
    // Odd chunks are followed by a pad byte. A chunk of 5 bytes needs 6 in the buffer, while *size
    // comes back as 5.
    const int64_t m = int64_t{n} + (n & 1);
    // *size is the capacity on entry. After this failure the file stands behind the 8 header
    // bytes, so another try with a larger buffer needs a Seek back first.
    if (*size < m) {
        DiagnosticNote("Wrong Size %d < %d\n", *size, static_cast<int>(n));
        return -1;
    }
    // A chunk that runs past the end of the file is a truncated one: nothing is delivered.
    if (p + 8 + m > m_nFileSize || (m > 0 && !buffer))
        return -1;
    *size = static_cast<int>(n);
    if (m > 0 && ReadFully(buffer, static_cast<size_t>(m), m_pFile) != static_cast<size_t>(m))
        return -1;
    return static_cast<int>(p);
}

int CAVIExtractor::ReadFrame(unsigned char* buffer, int* size)
{
    char tag[5] = {};
    if (ParseMedia(tag, buffer, size) <= 0) {
        DiagnosticNote("m_aviExtractor.ParseMedia failed\n");
        return PT_END;
    }
    return ClassifyTag(tag);
}

bool CAVIExtractor::LoadIndex(const char* path, _tagMediaInfo* info)
{
    // Emptied first, so that a failed load leaves no offsets of an earlier file for SeekToTime.
    m_arrChunkOffsets.clear();
    const int dataSize = Open(path, nullptr);
    if (dataSize == 0)
        return false;
    _tagMediaInfo local;
    _tagMediaInfo& rec = info ? *info : local;
    rec.nFps0 = static_cast<uint32_t>(GetFps(0));
    rec.nFps1 = static_cast<uint32_t>(GetFps(1));
    rec.nFrameCount0 = 0;
    rec.nFrameCount1 = 0;
    rec.arrChunkOffsets.clear();

    // q is the offset of the first chunk. Skipping the list size less its 4 type bytes lands
    // behind the data list, on the index, which ParseMedia can read like any other chunk.
    const int q = Tell();
    if (q < 0 || Seek(dataSize - 4, SEEK_CUR) != 0) {
        Close();
        return false;
    }
    std::vector<unsigned char> buf(kIndexBufferSize);
    char tag[5] = {};
    int size = kIndexBufferSize;
    const int r = ParseMedia(tag, buf.data(), &size);
    Close();
    if (r <= 0)
        return false;

    // An entry has 16 bytes: tag, flags, offset, size. A cut-off last entry is ignored.
    for (int at = 0; at + 16 <= size; at += 16) {
        const unsigned char* e = buf.data() + at;
        if (e[2] != 'd' || e[3] != 'c')
            continue;
        const char entryTag[5] = {char(e[0]), char(e[1]), char(e[2]), char(e[3]), '\0'};
        if (ClassifyTag(entryTag) == PT_VIDEO_FRONT) {
            ++rec.nFrameCount0;
            // Index offsets count from the "movi" tag, 4 bytes before q. With q = 500, the first
            // chunk's offset 4 gives 496 + 4 = 500, the place of its header.
            rec.arrChunkOffsets.push_back((static_cast<uint32_t>(q) - 4 + Le32(e + 8)) | 0x80000000u);
        } else {
            ++rec.nFrameCount1;
        }
    }
    // The reader's own copy outlives Close, so it still serves SeekToTime after the file is opened
    // again.
    m_arrChunkOffsets = rec.arrChunkOffsets;
    return true;
}

int* CAVIExtractor::GetVideoSize(int out[2], int channel)
{
    if (!out)
        return out;
    if (channel < 0 || channel > 1) {
        out[0] = out[1] = 0;
        return out;
    }
    out[0] = m_video[channel].width;
    out[1] = m_video[channel].height;
    return out;
}

int CAVIExtractor::GetFps(int channel)
{
    if (channel < 0 || channel > 1)
        return 0;
    return m_video[channel].fps > 30 ? 30 : static_cast<int>(m_video[channel].fps);
}

void CAVIExtractor::GetAudioFormat(int* bits, int* rate)
{
    if (bits)
        *bits = Le16(m_audioFormat + 14);
    if (rate)
        *rate = static_cast<int>(Le32(m_audioFormat + 4));
}

int CAVIExtractor::Read(void* buffer, int n)
{
    CSyncGuard g(m_sync);
    if (!m_pFile || !buffer || n <= 0)
        return 0;
    return static_cast<int>(ReadFully(buffer, static_cast<size_t>(n), m_pFile));
}

int CAVIExtractor::Seek(long offset, int origin)
{
    CSyncGuard g(m_sync);
    // With no file open the result is 0, the same as for a successful seek.
    if (!m_pFile)
        return 0;
    return std::fseek(m_pFile, offset, origin);
}

int CAVIExtractor::Tell()
{
    CSyncGuard g(m_sync);
    if (!m_pFile)
        return 0;
    return static_cast<int>(std::ftell(m_pFile));
}

int CAVIExtractor::GetTotalFrames()
{
    // In files made by CAVIWriter this field counts the chunks of all slots, audio and text
    // included, and is 0 until the file has been finished.
    return static_cast<int>(Le32(m_mainHeader + 16));
}

int CAVIExtractor::SeekToTime(float seconds)
{
    if (m_arrChunkOffsets.empty())
        return -1;
    // The channel's own rate, not the value GetFps limits to 30.
    const float f = static_cast<float>(m_video[0].fps) * seconds;
    // NaN and infinity must go before the cast to an index, which is undefined for them.
    if (!std::isfinite(f))
        return -1;
    // Rounds towards zero: 2.51 s at 30 fps is 75.3 and picks entry 75. A time less than one frame
    // before zero becomes -0, passes the test below and picks entry 0.
    const float i = std::trunc(f);
    if (i < 0.0f || i >= static_cast<float>(m_arrChunkOffsets.size()))
        return -1;
    // Takes off the marker bit that LoadIndex set. The file then stands on a chunk header, ready
    // for ParseMedia.
    return Seek(static_cast<long>(m_arrChunkOffsets[static_cast<size_t>(i)] & 0x7FFFFFFFu), SEEK_SET);
}
