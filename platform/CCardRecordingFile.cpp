#include "platform/CCardRecordingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool TagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Writers that never finished a file leave "0000" where the RIFF and data-list sizes go.
constexpr uint32_t kPlaceholderSize = 0x30303030u;  // "0000"

// The header list is a few hundred bytes; anything far larger is not a header list.
constexpr uint32_t kMaxHeaderList = 1u << 20;

// A header list of a wrong size is looked through this far from the file's start for the data
// list that follows it.
constexpr uint64_t kHeaderSearch = 64 * 1024;

// Resync's failed read that ends the walk (the file got shorter, the card went).
constexpr uint64_t kWalkEnds = ~0ull;

// The first bytes of a file, read at once for the walk of its top-level chunks.
constexpr uint64_t kHeadBlock = 16 * 1024;
constexpr uint64_t kHeaderOnlyBlock = 4 * 1024;

// Chunk headers and the first bytes of text lines are read in blocks of up to this size.
constexpr uint64_t kReadBlock = 64 * 1024;

// Text lines at most this far apart are counted from one read; a line farther from the next
// costs a read of its own byte, which is cheaper than reading the bytes between them.
constexpr uint64_t kTextRun = 4 * 1024;

std::atomic<CCardRecordingFile::ReadHook> g_readHook{nullptr};
std::atomic<CCardRecordingFile::FaultHook> g_faultHook{nullptr};

// ReadNext's read-ahead window, one per thread: a thread reads one recording at a time, and a
// buffer kept for the thread spares each open the allocation (and the page faults) of a fresh
// megabyte. It holds the bytes of the open numbered `owner` (a number no other open gets).
struct ReadWindow {
    std::unique_ptr<uint8_t[]> bytes;
    uint64_t owner = 0;
    uint64_t at = 0;
    size_t length = 0;
};
thread_local ReadWindow t_window;
std::atomic<uint64_t> g_openSerial{0};

int64_t ModificationNs(const struct stat& st)
{
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

void CCardRecordingFile::SetReadHook(ReadHook hook) { g_readHook.store(hook); }

void CCardRecordingFile::SetFaultHook(FaultHook hook) { g_faultHook.store(hook); }

CCardRecordingFile::CCardRecordingFile() = default;

CCardRecordingFile::~CCardRecordingFile() { Close(); }

void CCardRecordingFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_fileSize = m_moviStart = m_moviEnd = 0;
    m_mtimeNs = 0;
    m_failure = READ_FRAME;
    m_endResult = READ_END;
    m_videoStreams = 0;
    for (int c = 0; c < 2; ++c) {
        m_width[c] = m_height[c] = m_fps[c] = m_frameCount[c] = 0;
        m_headerRate[c] = 0;
    }
    m_riffSize = 0;
    m_idxOffset = 0;
    m_idxSize = 0;
    m_haveIndex = false;
    m_headerState = HEADER_NO_LENGTH;
    m_audioCount = m_accCount = m_gpsCount = 0;
    m_chunks.clear();
    m_frontAt.clear();
    m_head.clear();
    m_next = 0;
    m_mediaEnd = 0;
    m_announcedFront = 0;
    m_unreadable.clear();
    m_failedRun = 0;
    m_changed = false;
    m_gone = false;
    m_serial = 0;
    m_windowRetryAt = 0;
}

int CCardRecordingFile::ReadSpans(uint64_t offset, iovec* iov, int count, size_t* got) const
{
    *got = 0;
    // Skip empty spans up front; iov is consumed as bytes arrive.
    while (count > 0 && iov->iov_len == 0) {
        ++iov;
        --count;
    }
    while (count > 0) {
        size_t want = 0;
        for (int i = 0; i < count; ++i)
            want += iov[i].iov_len;
        ssize_t n;
        if (FaultHook fault = g_faultHook.load()) {
            const ReadFault f = fault(m_path.c_str(), offset, want);
            if (f.error != 0) {
                errno = f.error;
                n = -1;
            } else {
                // At most f.length bytes: the first spans whole, the last one cut.
                iovec cut[2];
                int k = 0;
                size_t left = f.length;
                for (; k < count && k < 2 && left > 0; ++k) {
                    cut[k].iov_base = iov[k].iov_base;
                    cut[k].iov_len = std::min(iov[k].iov_len, left);
                    left -= cut[k].iov_len;
                }
                n = k == 0 ? 0 : ::preadv(m_fd, cut, k, static_cast<off_t>(offset));  // 0: as at the end
            }
        } else {
            n = ::preadv(m_fd, iov, count, static_cast<off_t>(offset));
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0) {
            errno = 0;
            return -1;  // the end of the file
        }
        *got += static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
        size_t used = static_cast<size_t>(n);
        while (count > 0 && used >= iov->iov_len) {
            used -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + used;
            iov->iov_len -= used;
        }
    }
    return 0;
}

