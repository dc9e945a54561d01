// Arbitrary bytes as a recording on the card: open it, read every frame with a full and with a
// small buffer, seek to front frames on the way.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzInputFile.h"
#include "platform/CCardRecordingFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzInputFile("fuzz_card_", data, size);
    if (path.empty())
        return 0;

    CCardRecordingFile r;
    if (!r.Open(path))
        return 0;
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
    return 0;
}
