#pragma once
// The camera's card library: one function per ordinal of the original library, over a card
// folder (REC/ EVENT/ PARKING/ MANUAL/ SETTING/, one AVI file per recording).
// Every function but CardLib_Create takes the handle first.
// The listings of the kind folders are kept between calls in one cache that every handle of the
// process shares, under a lock of its own (platform/CCardListing.h): counting and listing read a
// folder again only after a card poll (ordinal 6) or when a call has found a file changed;
// probes, opens by name and positions are lookups in the listing held, with one stat of the file.
//
// Threads. Any thread may call any function on any handle (CardLib_Destroy once every thread's
// last call on it has returned): each call holds the handle's own lock
// (CardLibInstance::lock: the card it found, the open recording with its read position, the key
// frames handed out since the open, the open's result) from start to end, so two threads' calls
// on one handle never meet inside it. What a handle keeps between calls belongs to one user,
// though: an open, the position and start of reading after it and the reads of that recording
// are one sequence, which an open from another thread would cut (the reads would go on in the
// other recording). So a handle has one user at a time. In the window: the card poll's and the
// kind buttons' listing's handle, used by their workers (never by the UI thread, and never for
// an open); the playback's handle is the card parser's (its reader
// thread reads, its controller opens and seeks while the reader is paused) and, with play
// stopped, a download's; the trip's second parser, the list probe, the telemetry scan, a clip
// export and the trip scan each read on a handle of their own. A call that stalls on the card
// holds its handle's lock only: a thread that must not wait uses a handle no read is in
// progress on (or CardLib_GetSettingsTextAt, which takes none).
// Shared by every handle of the process, each under a lock of its own or atomic: the card
// folder and the stand-in (SetCardFolder, SetStandInFolder; one lock), the listings (above;
// taken after a handle's lock), the current handle, the read and fault hooks, and the counter
// that numbers the opens. Per thread, not per handle: the read-ahead window of 1 MiB, which every
// handle a thread reads shares; a read through it checks that it holds the bytes of that very
// open (each open has a number of its own) and refills it otherwise, so handles read by turns
// on one thread each read right, at a refill per turn.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/CardRecordSizes.h"

typedef struct CardLibInstance* HCARDLIB;

// Kind codes of the library.
enum CardKind : int { CARD_KIND_EVENT = 0, CARD_KIND_REGULAR = 1, CARD_KIND_PARKING = 2, CARD_KIND_MANUAL = 3 };

// Not an ordinal: where this process looks for the card. An empty folder means "scan the
// removable drives" (platform/Drives.h) for one in the camera's layout. May be set at any time;
// the next CardLib_GetCard looks again. The card byte of ordinal 6 changes with each change of
// card (1 to 127, then round again), so the caller can tell one card from the next.
void CardLib_SetCardFolder(const std::string& folder);
// Not an ordinal: a folder shown as the card while no folder is set and no removable drive
// holds a card (the demo card); once a drive has held a card it no longer stands in (until the
// next call of this function).
void CardLib_SetStandInFolder(const std::string& folder);
// The folder the card byte currently stands for ("" when there is no card).
std::string CardLib_GetCardFolder(HCARDLIB h);

HCARDLIB CardLib_Create();                                                   // ordinal 1
void CardLib_SetIdentity(HCARDLIB h, const uint8_t identity[kCardIdentitySize]);  // ordinal 7
void CardLib_GetCard(HCARDLIB h, char* card);                                // ordinal 6
void CardLib_CardInserted(HCARDLIB h);                                       // ordinal 14
unsigned CardLib_GetCount(HCARDLIB h, char card, int kind);                  // ordinal 9
// names: count x 40-byte texts; sizes: 64-bit each (low half used); indexes: 32-bit each.
int CardLib_GetList(HCARDLIB h, char card, int kind, unsigned count, char* names, uint64_t* sizes,
                    uint32_t* indexes);                                      // ordinal 10
void CardLib_OpenByName(HCARDLIB h, const char* name, uint8_t* header, uint16_t* count0,
                        uint16_t* count1, char* buffer, char* info, char* scratch);  // ordinal 3
void CardLib_OpenByIndex(HCARDLIB h, const char* name, int index, uint8_t* header,
                         uint16_t* count0, uint16_t* count1, char* buffer, char* info,
                         char* scratch);                                     // ordinal 4
int CardLib_GetPositionByName(HCARDLIB h, int kind, const char* name);      // ordinal 12
int CardLib_GetPositionByIndex(HCARDLIB h, int kind, int index);            // ordinal 13
void CardLib_StartRead(HCARDLIB h, int kind, int zero, int position);       // ordinal 16
// Results of CardLib_ReadFrame. A failed read ends the recording as the end does, but says so:
// an I/O error or a short read (CARD_READ_FAILED), or a file truncated or rewritten since its
// open (CARD_READ_CHANGED). Every later read of that open gives the same code.
constexpr uint8_t kCardSoundChannel = 2;  // the channel byte of a sound frame passed over
enum CardReadResult : signed char {
    CARD_READ_FRAME = 0,    // a frame, or a frame larger than the buffer passed over (size says)
    CARD_READ_NOTHING = 1,  // nothing now
    CARD_READ_END = 2,      // the recording's end (3 is an end code too)
    CARD_READ_FAILED = 4,
    CARD_READ_CHANGED = 5,
};
// The frame kinds ordinals 18 and its view write, by name. A read that delivers no frame leaves
// the caller's preset Untouched.
enum class CardFrameKind : uint8_t { Key = 0, Sound = 1, Picture = 2, Text = 3, Untouched = 255 };
constexpr uint8_t kCardNoChannel = 255;  // the channel byte's preset: no picture or sound named
// channel, frameKind, flag: out (the caller presets 255). size: capacity in, length out.
// Frame kinds (CardFrameKind): 0 video key frame, 2 other video, 1 audio, 3 text. Without a frame the result is
// 1 (nothing now), 2/3 (end) or a failed read (4, 5); a frame too large for the buffer (or
// damaged) gives 0 with the frame kind untouched, its length in size and, for a picture, its
// channel (for sound, kCardSoundChannel).
signed char CardLib_ReadFrame(HCARDLIB h, uint8_t* channel, uint8_t* frameKind, uint8_t* flag,
                              int* size, uint8_t* buffer, int* scratch);     // ordinal 18
