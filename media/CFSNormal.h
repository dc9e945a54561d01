#pragma once
// VFileSystem over a stdio stream with a large buffer, so that writing many small chunks costs
// few system calls. One thread at a time; the owner serialises calls.
#include <cstdio>
#include <vector>

#include "media/VFileSystem.h"

class CFSNormal : public VFileSystem {
public:
    CFSNormal();
    ~CFSNormal() override;
    CFSNormal(const CFSNormal&) = delete;
    CFSNormal& operator=(const CFSNormal&) = delete;

    bool Open(const char* path, const char* mode) override;
    int Write(const void* data, int n) override;
    bool Close() override;
    int Seek(long offset, int origin) override;
    bool IsOpen() override;

    static constexpr size_t kBufferSize = 1 << 20;

private:
    FILE* m_pFile = nullptr;
    std::vector<char> m_buffer;  // stdio buffer of m_pFile; outlives it
};
