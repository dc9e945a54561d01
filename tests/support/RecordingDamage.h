#pragma once
// Damaged copies of a recording, for tests of everything that reads recordings: truncations,
// bit flips, sizes that lie, zero-filled tails, frames of exactly the packet queue's capacity
// and larger, a missing header list and index entries that point elsewhere. Each damage works
// on the bytes of an AVI file of the card's layout ("RIFF" "AVI ", a "hdrl" list, a "movi" list
// of chunks, an "idx1" index whose offsets count from the "movi" type code).
//
// Threads: plain functions without state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace damage {

using Bytes = std::vector<uint8_t>;

// Where the parts of an AVI file are (file offsets). A part that is missing has offset 0.
struct AviLayout {
    struct Chunk {
        char tag[4];
        uint64_t at = 0;    // offset of the chunk header
        uint32_t size = 0;  // payload length as the chunk header gives it
    };
    uint64_t hdrlAt = 0, hdrlEnd = 0;  // the "LIST" header of the header list, first byte after it
    uint64_t moviAt = 0, moviEnd = 0;  // the "LIST" header of the data list, first byte after it
    uint64_t idx1At = 0, idx1End = 0;  // the "idx1" header, first byte after it
    std::vector<Chunk> chunks;         // the data list's chunks, in file order
    // Positions in `chunks` of the front video chunks ("00dc").
    std::vector<size_t> front;
};

// False when the bytes are not a RIFF AVI file with a data list.
bool ReadAviLayout(const Bytes& file, AviLayout* out);

Bytes Truncated(const Bytes& file, size_t length);
// `count` bits flipped at offsets in [from, to), chosen by `seed`.
Bytes BitsFlipped(const Bytes& file, uint32_t seed, int count, size_t from, size_t to);
// The 32-bit little-endian field at `at` set to `value`.
Bytes FieldSet(const Bytes& file, size_t at, uint32_t value);
// The last `n` bytes overwritten with zeros.
Bytes ZeroTail(const Bytes& file, size_t n);
// `n` zero bytes appended (a file the camera preallocated).
Bytes ZerosAppended(const Bytes& file, size_t n);
// The same recording with front video frame number `frame` (0-based) made exactly `length` bytes
// long: its start is kept and zero bytes fill the rest. The index is written anew.
Bytes FrontFrameResized(const Bytes& file, int frame, size_t length);
// The header list cut out (the data list and the index stay, the RIFF size is mended).
Bytes WithoutHeaderList(const Bytes& file);
// The rear camera's stream list renamed "JUNK" (sizes kept): the header declares the front
// camera only while the data list still holds its "01dc" chunks.
Bytes RearStreamListHidden(const Bytes& file);
// Every index entry's offset moved by `delta` bytes.
Bytes IndexOffsetsShifted(const Bytes& file, int32_t delta);

// What a reader may make of a damaged copy.
enum class Expect {
    Source,          // payloads untouched: a read reported whole gives the source's chunks, and
                     // anything less must be reported as a failure
    Remains,         // the file lost its end (a camera that lost power): a read reported whole
                     // gives the chunks that are still there in full (VideoAndAudioChunks of the
                     // damaged bytes)
    FrontAndSound,   // the header declares no rear camera: a read reported whole gives the
                     // source's front pictures and sound, and no rear pictures
    Failure,         // a frame cannot be handed on: never reported as read whole
    Anything,        // bytes changed at random: any outcome, as long as it is reported truthfully
};

struct DamagedRecording {
    std::string kind;   // "truncated", "bit flips", "lying size", "zero tail", "capacity frame",
                        // "oversized frame", "no header list", "one video stream declared",
                        // "wrong index offsets"
    std::string label;  // the kind and its parameter, e.g. "truncated at 1234"
    Expect expect;
    Bytes bytes;
};

// The corpus: every kind of damage applied to `source` (a recording of at least 60 front frames
// with an index), with `truncations` truncation offsets spread over the file; the same `seed`
// gives the same corpus.
std::vector<DamagedRecording> MakeDamageCorpus(const Bytes& source, int truncations, uint32_t seed);

// The front and rear video and audio chunk payloads of a recording, in file order, each with
// its tag ("00dc" ...): what an export of the recording read whole holds. Text chunks are left
// out. Payloads of odd length get their pad byte (a reader may hand a chunk out with it).
std::vector<std::pair<std::string, Bytes>> VideoAndAudioChunks(const Bytes& file);

}  // namespace damage