bool CCardRecordingFile::ReadAt(uint64_t offset, void* data, size_t n) const
{
    if (offset + n <= m_head.size()) {
        std::memcpy(data, m_head.data() + offset, n);
        return true;
    }
    if (ReadHook hook = g_readHook.load(); hook && !hook(m_path.c_str(), offset, n)) {
        errno = ENXIO;  // the hook's failure is a card that went away
        return false;
    }
    iovec iov{data, n};
    size_t got = 0;
    return ReadSpans(offset, &iov, 1, &got) == 0;
}

bool CCardRecordingFile::GoneError(int error)
{
    return error == ENODEV || error == ENXIO || error == EBADF || error == ESTALE || error == ENOTCONN ||
           error == ENOMEDIUM;
}

void CCardRecordingFile::AddUnreadable(uint64_t from, uint64_t to)
{
    if (from >= to)
        return;
    // Kept merged and sorted: spans touch or overlap when a chunk straddles a failed block.
    ByteRange r{from, to};
    auto at = std::lower_bound(m_unreadable.begin(), m_unreadable.end(), r,
                               [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    at = m_unreadable.insert(at, r);
    if (at != m_unreadable.begin() && std::prev(at)->end >= at->begin)
        --at;
    auto next = std::next(at);
    while (next != m_unreadable.end() && next->begin <= at->end) {
        at->end = std::max(at->end, next->end);
        next = m_unreadable.erase(next);
    }
}

bool CCardRecordingFile::ProbeUnreadable(uint64_t from, uint64_t to)
{
    to = std::min(to, m_fileSize);
    std::vector<uint8_t> block(static_cast<size_t>(kProbeBlock));
    bool any = false;
    for (uint64_t at = from - from % kProbeBlock; at < to; at += kProbeBlock) {
        const uint64_t lo = std::max(at, from);
        const uint64_t hi = std::min(at + kProbeBlock, to);
        if (!ReadAt(lo, block.data(), static_cast<size_t>(hi - lo))) {
            if (GoneError(errno)) {
                m_gone = true;  // the caller ends the recording
                return true;
            }
            AddUnreadable(lo, hi);
            any = true;
        }
    }
    return any;
}

bool CCardRecordingFile::Fail(OpenResult why)
{
    Close();
    m_openResult = why;
    return false;
}

bool CCardRecordingFile::ReadStructure(const std::string& path, bool headerOnly)
{
    Close();
    m_openResult = OPEN_OK;
    m_serial = ++g_openSerial;
    // Without blocking: a FIFO or device named like a recording would wait for a writer in a
    // blocking open. Only a regular file is read; for it O_NONBLOCK changes nothing, but it is
    // cleared all the same so that no file system sees it on the reads.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (m_fd < 0)
        return Fail(errno == ENOENT || errno == ENOTDIR ? OPEN_MISSING : OPEN_UNREADABLE);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(OPEN_UNREADABLE);
    // The header alone is one read of a file fstat has just found regular, on which the flag
    // has no effect; a listing of many recordings spares the two calls.
    if (!headerOnly) {
        if (const int flags = ::fcntl(m_fd, F_GETFL); flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            return Fail(OPEN_UNREADABLE);
    }
    m_path = path;
    m_fileSize = static_cast<uint64_t>(st.st_size);
    m_mtimeNs = ModificationNs(st);
    if (m_fileSize == 0)
        return Fail(OPEN_EMPTY);

    // The top-level chunks and the header list sit in the file's first few KiB: one read takes
    // them, and the walk below reads from it (a read of it that fails leaves each read to the
    // file, so that a failure is met where it lies).
    // The header alone is read from a smaller block: a listing of many recordings pays for each
    // byte copied, and a header list that runs past it is read from the file.
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(m_fileSize, headerOnly ? kHeaderOnlyBlock : kHeadBlock)));
    m_head.clear();
    if (ReadAt(0, head.data(), head.size()))
        m_head = std::move(head);
    const bool walked = WalkTopLevel(headerOnly);
    m_head.clear();
    m_head.shrink_to_fit();
    return walked;
}

bool CCardRecordingFile::WalkTopLevel(bool headerOnly)
{
    uint8_t riff[12];
    if (m_fileSize < 12)
        return Fail(OPEN_NOT_AVI);
    if (!ReadAt(0, riff, 12))
        return Fail(OPEN_UNREADABLE);
    if (!TagIs(riff, "RIFF") || !TagIs(riff + 8, "AVI "))
        return Fail(OPEN_NOT_AVI);
    m_riffSize = Le32(riff + 4);

    // Top-level chunks: the header list, the data list and the index. The RIFF size is not
    // trusted (it is a placeholder in unfinished files); the file's own length bounds the walk.
    // A zero tag or a chunk of size 0 ends it: that is a zero-filled tail, not a chunk, and
    // stepping over it 8 bytes at a time would read the rest of the file.
    uint64_t pos = 12;
    while (pos + 8 <= m_fileSize) {
        uint8_t head[12];
        if (!ReadAt(pos, head, 8))
            return Fail(OPEN_UNREADABLE);
        const uint32_t size = Le32(head + 4);
        if (Le32(head) == 0 || size == 0)
            break;
        const uint64_t body = pos + 8;
        if (TagIs(head, "LIST")) {
            if (body + 4 > m_fileSize)
                break;
            if (!ReadAt(body, head + 8, 4))
                return Fail(OPEN_UNREADABLE);
            if (TagIs(head + 8, "movi")) {
                m_moviStart = body;
                const uint64_t end = body + size;
                m_moviEnd = (size == kPlaceholderSize || size < 4 || end > m_fileSize) ? m_fileSize : end;
                if (m_moviEnd == m_fileSize || headerOnly)
                    break;  // nothing is known to follow an open-ended data list
                pos = m_moviEnd + (m_moviEnd & 1);
                continue;
            }
            if (TagIs(head + 8, "hdrl")) {
                if (size >= 4 && size <= kMaxHeaderList && body + size <= m_fileSize) {
                    ParseHeaderList(body + 4, size - 4);
                } else {
                    // A header list whose size cannot be right: it ends where the data list
                    // begins.
                    const uint64_t data = FindDataList(body + 4);
                    if (data == 0)
                        break;
                    ParseHeaderList(body + 4, static_cast<uint32_t>(data - body - 4));
                    pos = data;
                    continue;
                }
            }
        } else if (TagIs(head, "idx1")) {
            // An index cut short (a copy that stopped in it) misses the last chunks' entries:
            // the data list is walked instead, so that no chunk that is there is left out.
            if (body + size <= m_fileSize) {
                m_idxOffset = body;
                m_idxSize = size;
                m_haveIndex = true;
            }
        }
        const uint64_t next = body + size + (size & 1);
        if (next <= pos)
            break;
        pos = next;
    }

    if (m_moviStart == 0)
        return Fail(OPEN_NOT_AVI);
    return true;
}

bool CCardRecordingFile::OpenHeader(const std::string& path)
{
    if (!ReadStructure(path, true))
        return false;
    if (m_announcedFront <= 1 || m_videoStreams == 0)
        m_announcedFront = 0;  // as Open has it
    // The header's counts hold only when the writer finished the file (it writes the sizes last,
    // after the index) and all of it is here. The index itself is not looked for: one read at
    // the file's start is all a listing of many recordings can afford.
    if (m_riffSize != kPlaceholderSize && uint64_t{m_riffSize} + 8 > m_fileSize)
        m_headerState = HEADER_CUT_SHORT;
    else if (m_riffSize == kPlaceholderSize || m_moviEnd == m_fileSize)
        m_headerState = HEADER_UNFINISHED;
    else if (m_announcedFront <= 0 || m_headerRate[0] <= 0)
        m_headerState = HEADER_NO_LENGTH;
    else
        m_headerState = HEADER_COMPLETE;
    return true;
}

bool CCardRecordingFile::Open(const std::string& path)
{
    if (!ReadStructure(path, false))
        return false;
    if (!m_haveIndex || !LoadIndex(m_idxOffset, m_idxSize))
        WalkChunks();
    if (m_videoStreams == 1) {
        // The header declares the front camera only: chunks tagged as another camera's are no
        // rear pictures (in one-channel files the stream numbers after 00 are audio and text),
        // and they are no front pictures either.
        m_chunks.erase(std::remove_if(m_chunks.begin(), m_chunks.end(),
                                      [](const Chunk& c) { return c.type == CHUNK_REAR; }),
                       m_chunks.end());
    }

    for (const Chunk& c : m_chunks) {
        if (c.type != CHUNK_TEXT)
            m_mediaEnd = static_cast<size_t>(&c - m_chunks.data()) + 1;
        if (c.type == CHUNK_FRONT) {
            m_frontAt.push_back(static_cast<uint32_t>(&c - m_chunks.data()));
            ++m_frameCount[0];
        } else if (c.type == CHUNK_REAR) {
            ++m_frameCount[1];
        } else if (c.type == CHUNK_AUDIO) {
            ++m_audioCount;
        }
    }
    CountTextLines();
    if (m_videoStreams < 2) {
        // No rear stream list: whatever the tags say, there is no rear channel to report.
        m_width[1] = m_height[1] = m_fps[1] = 0;
    }
    if (m_announcedFront <= 1 || m_videoStreams == 0)
        m_announcedFront = 0;  // none, or the placeholder of a header never finished
    if (!HasReadableFrontFrame())
        return Fail(m_frontAt.empty() && m_endResult != READ_END ? OPEN_UNREADABLE : OPEN_NO_FRONT);
    m_next = 0;
    m_failedRun = 0;
    return true;
}

bool CCardRecordingFile::HeaderFits(const Chunk& c, const uint8_t head[8]) const
{
    // A header that disagrees with the chunk list (another kind of chunk, or more bytes), or a
    // chunk that runs past the file, is damaged: not a chunk we can trust. (Zeros where the
    // index has a picture would read as an empty chunk otherwise.)
    uint8_t type = 0;
    const uint32_t length = Le32(head + 4);
    return TypeOfTag(reinterpret_cast<const char*>(head), &type) && type == c.type && length <= c.length &&
           c.offset + 8 + length <= m_fileSize;
}

bool CCardRecordingFile::HasReadableFrontFrame() const
{
    // The first front chunk whose header the read would take (HeaderFits). Damage usually
    // leaves the first one intact, so this reads one header.
    for (uint32_t at : m_frontAt) {
        const Chunk& c = m_chunks[at];
        uint8_t head[8];
        if (ReadAt(c.offset, head, sizeof head) && HeaderFits(c, head))
            return true;
    }
    return false;
}

bool CCardRecordingFile::Changed(bool* grown) const
{
    struct stat st {};
    if (grown)
        *grown = false;
    if (::fstat(m_fd, &st) != 0)
        return false;  // the descriptor still reads the file it was opened on
    const bool changed = static_cast<uint64_t>(st.st_size) != m_fileSize || ModificationNs(st) != m_mtimeNs;
    if (grown)
        *grown = changed && static_cast<uint64_t>(st.st_size) > m_fileSize;
    return changed;
}

bool CCardRecordingFile::StillTheOpenFile()
{
    // A file appended to (a camera or a copy still writing it) keeps every chunk of the open
    // where it was: read on, and the end says so. One cut or rewritten in place ends here.
    bool grown = false;
    if (!Changed(&grown))
        return true;
    if (grown) {
        m_changed = true;
        return true;
    }
    m_failure = READ_CHANGED;
    return false;
}

CCardRecordingFile::ReadResult CCardRecordingFile::ReadFailure()
{
    m_failure = m_changed || Changed() ? READ_CHANGED : READ_FAILED;
    return m_failure;
}

uint64_t CCardRecordingFile::FindDataList(uint64_t from) const
{
    const uint64_t limit = std::min<uint64_t>(m_fileSize, kHeaderSearch);
    if (from >= limit)
        return 0;
    std::vector<uint8_t> head(static_cast<size_t>(limit));
    if (!ReadAt(0, head.data(), head.size()))
        return 0;
    const auto isData = [&](uint64_t at) {
        return at + 12 <= limit && TagIs(&head[at], "LIST") && TagIs(&head[at + 8], "movi");
    };
    // First by the header list's own chunks (main header, stream lists, padding) ...
    for (uint64_t at = from; at + 8 <= limit;) {
        if (isData(at))
            return at;
        const uint32_t len = Le32(&head[at + 4]);
        if (Le32(&head[at]) == 0 || len == 0)
            break;
        at += 8 + static_cast<uint64_t>(len) + (len & 1);
    }
    // ... else by the data list's "LIST....movi" anywhere in the first bytes.
    for (uint64_t at = from; at + 12 <= limit; ++at) {
        if (isData(at))
            return at;
    }
    return 0;
}

bool CCardRecordingFile::ParseHeaderList(uint64_t offset, uint32_t size)
{
    std::vector<uint8_t> list(size);
    if (!ReadAt(offset, list.data(), size))
        return false;
    const uint8_t* p = list.data();
    const uint8_t* end = p + size;
    while (end - p >= 8) {
        const uint32_t len = Le32(p + 4);
        const uint8_t* body = p + 8;
        if (len > static_cast<uint32_t>(end - body))
            break;
        if (TagIs(p, "LIST") && len >= 4 && TagIs(body, "strl")) {
            // One stream list: "strh" then "strf".
            const uint8_t* q = body + 4;
            const uint8_t* qend = body + len;
            const uint8_t* strh = nullptr;
            uint32_t strhLen = 0;
            const uint8_t* strf = nullptr;
            uint32_t strfLen = 0;
            while (qend - q >= 8) {
                const uint32_t l = Le32(q + 4);
                if (l > static_cast<uint32_t>(qend - q - 8))
                    break;
                if (TagIs(q, "strh")) {
                    strh = q + 8;
                    strhLen = l;
                } else if (TagIs(q, "strf")) {
                    strf = q + 8;
                    strfLen = l;
                }
                q += 8 + l + (l & 1);
            }
            if (strh && strhLen >= 56 && TagIs(strh, "vids") && m_videoStreams < 2) {
                const int ch = m_videoStreams++;
                if (ch == 0)
                    m_announcedFront = static_cast<int>(std::min<uint32_t>(Le32(strh + 32), 0x7FFFFFFF));
                const uint32_t scale = Le32(strh + 20);
                const uint32_t rate = Le32(strh + 24);
                m_fps[ch] = scale ? static_cast<int>(std::min<uint32_t>(rate / scale, 255)) : 0;
                m_headerRate[ch] = scale ? double(rate) / scale : 0;
                int w = Le16(strh + 52);
                int h = Le16(strh + 54);
                if (strf && strfLen >= 12) {
                    w = static_cast<int>(Le32(strf + 4));
                    h = static_cast<int>(Le32(strf + 8));
                }
                m_width[ch] = std::clamp(w, 0, 65535);
                m_height[ch] = std::clamp(h < 0 ? -h : h, 0, 65535);
            }
        }
        const size_t step = 8 + static_cast<size_t>(len) + (len & 1);
        if (step > static_cast<size_t>(end - p))
            break;
        p += step;
    }
    return true;
}

bool CCardRecordingFile::TypeOfTag(const char tag[4], uint8_t* type)
{
    const bool digits = tag[0] >= '0' && tag[0] <= '9' && tag[1] >= '0' && tag[1] <= '9';
    if (!digits)
        return false;
    if (tag[2] == 'd' && tag[3] == 'c')
        *type = (tag[0] == '0' && tag[1] == '0') ? CHUNK_FRONT : CHUNK_REAR;
    else if (tag[2] == 'w' && tag[3] == 'b')
        *type = CHUNK_AUDIO;
    else if (tag[2] == 't' && tag[3] == 'x')
        *type = CHUNK_TEXT;
    else
        return false;
    return true;
}

void CCardRecordingFile::AddChunk(const char tag[4], uint64_t offset, uint32_t length)
{
    uint8_t type;
    if (TypeOfTag(tag, &type))
        m_chunks.push_back(Chunk{offset, length, type});
}

bool CCardRecordingFile::LoadIndex(uint64_t offset, uint32_t size)
{
    const uint32_t n = size / 16;
    if (n == 0)
        return false;
    std::vector<uint8_t> idx(static_cast<size_t>(n) * 16);
    if (!ReadAt(offset, idx.data(), idx.size()))
        return false;

    // Offsets count from the "movi" type code; some writers store file offsets instead. The
    // first entry whose tag is found at its offset decides.
    uint64_t base = m_moviStart;
    {
        const uint8_t* e = idx.data();
        uint8_t tag[4];
        const uint64_t rel = m_moviStart + Le32(e + 8);
        if (!(rel + 8 <= m_fileSize && ReadAt(rel, tag, 4) && std::memcmp(tag, e, 4) == 0)) {
            const uint64_t abs = Le32(e + 8);
            if (abs + 8 <= m_fileSize && ReadAt(abs, tag, 4) && std::memcmp(tag, e, 4) == 0)
                base = 0;
            else
                return false;
        }
    }

    m_chunks.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = idx.data() + static_cast<size_t>(i) * 16;
        const uint64_t at = base + Le32(e + 8);
        const uint32_t length = Le32(e + 12);
        // Every entry stays, also one that points past the file: the recording announced that
        // chunk, so it counts, and its read passes it over and says so (ReadNext).
        AddChunk(reinterpret_cast<const char*>(e), at, length);
    }
    return true;
}

