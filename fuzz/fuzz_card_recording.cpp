// Arbitrary bytes as a recording on the card: open it, read every frame with a full and with a
// small buffer, seek to front frames on the way; then the same over a card whose reads fail in
// a region (placed by the input's first bytes) and come back short, so that the walk's resync
// and the reads' passing over meet arbitrary bytes around the region.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzInputFile.h"
#include "platform/CCardRecordingFile.h"

namespace {

uint64_t g_badFrom = 0, g_badTo = 0;
size_t g_shortTo = 0;

CCardRecordingFile::ReadFault Faulty(const char*, uint64_t offset, size_t length)
{
    CCardRecordingFile::ReadFault f;
    if (offset < g_badTo && offset + length > g_badFrom)
        f.error = EIO;
    else if (g_shortTo > 0)
        f.length = std::min(length, g_shortTo);
    return f;
}

void ReadAll(const std::string& path)
{
    CCardRecordingFile r;
    if (!r.Open(path))
        return;
    static std::vector<uint8_t> big(1 << 20);
    std::vector<uint8_t> small(64);  // exact size: any overrun is caught
    for (int pass = 0; pass < 2; ++pass) {
        CCardRecordingFile::Frame frame;
        int n = 0;
        for (;;) {
            const auto res = pass == 0 ? r.ReadNext(big.data(), static_cast<int>(big.size()), &frame)
                                       : r.ReadNext(small.data(), static_cast<int>(small.size()), &frame);
            if (res == CCardRecordingFile::READ_END || res == CCardRecordingFile::READ_FAILED ||
                res == CCardRecordingFile::READ_CHANGED || ++n > 100000)
                break;
            if (n == 3)
                r.SeekToFrontFrame(n * 24);
        }
        r.Rewind();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzInputFile("fuzz_card_", data, size);
    if (path.empty())
        return 0;
    ReadAll(path);
    if (size >= 16) {
        // A region of up to 64 KiB somewhere in the file, and reads cut to a few hundred bytes.
        g_badFrom = (static_cast<uint64_t>(data[0]) << 16 | data[1] << 8 | data[2]) % size;
        g_badTo = g_badFrom + 1 + (static_cast<uint64_t>(data[3]) << 8 | data[4]);
        g_shortTo = data[5] & 1 ? 1 + data[6] * 3u : 0;
        CCardRecordingFile::SetFaultHook(&Faulty);
        ReadAll(path);
        CCardRecordingFile::SetFaultHook(nullptr);
    }
    return 0;
}
