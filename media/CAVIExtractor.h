#pragma once
// Reads AVI files of the viewer's own layout back: parses the header list, hands out the data
// chunks one by one with their file tags, loads the idx1 index (front video chunk offsets and
// the frame counts of both channels) and seeks to a front chunk by time.
//
// Open takes a regular file only, opened without blocking (a FIFO of that name is refused at
// once); every read asks again after an interrupted read (EINTR). Files whose sizes lie are
// refused by Open: every list and chunk of the header list must fit
// in its parent's budget and in the file; the RIFF and data-list sizes must fit in the file
// (the writer's "0000" placeholder of an unfinished file stands for "up to the end of the
// file"). A chunk that runs past the end of the file ends reading with -1.
//
// Threads: Open, Close, Read, Seek, Tell and ParseMedia hold m_sync for their run. LoadIndex
// and SeekToTime are sequences of those calls: the caller must not run them at the same time
// as another operation on the same reader.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "media/VMediaParser.h"
#include "platform/CSync.h"

class CAVIExtractor : public VMediaParser {
public:
    CAVIExtractor();
    ~CAVIExtractor() override;
    CAVIExtractor(const CAVIExtractor&) = delete;
    CAVIExtractor& operator=(const CAVIExtractor&) = delete;

    bool Start() override { return true; }
    void Stop() override {}
    // Returns the data list's size (non-zero) on success, 0 on failure. With info, the index is
    // loaded into it first.
    int Open(const char* path, _tagMediaInfo* info) override;
    void Close() override;
    int ReadFrame(unsigned char* buffer, int* size) override;
    // Returns the chunk's file offset, or -1 at the end of the file or on a failure.
    int ParseMedia(char* tag, unsigned char* buffer, int* size) override;
    bool LoadIndex(const char* path, _tagMediaInfo* info) override;
    void SetReserved(int) override {}
    int* GetVideoSize(int out[2], int channel) override;
    // At most 30.
    int GetFps(int channel) override;
    void GetAudioFormat(int* bits, int* rate) override;
    int Read(void* buffer, int n) override;
    int Seek(long offset, int origin) override;
    int Tell() override;
    int GetTotalFrames() override;
    // 0 on success, -1 without an index or outside it.
    int SeekToTime(float seconds) override;
    bool SeekReportsTime() override { return false; }

    // The index holds at most this many entries (a 2 MiB read buffer).
    static constexpr int kIndexBufferSize = 2097152;

private:
    struct VideoChannel {
        int32_t width;
        int32_t height;
        uint32_t fps;
    };
    class HeaderReader;

    CSync m_sync{"none"};  // guards m_pFile and m_nFileSize
    FILE* m_pFile = nullptr;
    int64_t m_nFileSize = 0;
    // Filled by Open, read afterwards by the same caller.
    uint32_t m_nRiffSize = 0;
    char m_szFormType[5] = {};
    uint8_t m_mainHeader[56] = {};
    uint8_t m_streamHeader[56] = {};
    uint8_t m_videoFormat[40] = {};
    uint8_t m_audioFormat[16] = {};
    VideoChannel m_video[2] = {};
    int m_nVideoCount = 0;
    std::vector<uint32_t> m_arrChunkOffsets;  // front chunk offsets | 0x80000000, from the index
};