void CCardRecordingFile::WalkChunks()
{
    // Chunk headers are read a block at a time: small chunks (audio, text, rear pictures) share
    // a block, a larger chunk costs one read for the block at its successor.
    m_chunks.clear();
    m_endResult = READ_END;
    std::vector<uint8_t> block(kReadBlock);
    uint64_t blockAt = 0;
    size_t blockLength = 0;
    uint64_t pos = m_moviStart + 4;
    // The chunks from a failure on are unknown, not absent: reading ends on it once the chunks
    // before it have been handed out.
    const auto stop = [&] { m_endResult = Changed() ? READ_CHANGED : READ_FAILED; };
    while (pos + 8 <= m_moviEnd) {
        uint8_t single[8];
        const uint8_t* head = nullptr;
        if (pos >= blockAt && pos + 8 <= blockAt + blockLength) {
            head = &block[static_cast<size_t>(pos - blockAt)];
        } else {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadBlock, m_moviEnd - pos));
            if (ReadAt(pos, block.data(), want)) {
                blockAt = pos;
                blockLength = want;
                head = block.data();
            } else if (errno == 0 || GoneError(errno)) {
                stop();  // the file got shorter, or the card went
                break;
            } else if (ReadAt(pos, single, sizeof single)) {
                blockLength = 0;  // the failure lies further on in the block: this header reads
                head = single;
            } else {
                if (errno == 0 || GoneError(errno)) {
                    stop();
                    break;
                }
                // The header lies in a region that cannot be read: its sectors are kept as
                // unreadable, and the walk resyncs on the first chunk header that fits past them.
                uint64_t next = 0;
                const RegionEnd how = SkipRegion(pos, &next);
                if (how == REGION_GIVE_UP) {
                    stop();
                    break;
                }
                if (how == REGION_NO_CHUNK)
                    break;  // no chunk past the region
                pos = next;
                continue;
            }
        }
        if (Le32(head) == 0)
            break;  // a zero-filled tail: no chunk follows
        const uint32_t len = Le32(head + 4);
        if (TagIs(head, "LIST")) {
            pos += 12;  // descend into "rec " lists
            continue;
        }
        if (pos + 8 + len > m_fileSize)
            break;  // the last chunk was cut short
        AddChunk(reinterpret_cast<const char*>(head), pos, len);
        pos += 8 + static_cast<uint64_t>(len) + (len & 1);
    }
}

