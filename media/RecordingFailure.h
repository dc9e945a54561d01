#pragma once
// Why a recording cannot be opened, or cannot be read whole: one vocabulary for the parser, the
// telemetry scan, the trip scan, the card check, the exports and the window, with one text
// table per language. A new reason is one enumerator and one row in each table (the tables are
// checked against the enum when they are compiled).
//
// Plain data, no Qt; any thread.
#include <cstdint>

enum class RecordingFailure : uint8_t {
    None,          // opened, or read to its real end
    NotFound,      // no recording of that name or index on the card
    Empty,         // zero length
    NotRecording,  // not a RIFF AVI file with a data list
    Unreadable,    // the file cannot be opened or read
    NoFrontFrame,  // it holds no front picture that can be read
    ReadError,     // reading stopped: a read from the card failed
    Changed,       // reading stopped: the file was cut or rewritten while it was read
    NotOpened,     // the source's Open refused it without naming why
};
constexpr int kRecordingFailureCount = static_cast<int>(RecordingFailure::NotOpened) + 1;

// The ways a message puts a reason; each table row holds them all. A language that has no text
// of a wording (the command line speaks only English) gives the English one.
enum class FailureWording : uint8_t {
    Reason,     // after a name and a colon, or in parentheses: "the file is empty"
    Check,      // the card check's report line: "not a recording (no RIFF AVI data list)"
    Sentence,   // a clause of its own after "NAME cannot be read: ": "it is empty (zero length)"
};

// The text of a failure in the wording and language (a Windows language id, e.g.
// GetUserDefaultLangID(); anything but Korean is English); UTF-8, "" for None.
const char* RecordingFailureText(RecordingFailure failure, FailureWording wording = FailureWording::Reason,
                                 uint16_t langId = 0x09);

// The failure of an open by the card library (a CardOpenResult): None for CARD_OPEN_OK, any code
// it does not name is Unreadable.
RecordingFailure RecordingFailureOfOpen(int cardOpenResult);
// The failure a read result of the card library ends the read with (a CardReadResult): ReadError
// or Changed for a failed read, None for anything else (a frame, nothing now, the end).
RecordingFailure RecordingFailureOfRead(int cardReadResult);
