/*
 * Writes an AVI file front to back and then corrects its start. Open writes a header with
 * placeholder sizes, AddData appends chunks and notes each complete one in m_arrIndex, and Close
 * appends the index and writes the header again at offset 0 with the real totals. Both headers
 * must have the same length, or the second would run into the first chunk. A failed write is
 * remembered through NoteWriteError, so a caller learns the outcome of a file from the error state
 * and not from Close's result.
 */
#include "media/CAVIWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "media/CFSNormal.h"
#include "platform/DiagnosticLog.h"

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v >> 16));
    b.push_back(static_cast<uint8_t>(v >> 24));
}

void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Copies exactly four characters, without the terminating zero; a shorter string would be read
// past its end.
void PutTag(std::vector<uint8_t>& b, const char* tag)
{
    b.insert(b.end(), tag, tag + 4);
}

void PutZeros(std::vector<uint8_t>& b, size_t n)
{
    b.insert(b.end(), n, 0);
}

// Suggested buffer size of a stream: its bytes per chunk.
uint32_t PerChunk(int64_t bytes, int32_t chunks)
{
    // The test avoids a division by zero for a stream without chunks. 9000 bytes in 3 chunks give
    // 3000.
    return chunks > 0 ? static_cast<uint32_t>(bytes / chunks) : 0;
}

void PutVideoList(std::vector<uint8_t>& b, int32_t rate, int32_t chunks, int64_t bytes, int32_t w,
                  int32_t h)
{
    PutTag(b, "LIST");
    // 116 is 4 for "strl", 8 + 56 for the stream header and 8 + 40 for the format. A field added
    // below must change these sizes and HeaderListSize as well.
    Put32(b, 116);
    PutTag(b, "strl");
    PutTag(b, "strh");
    Put32(b, 56);
    PutTag(b, "vids");
    PutTag(b, "AVC1");
    Put32(b, 0);                                            // flags
    Put16(b, 0);                                            // priority
    Put16(b, 0);                                            // language
    Put32(b, 0);                                            // initial frames
    Put32(b, 1000);                                         // scale
    // Rate over scale is the frame rate: 30 is stored as 30000 over 1000, which CAVIExtractor
    // divides by 1000 again.
    Put32(b, static_cast<uint32_t>(rate) * 1000u);          // rate
    Put32(b, 0);                                            // start
    Put32(b, chunks > 0 ? static_cast<uint32_t>(chunks) : 1);  // length
    Put32(b, PerChunk(bytes, chunks));                      // suggested buffer size
    Put32(b, 0);                                            // quality
    Put32(b, 0);                                            // sample size
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, static_cast<uint16_t>(w));
    Put16(b, static_cast<uint16_t>(h));
    PutTag(b, "strf");
    Put32(b, 40);
    // The first 40 is the chunk's size, this one the format structure's own size field.
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    Put16(b, 0);  // planes
    Put16(b, 0);  // bit count
    PutTag(b, "AVC1");
    PutZeros(b, 20);
}

}  // namespace

// The writer takes ownership of fs and deletes it in its destructor, so it must come from new and
// must not be shared.
CAVIWriter::CAVIWriter(VFileSystem* fs) : m_pFile(fs ? fs : new CFSNormal)
{
    SetTags();
}

CAVIWriter::~CAVIWriter()
{
    // An unfinished file keeps its placeholder header, as after a crash.
    m_pFile->Close();
    delete m_pFile;
}

// The digits are the stream's place in the header, so a second video stream moves audio and text
// up by one. With a single channel, front and rear slots share "00dc" and cannot be told apart in
// the file.
void CAVIWriter::SetTags()
{
    static const char* const kOne[SLOT_COUNT] = {"00dc", "00dc", "01wb", "02tx", ""};
    static const char* const kTwo[SLOT_COUNT] = {"00dc", "01dc", "02wb", "03tx", ""};
    const char* const* t = m_bDualChannel ? kTwo : kOne;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        std::memset(m_streams[i].tag, 0, sizeof m_streams[i].tag);
        std::memcpy(m_streams[i].tag, t[i], std::strlen(t[i]));
    }
}