CCardRecordingFile::RegionEnd CCardRecordingFile::SkipRegion(uint64_t from, uint64_t* next)
{
    // Rounds: a resync that meets another region starts the next one there.
    std::vector<uint8_t> sector(static_cast<size_t>(kProbeBlock));
    for (int round = 0; round < 1024; ++round) {
        // The failed sectors from `from` on (a failure lies within a read block of it), up to the
        // first sector after them that reads.
        uint64_t s = from - from % kProbeBlock;
        bool seen = false;
        while (s < m_moviEnd) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kProbeBlock, m_moviEnd - s));
            if (ReadAt(s, sector.data(), n)) {
                if (seen || s >= from + kReadBlock + 8)
                    break;
                s += kProbeBlock;
                continue;
            }
            if (errno == 0 || GoneError(errno) || (s > from && s - from > kGiveUpBytes))
                return REGION_GIVE_UP;
            AddUnreadable(std::max(s, from), s + n);
            seen = true;
            s += kProbeBlock;
        }
        if (!seen)
            s = from;  // the failure went away: read on where it was
        if (s + 8 > m_moviEnd)
            return REGION_NO_CHUNK;
        uint64_t failedAt = 0;
        *next = Resync(s, &failedAt);
        if (failedAt == kWalkEnds)
            return REGION_GIVE_UP;
        if (failedAt == 0)
            return *next ? REGION_RESYNCED : REGION_NO_CHUNK;
        from = failedAt;
    }
    return REGION_GIVE_UP;
}

