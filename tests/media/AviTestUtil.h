/*
 * Gives the tests a file name of their own process, whole-file reads and writes, and reads that
 * return a marker value past the end, so that a truncated file fails a comparison instead of being
 * read out of range. Layout supplies the positions to read at.
 */
#pragma once
// Helpers for the AVI tests: temp paths and little-endian reads from a file's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace avitest {

inline std::string TempPath(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/bbv_" + std::to_string(getpid()) + "_" + name;
}

inline std::vector<uint8_t> ReadAll(const std::string& path)
{
    // A file that cannot be opened yields an empty vector, so a missing file and an empty one look
    // the same to the caller.
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size())
        return 0xDEADBEEF;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 2 > b.size())
        return 0xBEEF;
    return uint16_t(b[at] | b[at + 1] << 8);
}

inline std::string Tag(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size())
        return "<eof>";
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// Overwrites bytes in place and never grows the vector, so at + 4 must not exceed its size.
inline void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Offsets in a file of the writer's layout.
struct Layout {
    // The rear list takes 8 + 116 = 124 bytes, which moves the lists behind it: audioList() goes
    // from 212 to 336.
    bool dual;
    size_t mainHeader() const { return 32; }                     // avih payload
    size_t frontStrh() const { return 108; }                     // strh payload of the front list
    size_t rearStrh() const { return 108 + 124; }
    size_t audioList() const { return dual ? 336 : 212; }
    size_t audioStrh() const { return audioList() + 20; }
    size_t audioStrf() const { return audioList() + 84; }
    size_t textStrh() const { return audioList() + 100 + 20; }
    // One channel: 212 + 100 bytes of audio list + 84 bytes of text list = 396.
    size_t moviList() const { return dual ? 520 : 396; }
    size_t firstChunk() const { return moviList() + 12; }
};

}  // namespace avitest