void CAVIWriter::SetDualChannel(bool dual)
{
    // Ignored while a file is open: the second video list would lengthen the final header, and the
    // chunks already written carry the old tags.
    if (m_pFile->IsOpen())
        return;
    m_bDualChannel = dual;
    SetTags();
}

void CAVIWriter::SetVideoSize(int channel, int width, int height)
{
    if (channel < 0 || channel > 1)
        return;
    m_nWidth[channel] = width;
    m_nHeight[channel] = height;
}

void CAVIWriter::SetFps(int channel, int fps)
{
    if (channel < 0 || channel > 1)
        return;
    // Works from the next Open on, which copies the rates to m_nHeaderRate. Picture sizes and the
    // sample rate are instead read again when Close builds the final header.
    m_nFps[channel] = fps;
}

void CAVIWriter::SetSampleRate(int rate)
{
    m_nSampleRate = rate;
}

// Builds the same sequence of fields for both passes; only values differ. With final false, counts
// and byte totals are 0 and the two open sizes are the text "0000", which CAVIExtractor::Open
// recognises as an unfinished file.
std::vector<uint8_t> CAVIWriter::BuildHeader(bool final) const
{
    std::vector<uint8_t> b;
    b.reserve(static_cast<size_t>(m_nHeaderSize) + 32);
    const int32_t n = final ? m_nChunkCount : 0;
    auto chunks = [&](int slot) { return final ? m_streams[slot].chunks : 0; };
    auto bytes = [&](int slot) { return final ? m_streams[slot].bytes : int64_t{0}; };

    PutTag(b, "RIFF");
    // The RIFF size leaves out its own first 8 bytes. m_nHeaderSize covers "AVI " and the header
    // list's contents; 28 is that list's tag and size (8), the data list's tag, size and type (12)
    // and the index's tag and size (8). Each chunk adds 24: 8 for its header and 16 for its index
    // entry.
    if (final)
        Put32(b, static_cast<uint32_t>(m_nHeaderSize + 28 + 24 * int64_t{n} + m_nDataBytes));
    else
        PutTag(b, "0000");
    PutTag(b, "AVI ");

    PutTag(b, "LIST");
    Put32(b, static_cast<uint32_t>(HeaderListSize(m_bDualChannel)));
    PutTag(b, "hdrl");
    PutTag(b, "avih");
    Put32(b, 56);
    Put32(b, 0);      // microseconds per frame
    Put32(b, 0);      // maximum bytes per second
    Put32(b, 0);      // padding granularity
    Put32(b, 0x110);  // has index, interleaved
    // Counts the chunks of all slots, not just video frames.
    Put32(b, static_cast<uint32_t>(n));
    Put32(b, 0);  // initial frames
    Put32(b, m_bDualChannel ? 4 : 3);
    Put32(b, 0);  // suggested buffer size
    Put32(b, static_cast<uint32_t>(m_nWidth[0]));
    Put32(b, static_cast<uint32_t>(m_nHeight[0]));
    PutZeros(b, 16);

    PutVideoList(b, m_nHeaderRate[0], chunks(SLOT_FRONT), bytes(SLOT_FRONT), m_nWidth[0], m_nHeight[0]);
    if (m_bDualChannel)
        PutVideoList(b, m_nHeaderRate[1], chunks(SLOT_REAR), bytes(SLOT_REAR), m_nWidth[1], m_nHeight[1]);

    const uint32_t rate = static_cast<uint32_t>(m_nSampleRate);
    PutTag(b, "LIST");
    Put32(b, 92);
    PutTag(b, "strl");
    PutTag(b, "strh");
    Put32(b, 56);
    PutTag(b, "auds");
    Put32(b, 0);  // handler
    Put32(b, 0);  // flags
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 0);  // initial frames
    Put32(b, 2);  // scale
    // Rate over scale is the sample rate: 16000 is stored as 32000 over 2, the bytes of one 16-bit
    // mono sample.
    Put32(b, 2u * rate);
    Put32(b, 0);  // start
    // Reckoned at a fixed 2000 per chunk, not from the bytes written: 10 chunks give 20000.
    Put32(b, static_cast<uint32_t>(chunks(SLOT_AUDIO)) * 2000u);
    Put32(b, 2000);  // suggested buffer size
    Put32(b, 0);     // quality
    Put32(b, 2);     // sample size
    PutZeros(b, 8);
    PutTag(b, "strf");
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, rate);
    Put32(b, 2u * rate);
    Put16(b, 2);   // block align
    Put16(b, 16);  // bits per sample

    const int32_t textChunks = chunks(SLOT_TEXT);
    PutTag(b, "LIST");
    Put32(b, 76);
    PutTag(b, "strl");
    PutTag(b, "strh");
    Put32(b, 56);
    PutTag(b, "txts");
    PutTag(b, "XBLB");
    Put32(b, 0);  // flags
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 0);       // initial frames
    Put32(b, 1000);    // scale
    Put32(b, 100000);  // rate
    Put32(b, 0);       // start
    Put32(b, textChunks > 0 ? static_cast<uint32_t>(textChunks) : 1);
    Put32(b, PerChunk(bytes(SLOT_TEXT), textChunks));
    Put32(b, 0);  // quality
    Put32(b, 0);  // sample size
    PutZeros(b, 8);
    PutTag(b, "strf");
    Put32(b, 0);

    // The data list's size holds the padded bodies, 8 header bytes per chunk and 4 for "movi": 3
    // chunks with 300 bytes give 300 + 24 + 4 = 328.
    PutTag(b, "LIST");
    if (final)
        Put32(b, static_cast<uint32_t>(m_nDataBytes + 8 * int64_t{n} + 4));
    else
        PutTag(b, "0000");
    PutTag(b, "movi");
    return b;
}