uint64_t CCardRecordingFile::Resync(uint64_t from, uint64_t* failedAt)
{
    // Chunks start at even offsets. A header fits when its tag is a chunk's, it ends within the
    // data list and what follows it is another chunk's header, a list, the index, a zero-filled
    // tail or the end: a tag-like pattern inside a picture rarely passes both. A block that does
    // not read whole is read sector by sector up to its first failed sector, and only that much
    // is searched; the failure is handed back.
    *failedAt = 0;
    std::vector<uint8_t> block(static_cast<size_t>(kReadBlock) + 8);
    uint64_t at = from + (from & 1);
    while (at + 8 <= m_moviEnd) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), m_moviEnd - at));
        uint64_t failed = 0;
        if (!ReadAt(at, block.data(), want)) {
            if (errno == 0 || GoneError(errno)) {
                *failedAt = kWalkEnds;
                return 0;
            }
            size_t good = 0;
            while (good < want) {
                const size_t n = std::min<size_t>(static_cast<size_t>(kProbeBlock - (at + good) % kProbeBlock), want - good);
                if (!ReadAt(at + good, block.data() + good, n))
                    break;
                good += n;
            }
            failed = at + good;
            want = good;
        }
        for (size_t i = 0; i + 8 <= want; i += 2) {
            uint8_t type = 0;
            const uint8_t* h = &block[i];
            if (!TypeOfTag(reinterpret_cast<const char*>(h), &type))
                continue;
            const uint64_t c = at + i;
            const uint32_t len = Le32(h + 4);
            if (c + 8 + len > m_moviEnd)
                continue;
            const uint64_t next = c + 8 + len + (len & 1);
            if (next + 8 > m_moviEnd)
                return c;
            uint8_t nh[8];
            if (next + 8 <= at + want) {
                std::memcpy(nh, &block[static_cast<size_t>(next - at)], 8);
            } else if (!ReadAt(next, nh, sizeof nh)) {
                if (errno == 0 || GoneError(errno))
                    continue;
                return c;  // what follows does not read: the header alone decides
            }
            uint8_t t2 = 0;
            if (TypeOfTag(reinterpret_cast<const char*>(nh), &t2) || TagIs(nh, "LIST") || TagIs(nh, "idx1") ||
                Le32(nh) == 0)
                return c;
        }
        if (failed != 0) {
            *failedAt = failed;
            return 0;
        }
        at += kReadBlock;
    }
    return 0;
}