// Not an ordinal: ordinal 18 without the copy where it can. A frame's bytes are at *data: in
// the library's read-ahead window of the calling thread when it holds them (valid until that
// thread's next read or open on any handle), else in buffer. Results, channel, frameKind and size as
// ordinal 18.
signed char CardLib_ReadFrameView(HCARDLIB h, uint8_t* channel, uint8_t* frameKind, int* size, uint8_t* buffer,
                                  const uint8_t** data);
void CardLib_Seek(HCARDLIB h, int first, int second);                        // ordinal 22
// length: 2048 in, the text's length out. Non-zero on success: the camera's store
// (SETTING/CAMERA.DAT) whole, or the factory text when the card has no store. Fails (0) without a
// card, when the store cannot be read, or when the text is longer than the length given.
int CardLib_GetSettingsText(HCARDLIB h, char* buffer, int* length);         // ordinal 11
// Not an ordinal: the same for the card at root (a drive the user named, which need not be the
// card the handle shows). Any thread; takes no handle's lock, so a read of the card that stalls
// holds only its caller. The store is opened without blocking and read only when it is a regular
// file. *reason (may be null) gets why it failed ("PATH is not a regular file (it is a FIFO)").
int CardLib_GetSettingsTextAt(const std::string& root, char* buffer, int* length,
                              std::string* reason = nullptr);
void CardLib_Destroy(HCARDLIB h);                                            // ordinal 2

// Not an ordinal: why the last open of this handle (by name, by index, or a start of reading
// that opened another recording) has no recording to read; CARD_OPEN_OK when it has one.
enum CardOpenResult : int {
    CARD_OPEN_OK = 0,
    CARD_OPEN_NOT_FOUND,      // no recording of that name or index on the card
    CARD_OPEN_EMPTY,          // zero length
    CARD_OPEN_NOT_RECORDING,  // not a RIFF AVI file with a data list
    CARD_OPEN_UNREADABLE,     // cannot be opened or read
    CARD_OPEN_NO_FRONT_FRAME, // no front picture that can be read
};
CardOpenResult CardLib_GetOpenResult(HCARDLIB h);

// Not an ordinal: a check the library runs before every read of a recording file, process-wide;
// returning false makes that read fail as an I/O error would (a card that goes away). For
// card-fault tests; nullptr (the default) removes it.
using CardReadHook = bool (*)(const char* path, uint64_t offset, size_t length);
void CardLib_SetReadHook(CardReadHook hook);

// Not an ordinal: the byte ranges [first, second) of the open recording that could not be read
// (reading passed over the chunks in them and went on), merged, in file order; empty when every
// read succeeded. Valid until the next open of the handle.
std::vector<std::pair<uint64_t, uint64_t>> CardLib_GetUnreadableRanges(HCARDLIB h);
// Not an ordinal: when on, the handle's reads end after the open recording's last picture or
// sound chunk (text chunks past them are not handed out: a player has nothing to show them
// with). Off by default; kept across opens.
void CardLib_SetEndWithPictures(HCARDLIB h, bool on);
// Not an ordinal: when off, the handle's opens do not count the text lines' kinds (cntACC and
// cntGPS of the info text are then -1), which costs a read per line of a long recording. On by
// default; kept across opens.
void CardLib_SetCountTextLines(HCARDLIB h, bool on);

// Not an ordinal. The camera keeps its own settings store on the card in SETTING/CAMERA.DAT (the
// settings text, INI form, CRLF line ends); CardLib_GetSettingsText returns it, or this factory
// text when the card has no store.
const char* CardLib_FactorySettingsText();

// Not an ordinal: the path of a recording by its file name (as an open by name finds it, any
// kind folder, either case), "" when the card holds none that the library would list.
std::string CardLib_RecordingPath(HCARDLIB h, const char* name);
// Not an ordinal: the names and paths of one kind's listing held (0 to 3; read only when there is
// none, as lookups by name do), without a stat of each file: for a reader of many recordings
// that opens each file anyway (an open of a file gone since fails as any open does).
std::vector<std::pair<std::string, std::string>> CardLib_ListedPaths(HCARDLIB h, int kind);
// Not an ordinal: the recordings of one kind (4: all kinds) left out of the listing because their
// names do not fit a 40-byte name text or hold a control character, sorted, from the same
// listings as ordinals 9 and 10.
std::vector<std::string> CardLib_NamesTooLong(HCARDLIB h, int kind);

// The process-wide handle that the window sets before each open and each download; the card
// parser uses it for every call.
void CardLib_SetCurrentHandle(HCARDLIB h);
HCARDLIB CardLib_GetCurrentHandle();
