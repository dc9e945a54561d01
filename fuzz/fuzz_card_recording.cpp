// Arbitrary bytes as a recording on the card: open it, read every frame with a full and with a
// small buffer, seek to front frames on the way.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/CCardRecordingFile.h"

namespace {

const std::string& TempFile()
{
    static const std::string path = "/tmp/fuzz_card_" + std::to_string(getpid()) + ".avi";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(TempFile().c_str(), "wb");
    if (!f)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    CCardRecordingFile r;
    if (!r.Open(TempFile()))
        return 0;
    static std::vector<uint8_t> big(1 << 20);
    std::vector<uint8_t> small(64);  // exact size: any overrun is caught
    for (int pass = 0; pass < 2; ++pass) {
        CCardRecordingFile::Frame frame;
        int n = 0;
        for (;;) {
            const auto res = pass == 0 ? r.ReadNext(big.data(), static_cast<int>(big.size()), &frame)
                                       : r.ReadNext(small.data(), static_cast<int>(small.size()), &frame);
            if (res == CCardRecordingFile::READ_END || ++n > 100000)
                break;
            if (n == 3)
                r.SeekToFrontFrame(n * 24);
        }
        r.Rewind();
    }
    return 0;
}
