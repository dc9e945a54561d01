#pragma once
// Writes a recording as an AVI file of the viewer's own layout: RIFF "AVI ", a header list
// (one or two H.264 video streams, 16-bit mono PCM audio, a text stream), one "movi" list of
// interleaved chunks and an "idx1" index. Open writes the header with placeholders, AddData
// appends one chunk per packet, Close writes the index and rewrites the header with the
// final counts.
//
// Threads: not locked; one thread uses an instance at a time (the export worker uses the
// process-wide one through AviWriterApi, which serialises calls).
#include <cstdint>
#include <vector>

#include "media/VFileSystem.h"

// One index entry.
struct _tagData {
    int32_t nSlot;    // stream slot 0..3
    int32_t nOffset;  // chunk header offset, counted from the "movi" type code
    int32_t nSize;    // payload length with its pad byte
};

class CAVIWriter {
public:
    // Stream slots of AddData.
    enum Slot { SLOT_FRONT = 0, SLOT_REAR = 1, SLOT_AUDIO = 2, SLOT_TEXT = 3, SLOT_COUNT = 5 };

    // Takes ownership of fs; a CFSNormal when none is given.
    explicit CAVIWriter(VFileSystem* fs = nullptr);
    virtual ~CAVIWriter();
    CAVIWriter(const CAVIWriter&) = delete;
    CAVIWriter& operator=(const CAVIWriter&) = delete;

    // Chooses the tag table; ignored while a file is open (the header is already written).
    void SetDualChannel(bool dual);
    // Channel 0 or 1; other channels are ignored.
    void SetVideoSize(int channel, int width, int height);
    void SetFps(int channel, int fps);
    void SetSampleRate(int rate);

    // Creates the file and writes the placeholder header.
    bool Open(const char* path);
    // Appends one chunk to slot 0..3. False when no file is open, the slot is out of range,
    // the file would outgrow 2 GiB (32-bit offsets) or the write fell short.
    bool AddData(const void* data, int length, int slot);
    // Writes the index, rewrites the header and closes. Returns the RIFF size, 0 when no file
    // was open.
    int Close();

    // True when, since the last Open, some part of the file failed to reach the disk or a
    // chunk was refused for size: such a file must not be kept as a good copy.
    bool HadWriteError() const { return m_bWriteError; }
    // The system's error number of the first failed write since the last Open (EFBIG for a
    // chunk refused for size); 0 when none failed or the file system gave none.
    int WriteErrorNumber() const { return m_nWriteErrno; }
    bool IsOpen() const { return m_pFile->IsOpen(); }

    // Bytes of the header list contents ("hdrl" and its chunks): 376 or 500.
    static int HeaderListSize(bool dual) { return dual ? 500 : 376; }

private:
    struct Stream {
        char tag[5];
        int64_t bytes;   // padded payload bytes written
        int32_t chunks;  // chunks written
    };

    void SetTags();
    // Everything before the first chunk: RIFF header, header list, "movi" list header.
    std::vector<uint8_t> BuildHeader(bool final) const;
    bool WriteAll(const void* data, int n);
    // Marks the file as failed, keeping the error number of the first failure.
    void NoteWriteError(int err);

    VFileSystem* m_pFile;
    std::vector<_tagData> m_arrIndex;
    int64_t m_nDataBytes = 0;   // sum of the chunks' padded lengths
    int64_t m_nNextOffset = 4;  // offset of the next chunk header
    int32_t m_nChunkCount = 0;
    Stream m_streams[SLOT_COUNT] = {};
    bool m_bDualChannel = false;
    int32_t m_nHeaderSize = 380;  // header list size + 4
    int32_t m_nWidth[2] = {0, 720};
    int32_t m_nHeight[2] = {0, 480};
    int32_t m_nFps[2] = {0, 15};
    int32_t m_nHeaderRate[2] = {0, 0};  // fps taken at Open
    int32_t m_nSampleRate = 8000;
    bool m_bWriteError = false;
    int m_nWriteErrno = 0;
};