void CAVIWriter::NoteWriteError(int err)
{
    // The first error is kept because later ones tend to follow from it. The flag is separate
    // since a short write can leave errno at 0.
    if (!m_bWriteError)
        m_nWriteErrno = err;
    m_bWriteError = true;
}

bool CAVIWriter::WriteAll(const void* data, int n)
{
    if (n <= 0)
        return true;
    // Cleared so that a short write without an error of its own is not blamed on an older errno.
    errno = 0;
    if (m_pFile->Write(data, n) == n)
        return true;
    NoteWriteError(errno);
    return false;
}

bool CAVIWriter::Open(const char* path)
{
    // A new file starts without the failures of the one before, also when it cannot be made
    // (a file still open keeps its own: the open below refuses).
    if (!m_pFile->IsOpen()) {
        m_bWriteError = false;
        m_nWriteErrno = 0;
    }
    errno = 0;
    if (!m_pFile->Open(path, "wb")) {
        // Only the number is stored; the write error flag is not raised here, because nothing has
        // been written yet.
        m_nWriteErrno = errno;
        return false;
    }
    m_nHeaderSize = HeaderListSize(m_bDualChannel) + 4;
    m_nHeaderRate[0] = m_nFps[0];
    m_nHeaderRate[1] = m_bDualChannel ? m_nFps[1] : 0;
    m_arrIndex.clear();
    m_nDataBytes = 0;
    // Index offsets count from the "movi" tag, so the first chunk is at 4.
    m_nNextOffset = 4;
    m_nChunkCount = 0;
    for (auto& s : m_streams) {
        s.bytes = 0;
        s.chunks = 0;
    }

    const std::vector<uint8_t> h = BuildHeader(false);
    if (!WriteAll(h.data(), static_cast<int>(h.size()))) {
        // Without a header the file is of no use; closing it makes a following AddData refuse its
        // data.
        m_pFile->Close();
        return false;
    }
    return true;
}

