// Arbitrary bytes as an AVI file: open it (with and without the index), read every chunk to the
// end, seek by time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzInputFile.h"
#include "media/CAVIExtractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzInputFile("fuzz_avi_", data, size);
    if (path.empty())
        return 0;

    // Shared by all inputs of the run; every read is told this same size as its capacity.
    static std::vector<unsigned char> buffer(kPacketBufferSize);
    CAVIExtractor x;
    _tagMediaInfo info;
    if (x.Open(path.c_str(), &info) == 0)
        return 0;
    int wh[2];
    x.GetVideoSize(wh, 0);
    x.GetVideoSize(wh, 1);
    int bits = 0, rate = 0;
    x.GetAudioFormat(&bits, &rate);
    x.GetFps(0);
    x.GetTotalFrames();
    for (;;) {
        char tag[5];
        // n carries the capacity in and the packet's size out, so it is set afresh for each call.
        int n = kPacketBufferSize;
        if (x.ParseMedia(tag, buffer.data(), &n) < 0)
            break;
        // Stops the run on a size outside the buffer even when no byte was written past it;
        // exactly kPacketBufferSize is allowed.
        if (n < 0 || n > kPacketBufferSize)
            __builtin_trap();
    }
    // Includes a time before the start, and times past the end of a short file.
    for (float s : {0.0f, 0.5f, 1.0f, 3.7f, -0.2f}) {
        if (x.SeekToTime(s) == 0) {
            int n = kPacketBufferSize;
            x.ReadFrame(buffer.data(), &n);
        }
    }
    _tagMediaInfo again;
    x.LoadIndex(path.c_str(), &again);
    x.Close();
    return 0;
}
