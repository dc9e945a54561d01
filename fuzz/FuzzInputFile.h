#pragma once
// Writes a fuzz input to a per-process temporary file, for targets whose code under test reads
// files by path. Returns the path, or an empty string when the file cannot be written.
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

inline std::string WriteFuzzInputFile(const char* prefix, const uint8_t* data, size_t size)
{
    static const std::string path = std::string("/tmp/") + prefix + std::to_string(getpid()) + ".avi";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok ? path : std::string();
}