bool CAVIWriter::AddData(const void* data, int length, int slot)
{
    if (!m_pFile->IsOpen()) {
        DiagnosticNote("[CAVIWriter] AddData : File is already closed\n");
        return false;
    }
    if (slot < 0 || slot > SLOT_TEXT || length < 0 || (!data && length > 0)) {
        DiagnosticNote("[CAVIWriter] AddData : bad chunk (slot %d, length %d)\n", slot, length);
        return false;
    }
    const int32_t padded = length + (length & 1);
    // Offsets and sizes in the file are 32-bit; keep the RIFF size representable.
    const int64_t riffAfter =
        m_nHeaderSize + 28 + 24 * (int64_t{m_nChunkCount} + 1) + m_nDataBytes + padded;
    // Checked before any byte or counter changes, so the chunks written so far can still be
    // finished by Close.
    if (riffAfter > std::numeric_limits<int32_t>::max()) {
        DiagnosticNote("[CAVIWriter] AddData : file would exceed 2 GiB\n");
        NoteWriteError(EFBIG);
        return false;
    }

    Stream& s = m_streams[slot];
    uint8_t head[8];
    std::memcpy(head, s.tag, 4);
    head[4] = static_cast<uint8_t>(length);
    head[5] = static_cast<uint8_t>(length >> 8);
    head[6] = static_cast<uint8_t>(length >> 16);
    head[7] = static_cast<uint8_t>(length >> 24);
    const bool headOk = WriteAll(head, 8);

    s.chunks += 1;
    s.bytes += padded;

    errno = 0;
    int written = length > 0 ? m_pFile->Write(data, length) : 0;
    // Keeps chunks on even offsets: a length of 5 is written as 6 bytes. The chunk header still
    // says 5, so a reader can drop the pad byte.
    if (length & 1) {
        const uint8_t pad = 0;
        written += m_pFile->Write(&pad, 1);
    }
    if (written != padded || !headOk) {
        NoteWriteError(errno);  // before the print, which may set errno itself
        DiagnosticNote("CAVIWriter::AddDataBody error %d != %d\n", written, padded);
        return false;
    }

    // The entry stores the padded size and the offset of the chunk's header. After a first chunk
    // of length 5 the next offset is 4 + 6 + 8 = 18.
    m_arrIndex.push_back({slot, static_cast<int32_t>(m_nNextOffset), padded});
    m_nDataBytes += padded;
    m_nChunkCount += 1;
    m_nNextOffset += padded + 8;
    return true;
}

int CAVIWriter::Close()
{
    if (!m_pFile->IsOpen())
        return 0;

    std::vector<uint8_t> idx;
    idx.reserve(8 + 16 * m_arrIndex.size());
    PutTag(idx, "idx1");
    Put32(idx, static_cast<uint32_t>(16 * m_nChunkCount));
    for (const _tagData& e : m_arrIndex) {
        if (e.nSlot < 0 || e.nSlot >= SLOT_COUNT) {
            DiagnosticNote("Critical Error !!!!!!!!!!!!!!!!!!!!!!!!!!!!\n");
            continue;
        }
        PutTag(idx, m_streams[e.nSlot].tag);
        Put32(idx, 0x10);
        Put32(idx, static_cast<uint32_t>(e.nOffset));
        Put32(idx, static_cast<uint32_t>(e.nSize));
    }
    // The index must go out before the seek below, while the file position is still behind the
    // last chunk.
    WriteAll(idx.data(), static_cast<int>(idx.size()));

    const std::vector<uint8_t> h = BuildHeader(true);
    errno = 0;
    // If the seek fails the header is not written, since it would land behind the index; the file
    // then keeps its placeholders.
    if (m_pFile->Seek(0, SEEK_SET) != 0)
        NoteWriteError(errno);
    else
        WriteAll(h.data(), static_cast<int>(h.size()));
    errno = 0;
    // A failed close counts as a write error too, so the error state is complete only after this
    // call.
    if (!m_pFile->Close())
        NoteWriteError(errno);
    // Reckoned from the counters, so it is non-zero even when writes failed.
    return static_cast<int>(m_nHeaderSize + 28 + 24 * int64_t{m_nChunkCount} + m_nDataBytes);
}
