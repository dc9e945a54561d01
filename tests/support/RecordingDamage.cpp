/*
 * Turns the bytes of one intact AVI recording into damaged copies, each paired with what a reader
 * may make of it. ReadAviLayout comes first nearly everywhere: it finds the header list, data list
 * and index, and the edits that need those places work from its offsets. The functions take the
 * source by const reference and return a new buffer, so damages never add up unless a caller nests
 * them. When an edit has nothing to act on, the copy comes back unchanged rather than as an error.
 * MakeDamageCorpus applies the edits, and VideoAndAudioChunks extracts the payloads a reader's
 * result can be compared with.
 */
#include "tests/support/RecordingDamage.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace damage {

namespace {

// No bounds check: the caller makes sure that at + 4 is within the buffer.
uint32_t U32(const Bytes& b, uint64_t at)
{
    // The top byte is cast before its shift, because a value of 0x80 or more shifted by 24 would
    // not fit the int it is promoted to.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void PutU32(Bytes& b, uint64_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void AppendU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// The length test comes first, so a tag that would run past the end is simply no match.
bool TagIs(const Bytes& b, uint64_t at, const char* tag) { return at + 4 <= b.size() && std::memcmp(&b[at], tag, 4) == 0; }

}  // namespace

bool ReadAviLayout(const Bytes& file, AviLayout* out)
{
    *out = AviLayout();
    // An AVI file opens with "RIFF", a size and "AVI ", so the first top-level chunk stands at 12.
    // The RIFF size itself is not looked at.
    if (file.size() < 12 || !TagIs(file, 0, "RIFF") || !TagIs(file, 8, "AVI "))
        return false;
    for (uint64_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = U32(file, at + 4);
        // Chunks are padded to even length: one at 100 with size 5 ends at 100 + 8 + 5 + 1 = 114.
        // The sum is 64-bit and cannot wrap, and clipping to the file lets a list whose end was
        // cut off still be used.
        const uint64_t end = std::min<uint64_t>(file.size(), at + 8 + size + (size & 1));
        if (TagIs(file, at, "LIST") && TagIs(file, at + 8, "hdrl")) {
            out->hdrlAt = at;
            out->hdrlEnd = end;
        } else if (TagIs(file, at, "LIST") && TagIs(file, at + 8, "movi")) {
            out->moviAt = at;
            out->moviEnd = end;
        } else if (TagIs(file, at, "idx1")) {
            out->idx1At = at;
            out->idx1End = end;
        }
        // A zero size outside a list is taken as the start of a zero-filled tail. Without the
        // stop, 4 MiB of zeros would be walked in 524288 steps of 8 bytes.
        if (size == 0 && !TagIs(file, at, "LIST"))
            break;
        at = end;
    }
    if (!out->moviAt)
        return false;
    // Skips "LIST", the size and "movi", 12 bytes, to the first chunk header.
    for (uint64_t at = out->moviAt + 12; at + 8 <= out->moviEnd;) {
        AviLayout::Chunk c;
        std::memcpy(c.tag, &file[at], 4);
        c.at = at;
        c.size = U32(file, at + 4);
        // A chunk whose payload is cut short ends the walk, so `chunks` holds whole payloads only.
        // A missing pad byte alone does not drop the chunk.
        if (at + 8 + c.size > out->moviEnd)
            break;
        // Must run before the chunk is appended: the current size is the position the chunk is
        // about to take.
        if (std::memcmp(c.tag, "00dc", 4) == 0)
            out->front.push_back(out->chunks.size());
        out->chunks.push_back(c);
        at += 8 + c.size + (c.size & 1);
    }
    return true;
}

Bytes Truncated(const Bytes& file, size_t length)
{
    return Bytes(file.begin(), file.begin() + std::min(length, file.size()));
}

Bytes BitsFlipped(const Bytes& file, uint32_t seed, int count, size_t from, size_t to)
{
    Bytes b = file;
    // Clipped before the range test, as the distribution below needs from <= to - 1.
    to = std::min(to, b.size());
    if (from >= to)
        return b;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> where(from, to - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    // The same bit can be drawn twice and flip back, so `count` is the upper limit of bits that
    // differ.
    for (int i = 0; i < count; ++i)
        b[where(rng)] ^= static_cast<uint8_t>(1u << bit(rng));
    return b;
}

Bytes FieldSet(const Bytes& file, size_t at, uint32_t value)
{
    Bytes b = file;
    // A field that does not fit whole leaves the copy as it was.
    if (at + 4 <= b.size())
        PutU32(b, at, value);
    return b;
}

Bytes ZeroTail(const Bytes& file, size_t n)
{
    Bytes b = file;
    std::fill(b.end() - static_cast<std::ptrdiff_t>(std::min(n, b.size())), b.end(), 0);
    return b;
}

Bytes ZerosAppended(const Bytes& file, size_t n)
{
    Bytes b = file;
    b.resize(b.size() + n, 0);
    return b;
}

Bytes FrontFrameResized(const Bytes& file, int frame, size_t length)
{
    AviLayout l;
    if (!ReadAviLayout(file, &l) || frame < 0 || static_cast<size_t>(frame) >= l.front.size())
        return file;
    // `frame` counts front pictures, while `target` is the position among all chunks, sound and
    // rear ones included.
    const size_t target = l.front[static_cast<size_t>(frame)];
    // Everything before the data list as it stands, then the chunks, then a new index.
    Bytes b(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(l.moviAt));
    const size_t moviAt = b.size();
    AppendTag(b, "LIST");
    // Placeholder: the size is known, and written over this, once all chunks are in.
    AppendU32(b, 0);
    AppendTag(b, "movi");
    Bytes index;
    for (size_t i = 0; i < l.chunks.size(); ++i) {
        const AviLayout::Chunk& c = l.chunks[i];
        Bytes payload(file.begin() + static_cast<std::ptrdiff_t>(c.at + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(c.at + 8 + c.size));
        if (i == target)
            payload.resize(length, 0);
        const uint32_t size = static_cast<uint32_t>(payload.size());
        AppendTag(index, c.tag);
        // The key frame flag goes to the resized frame whatever picture it was, and otherwise to a
        // payload with 5 in the low five bits of its fifth byte. The size test keeps short
        // payloads from being read past their end.
        AppendU32(index, i == target || (payload.size() > 4 && (payload[4] & 0x1F) == 5) ? 0x10 : 0);
        // Taken before the chunk is appended, so it points at the chunk's header, counted from the
        // "movi" type code: the first chunk gets 4.
        AppendU32(index, static_cast<uint32_t>(b.size() - (moviAt + 8)));
        // The index gives the padded length and the chunk header the exact one: a payload of 101
        // bytes is 102 here and 101 there.
        AppendU32(index, size + (size & 1));
        b.insert(b.end(), c.tag, c.tag + 4);
        AppendU32(b, size);
        b.insert(b.end(), payload.begin(), payload.end());
        if (size & 1)
            b.push_back(0);
    }
    PutU32(b, moviAt + 4, static_cast<uint32_t>(b.size() - (moviAt + 8)));
    AppendTag(b, "idx1");
    AppendU32(b, static_cast<uint32_t>(index.size()));
    b.insert(b.end(), index.begin(), index.end());
    // The RIFF size leaves out its own tag and size field, hence the 8. It comes last because the
    // index counts too.
    PutU32(b, 4, static_cast<uint32_t>(b.size() - 8));
    return b;
}

Bytes WithoutHeaderList(const Bytes& file)
{
    AviLayout l;
    if (!ReadAviLayout(file, &l) || !l.hdrlAt)
        return file;
    Bytes b = file;
    // The index needs no change: its offsets count from the "movi" type code, which moves together
    // with the chunks.
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(l.hdrlAt), b.begin() + static_cast<std::ptrdiff_t>(l.hdrlEnd));
    PutU32(b, 4, static_cast<uint32_t>(b.size() - 8));
    return b;
}

Bytes RearStreamListHidden(const Bytes& file)
{
    AviLayout l;
    if (!ReadAviLayout(file, &l) || !l.hdrlAt)
        return file;
    Bytes b = file;
    int videoLists = 0;
    for (uint64_t at = l.hdrlAt + 12; at + 8 <= l.hdrlEnd;) {
        // The walk steps over each stream list as a whole. In a list at 0, "strl" is at 8, "strh"
        // at 12 and the stream type at 20. The counter stands last in the condition, so only video
        // lists raise it and a sound list in between does no harm.
        const uint32_t size = U32(b, at + 4);
        // "LIST" size "strl" "strh" size "vids"
        if (TagIs(b, at, "LIST") && TagIs(b, at + 8, "strl") && TagIs(b, at + 12, "strh") && TagIs(b, at + 20, "vids") &&
            ++videoLists == 2) {
            std::memcpy(&b[at], "JUNK", 4);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return b;
}

Bytes IndexOffsetsShifted(const Bytes& file, int32_t delta)
{
    AviLayout l;
    if (!ReadAviLayout(file, &l) || !l.idx1At)
        return file;
    Bytes b = file;
    // Entries are 16 bytes with the offset at 8; an incomplete last entry is left alone. A
    // negative delta works through unsigned wrap-around: -8 turns 2052 into 2044, but an offset of
    // 4 into 0xFFFFFFFC.
    for (uint64_t at = l.idx1At + 8; at + 16 <= l.idx1End; at += 16)
        PutU32(b, at + 8, U32(b, at + 8) + static_cast<uint32_t>(delta));
    return b;
}

std::vector<DamagedRecording> MakeDamageCorpus(const Bytes& source, int truncations, uint32_t seed)
{
    std::vector<DamagedRecording> out;
    AviLayout l;
    // An unsuitable source gives an empty corpus, so a caller that only loops over the result
    // would test nothing. The frame numbers used below, up to 48, rely on the 60 frames.
    if (!ReadAviLayout(source, &l) || l.front.size() < 60 || !l.idx1At || !l.hdrlAt)
        return out;
    auto add = [&](const std::string& kind, const std::string& what, Expect e, Bytes b) {
        out.push_back({kind, kind + " " + what, e, std::move(b)});
    };
    const size_t n = source.size();

    // Truncations: inside the headers, at and around chunk boundaries, spread over the data list,
    // inside the index, and the index cut off whole (a file the camera never finished).
    std::vector<size_t> cuts = {0, 4, 11, 12, 40, static_cast<size_t>(l.hdrlEnd) - 1, static_cast<size_t>(l.moviAt) + 6,
                                static_cast<size_t>(l.moviAt) + 12, static_cast<size_t>(l.idx1At), static_cast<size_t>(l.idx1At) + 8,
                                static_cast<size_t>(l.idx1At) + 8 + 16 * 5 + 3, n - 1};
    for (int i = 1; i <= truncations; ++i) {
        // Dividing by truncations + 1 keeps the cuts off both ends: 1000 chunks and 9 truncations
        // give chunks 100, 200 up to 900.
        const size_t chunk = l.chunks.size() * static_cast<size_t>(i) / static_cast<size_t>(truncations + 1);
        const uint64_t at = l.chunks[std::min(chunk, l.chunks.size() - 1)].at;
        cuts.push_back(static_cast<size_t>(at) + (i % 3 == 0 ? 0 : i % 3 == 1 ? 5 : 11));  // on, in the header, in the payload
    }
    std::sort(cuts.begin(), cuts.end());
    // Two cuts at the same offset would give two identical copies under one label.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t c : cuts)
        add("truncated", "at " + std::to_string(c), Expect::Remains, Truncated(source, c));

    // Bit flips: in the headers, in the index, anywhere.
    const struct {
        const char* where;
        size_t from, to;
        int count;
    } flips[] = {
        {"in the headers", 0, static_cast<size_t>(l.moviAt) + 12, 3},
        {"in the index", static_cast<size_t>(l.idx1At), n, 8},
        {"anywhere", 0, n, 40},
    };
    for (const auto& f : flips) {
        // `k` gives each range three different seeds: with seed 1, a range that starts at 0 uses
        // 31, 32 and 33.
        for (uint32_t k = 0; k < 3; ++k)
            add("bit flips", std::string(f.where) + " #" + std::to_string(k), Expect::Anything,
                BitsFlipped(source, seed * 31 + k + static_cast<uint32_t>(f.from), f.count, f.from, f.to));
    }

    // Sizes that lie.
    const AviLayout::Chunk& mid = l.chunks[l.chunks.size() / 2];
    // The middle chunk's index entry, provided the index lists the chunks one for one in file
    // order. Its offset field is at entry + 8, its size at entry + 12.
    const size_t entry = static_cast<size_t>(l.idx1At) + 8 + 16 * (l.chunks.size() / 2);
    // Each lie overwrites one size field and no payload byte, which is why the source's chunks
    // stay the measure. 0x7FFFFFF0 is still positive when read as a signed number.
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
    } lies[] = {
        {"RIFF size too big", 4, 0x7FFFFFF0u},
        {"RIFF size too small", 4, 100},
        {"header list size past the file", static_cast<size_t>(l.hdrlAt) + 4, 0x7FFFFFF0u},
        {"header list size too small", static_cast<size_t>(l.hdrlAt) + 4, 8},
        {"data list size past the file", static_cast<size_t>(l.moviAt) + 4, 0x7FFFFFF0u},
        {"data list size zero", static_cast<size_t>(l.moviAt) + 4, 0},
        {"chunk size past the file", static_cast<size_t>(mid.at) + 4, 0x7FFFFFF0u},
        {"chunk size a little too big", static_cast<size_t>(mid.at) + 4, mid.size + 64},
        {"index entry size past the file", entry + 12, 0x7FFFFFF0u},
        {"index entry size too big", entry + 12, mid.size + 64},
        {"index size past the file", static_cast<size_t>(l.idx1At) + 4, 0x7FFFFFF0u},
    };
    for (const auto& lie : lies)
        add("lying size", lie.what, Expect::Source, FieldSet(source, lie.at, lie.value));

    // Zero-filled tails.
    add("zero tail", "over the index", Expect::Remains, ZeroTail(source, n - static_cast<size_t>(l.idx1At)));
    add("zero tail", "over the last quarter", Expect::Remains, ZeroTail(source, n / 4));
    add("zero tail", "of 1 MiB appended", Expect::Source, ZerosAppended(source, 1u << 20));
    // The index is cut off first, so the zeros start right where its header stood.
    add("zero tail", "of 4 MiB appended over a cut index", Expect::Remains,
        ZerosAppended(Truncated(source, static_cast<size_t>(l.idx1At)), 4u << 20));

    // Frames the packet queue (1 MiB) cannot take: pictures between key frames, key frames.
    add("capacity frame", "front frame 30 of 1048576 bytes", Expect::Failure, FrontFrameResized(source, 30, 1u << 20));
    add("capacity frame", "front key frame 24 of 1048576 bytes", Expect::Failure,
        FrontFrameResized(source, 24, 1u << 20));
    add("oversized frame", "front frame 48 of 1048676 bytes", Expect::Failure,
        FrontFrameResized(source, 48, (1u << 20) + 100));

    add("no header list", "cut out", Expect::Source, WithoutHeaderList(source));
    // Unlike the cut above, renaming keeps the list's bytes and size in place, so no later offset
    // moves.
    add("no header list", "renamed JUNK", Expect::Source, [&] {
        Bytes b = source;
        std::memcpy(&b[l.hdrlAt], "JUNK", 4);
        return b;
    }());

    add("one video stream declared", "rear stream list renamed JUNK", Expect::FrontAndSound,
        RearStreamListHidden(source));

    add("wrong index offsets", "+2", Expect::Source, IndexOffsetsShifted(source, 2));
    add("wrong index offsets", "-8", Expect::Source, IndexOffsetsShifted(source, -8));
    add("wrong index offsets", "past the end", Expect::Source,
        IndexOffsetsShifted(source, static_cast<int32_t>(n)));
    add("wrong index offsets", "one entry into the next chunk", Expect::Source,
        FieldSet(source, entry + 8, U32(source, entry + 8) + 8));
    return out;
}

std::vector<std::pair<std::string, Bytes>> VideoAndAudioChunks(const Bytes& file)
{
    std::vector<std::pair<std::string, Bytes>> out;
    AviLayout l;
    if (!ReadAviLayout(file, &l))
        return out;
    for (const AviLayout::Chunk& c : l.chunks) {
        const std::string tag(c.tag, 4);
        // Compares the last two letters only, so every channel number passes. In a copy with a
        // zeroed tail, zeroed headers read as empty chunks with a zero tag, and they drop out here
        // as well.
        if (tag.compare(2, 2, "dc") != 0 && tag.compare(2, 2, "wb") != 0)
            continue;
        Bytes payload(file.begin() + static_cast<std::ptrdiff_t>(c.at + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(c.at + 8 + c.size));
        // The pad added is always a zero, not the byte that follows the payload in the file.
        if (payload.size() & 1)
            payload.push_back(0);
        out.emplace_back(tag, std::move(payload));
    }
    return out;
}

}  // namespace damage