void CCardRecordingFile::CountTextLines()
{
    // The first byte of a line tells its kind. The read-ahead window is filled first from the
    // first chunk on: a recording of up to a window's size is then read once for the open and
    // its reads alike, and a longer one's first window serves its first reads. Past it, lines
    // close together (within kTextRun of each other) are read in one block, and a line far from
    // the next by itself: reading the whole file for them would read it twice.
    const auto fits = [&](const Chunk& c) {
        return c.type == CHUNK_TEXT && c.length != 0 && c.offset + 8 + c.length <= m_fileSize;
    };
    std::vector<uint64_t> lines;  // file offsets of the lines' first bytes
    for (const Chunk& c : m_chunks)
        if (fits(c))
            lines.push_back(c.offset + 8);
    if (lines.empty())
        return;
    const auto count = [&](uint8_t kind) {
        if (kind == 'M')
            ++m_accCount;
        else if (kind == 'G')
            ++m_gpsCount;
    };
    const ReadWindow& w = t_window;
    FillWindow(std::min(m_chunks.front().offset, lines.front() - 8), true);
    if (!m_countTextLines) {
        m_accCount = m_gpsCount = -1;
        return;
    }
    const auto held = [&](uint64_t at) { return w.owner == m_serial && at >= w.at && at < w.at + w.length; };
    std::vector<uint8_t> block;
    for (size_t i = 0; i < lines.size();) {
        const uint64_t at = lines[i];
        if (held(at)) {
            count(w.bytes[static_cast<size_t>(at - w.at)]);
            ++i;
            continue;
        }
        size_t last = i;
        while (last + 1 < lines.size() && lines[last + 1] > lines[last] && lines[last + 1] - lines[last] <= kTextRun &&
               lines[last + 1] + 1 - at <= kReadBlock && !held(lines[last + 1]))
            ++last;
        block.resize(static_cast<size_t>(lines[last] + 1 - at));
        const bool read = ReadAt(at, block.data(), block.size());
        for (size_t k = i; k <= last; ++k) {
            uint8_t kind = 0;
            if (read)
                kind = block[static_cast<size_t>(lines[k] - at)];
            else if (!ReadAt(lines[k], &kind, 1))
                continue;  // that line's byte cannot be read: not counted
            count(kind);
        }
        i = last + 1;
    }
}

