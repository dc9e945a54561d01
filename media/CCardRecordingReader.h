#pragma once
// One recording of the card opened by name (or by name and list index) and read frame by frame
// through the card library, with the open's failure and the frames' kinds by name. The telemetry
// scan, the card check, the trip scan and the window's probe read through it.
//
// Threads: one thread at a time uses a reader (the card library's rule for a handle). The reader
// either owns a handle of its own (made at construction, destroyed with it) or borrows the
// caller's, which must outlive it.
#include <cstdint>
#include <string>

#include "media/RecordingFailure.h"
#include "platform/CardLib.h"

struct CardFrame {
    CardReadResult result = CARD_READ_END;
    CardFrameKind kind = CardFrameKind::Untouched;
    uint8_t channel = kCardNoChannel;  // 0 front, 1 rear; kCardSoundChannel for sound passed over
    int size = 0;                      // the frame's length (also of one passed over)
    const uint8_t* data = nullptr;     // the frame's bytes (Read: the caller's buffer)

    bool IsFrame() const { return result == CARD_READ_FRAME; }
    bool IsPicture() const { return kind == CardFrameKind::Key || kind == CardFrameKind::Picture; }
    // A frame the library passed over (too large for the buffer, or damaged): a frame result
    // whose kind stayed untouched.
    bool IsPassedOver() const { return IsFrame() && kind == CardFrameKind::Untouched; }
    // The recording's end (2 and 3), or a failed read (which ends it too).
    bool IsEnd() const { return result != CARD_READ_FRAME && result != CARD_READ_NOTHING; }
};

class CCardRecordingReader {
public:
    // borrowed: the caller's handle; null: a handle of the reader's own.
    explicit CCardRecordingReader(HCARDLIB borrowed = nullptr);
    ~CCardRecordingReader();
    CCardRecordingReader(const CCardRecordingReader&) = delete;
    CCardRecordingReader& operator=(const CCardRecordingReader&) = delete;

    HCARDLIB Handle() const { return m_h; }

    // Opens the recording (ordinal 3, or 4 with the list index); None when it can be read.
    RecordingFailure Open(const std::string& name);
    RecordingFailure OpenAt(const std::string& name, int index);

    // What the last open gave: the 212-byte header, the frame counts of the two channels and the
    // info text ("cntVideo0=...; ..."; empty when the library left it so).
    const uint8_t* Header() const { return m_header; }
    int HeaderFps() const { return m_header[3]; }
    uint16_t Count(int channel) const { return channel == 0 ? m_count0 : m_count1; }
    const char* Info() const { return m_info; }
    // The number after key ("cntVideo0=") in the info text; fallback when it is not there.
    int InfoCount(const char* key, int fallback) const;

    // The next frame, copied into buffer (ordinal 18).
    CardFrame Read(uint8_t* buffer, int capacity) { return ReadFrom(m_h, buffer, capacity); }
    // The same without the copy where the library's read-ahead window holds the frame (valid
    // until this thread's next read or open on any handle).
    CardFrame View(uint8_t* buffer, int capacity) { return ViewFrom(m_h, buffer, capacity); }
    // Read and View on a handle whose recording was opened elsewhere (the playback reader's).
    static CardFrame ReadFrom(HCARDLIB h, uint8_t* buffer, int capacity);
    static CardFrame ViewFrom(HCARDLIB h, uint8_t* buffer, int capacity);

private:
    RecordingFailure Opened();

    HCARDLIB m_h = nullptr;
    bool m_bOwned = false;
    uint8_t m_header[kCardHeaderSize] = {};
    uint16_t m_count0 = 0, m_count1 = 0;
    char m_info[kCardInfoSize] = {};
};