bool CCardRecordingFile::FillWindow(uint64_t offset, bool callHook)
{
    if (offset < m_windowRetryAt || offset >= m_fileSize)
        return false;  // a read of the window failed near here: chunk by chunk until past it
    ReadWindow& w = t_window;
    if (!w.bytes)
        w.bytes.reset(new uint8_t[static_cast<size_t>(kWindowBytes)]);  // filled by the reads
    w.owner = 0;
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kWindowBytes, m_fileSize - offset));
    iovec iov{w.bytes.get(), length};
    size_t n = 0;
    ReadHook hook = callHook ? g_readHook.load() : nullptr;
    const bool hookFailed = hook && !hook(m_path.c_str(), offset, length);
    if (hookFailed || ReadSpans(offset, &iov, 1, &n) != 0) {
        // A file now shorter than at the open ends the read as changed; after any other failure
        // the chunks read themselves, so that a region that cannot be read costs only the
        // chunks in it.
        if (!hookFailed && errno == 0 && !StillTheOpenFile())
            return false;
        m_windowRetryAt = offset + kWindowBytes;
        return false;
    }
    // The open's own fill is covered by the next refill's check or the end's.
    if (!callHook && !StillTheOpenFile())
        return false;
    w.owner = m_serial;
    w.at = offset;
    w.length = length;
    return true;
}

bool CCardRecordingFile::ReadThroughWindow(uint64_t offset, uint8_t* head, uint8_t* payload, size_t want, size_t* got,
                                           const uint8_t** view)
{
    const uint64_t need = 8 + static_cast<uint64_t>(want);
    if (need > kWindowBytes || offset >= m_fileSize)
        return false;
    ReadWindow& w = t_window;
    const uint64_t windowEnd = w.at + w.length;
    const bool held = w.owner == m_serial && offset >= w.at && offset < windowEnd &&
                      (offset + need <= windowEnd || windowEnd == m_fileSize);
    if (!held && !FillWindow(offset, false))
        return false;
    const size_t at = static_cast<size_t>(offset - w.at);
    const size_t have = static_cast<size_t>(std::min<uint64_t>(need, w.length - at));
    std::memcpy(head, &w.bytes[at], std::min<size_t>(8, have));
    if (view)
        *view = &w.bytes[at + std::min<size_t>(8, have)];
    else if (have > 8)
        std::memcpy(payload, &w.bytes[at + 8], have - 8);
    *got = have;
    return true;
}

CCardRecordingFile::ReadResult CCardRecordingFile::ReadNext(uint8_t* buffer, int capacity, Frame* frame)
{
    return ReadNextChunk(buffer, capacity, frame, nullptr);
}

CCardRecordingFile::ReadResult CCardRecordingFile::ReadNextView(uint8_t* buffer, int capacity, Frame* frame,
                                                                const uint8_t** data)
{
    *data = buffer;
    return ReadNextChunk(buffer, capacity, frame, data);
}

CCardRecordingFile::ReadResult CCardRecordingFile::ReadNextChunk(uint8_t* buffer, int capacity, Frame* frame,
                                                                 const uint8_t** view)
{
    if (m_fd < 0 || capacity < 0)
        return READ_END;
    if (m_failure != READ_FRAME)
        return m_failure;
    // A chunk that cannot be handed out is passed over and said to be too big: what it was
    // (channel, kind) and a length beyond the buffer.
    const auto passOver = [&](const Chunk& c, uint64_t length) {
        frame->size = static_cast<int>(std::min<uint64_t>(std::max<uint64_t>(length, static_cast<uint64_t>(capacity) + 1),
                                                          0x7FFFFFFF));
        frame->channel = c.type == CHUNK_REAR ? 1 : 0;
        frame->kind = c.type == CHUNK_FRONT || c.type == CHUNK_REAR ? FRAME_VIDEO
                      : c.type == CHUNK_AUDIO                       ? FRAME_AUDIO
                                                                    : FRAME_TEXT;
        return READ_TOO_BIG;
    };
    const size_t end = m_endWithPictures ? m_mediaEnd : m_chunks.size();
    while (m_next < end) {
        const Chunk& c = m_chunks[m_next++];
        if (c.offset + 8 > m_fileSize)
            return passOver(c, c.length);  // an index entry pointing past the file
        uint8_t head[8];
        const size_t want = std::min<size_t>(c.length, static_cast<size_t>(capacity));
        size_t got = 0;
        int error = 0;
        // A read that fails in a file that can still be read elsewhere is tried once more after
        // its blocks have been looked at one by one (a failure that went away reads the second
        // time); a failure that stays passes the chunk over.
        for (int attempt = 0; attempt < 2; ++attempt) {
            ReadHook hook = g_readHook.load();
            if (hook && !hook(m_path.c_str(), c.offset, 8 + want)) {
                error = ENXIO;  // the hook's failure is a card that went away
            } else if (attempt == 0 && ReadThroughWindow(c.offset, head, buffer, want, &got, view)) {
                error = got >= 8 ? 0 : -1;  // the file ends within the bytes asked for: the header decides
            } else if (m_failure != READ_FRAME) {
                return m_failure;  // the window's refill found the file cut or rewritten
            } else {
                if (view)
                    *view = buffer;  // read by itself: into the caller's buffer
                iovec iov[2] = {{head, sizeof head}, {buffer, want}};
                error = ReadSpans(c.offset, iov, want ? 2 : 1, &got) == 0 ? 0 : (errno != 0 ? errno : -1);
                if (error == -1 && got >= 8)
                    error = 0;  // the file ends within the bytes asked for: the header decides
                if (error == 0 && !StillTheOpenFile())
                    return m_failure;  // a read of its own is a refill too
            }
            if (error == 0 || error == -1 || GoneError(error))
                break;
            // The span with its pad byte, so that two failed chunks make one range.
            const uint64_t spanEnd = c.offset + 8 + want + (want & 1);
            if (attempt == 0 && !ProbeUnreadable(c.offset, spanEnd))
                continue;
            if (attempt == 1)
                AddUnreadable(c.offset, std::min(spanEnd, m_fileSize));
            break;
        }
        if (error == -1 || GoneError(error) || m_gone)
            return ReadFailure();  // the file got shorter than at the open, or the card went
        if (error != 0) {
            m_failedRun += 8 + want;
            if (m_failedRun > kGiveUpBytes)
                return ReadFailure();  // nothing reads any more
            return passOver(c, std::max<uint64_t>(c.length, static_cast<uint64_t>(capacity) + 1));
        }
        m_failedRun = 0;
        const uint32_t length = Le32(head + 4);
        if (!HeaderFits(c, head))
            return passOver(c, std::max(c.length, length));
        if (length > static_cast<uint32_t>(capacity))
            return passOver(c, length);
        if (got < 8 + static_cast<size_t>(length))
            return ReadFailure();  // the file ends before the chunk it had at the open
        frame->size = static_cast<int>(length);
        switch (c.type) {
        case CHUNK_FRONT:
        case CHUNK_REAR:
            frame->channel = c.type == CHUNK_FRONT ? 0 : 1;
            frame->kind = HoldsIdrPicture(view ? *view : buffer, frame->size) ? FRAME_KEY : FRAME_VIDEO;
            break;
        case CHUNK_AUDIO:
            frame->channel = 0;
            frame->kind = FRAME_AUDIO;
            break;
        default:
            frame->channel = 0;
            frame->kind = FRAME_TEXT;
            break;
        }
        return READ_FRAME;
    }
    if (m_endResult != READ_END)
        return m_failure = m_endResult;
    // The end looks at the file once more: a change after the last refill (or, for a file the
    // open's window held whole, after the open) shows here.
    if (!StillTheOpenFile() || m_changed)
        return m_failure = READ_CHANGED;
    return READ_END;
}

void CCardRecordingFile::SeekToFrontFrame(int frame)
{
    if (m_frontAt.empty())
        return;
    const int last = static_cast<int>(m_frontAt.size()) - 1;
    m_next = m_frontAt[static_cast<size_t>(std::clamp(frame, 0, last))];
}

bool CCardRecordingFile::HoldsIdrPicture(const uint8_t* data, int size)
{
    if (!data || size < 4)
        return false;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    // Find each start code (00 00 01) and look at the NAL type after it. The first picture
    // slice decides: an access unit carries one picture.
    while (end - p >= 4) {
        const void* one = std::memchr(p + 2, 0x01, static_cast<size_t>(end - p - 3));
        if (!one)
            return false;
        const uint8_t* q = static_cast<const uint8_t*>(one);
        if (q[-1] == 0 && q[-2] == 0) {
            const int type = q[1] & 0x1F;
            if (type == 5)
                return true;
            if (type >= 1 && type <= 4)
                return false;
        }
        p = q - 1;
    }
    return false;
}
