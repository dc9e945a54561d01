// Decode + convert throughput of the video renderer on a recording's front channel.
//   bench_decode --make FILE [SECONDS]     writes a two-channel 1280x720 demo recording
//   bench_decode FILE [WIDTH HEIGHT]       reads the front packets, then decodes and presents
//                                          every one into a pane of WIDTH x HEIGHT (640x360)
// The second form prints "frames=N decode_s=T fps=F" (decode and convert only) and checks
// that every packet was presented.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/CAVIExtractor.h"
#include "media/MediaTypes.h"
#include "output/CDecoder.h"
#include "platform/VideoPane.h"
#include "demo/DemoCard.h"

namespace {

int Make(const char* path, int seconds)
{
    DemoRecordingSpec spec;
    spec.kind = 1;
    spec.stamp = "20140301_120000";
    spec.dual = true;
    spec.seconds = seconds;
    spec.fps = 30;
    spec.frontWidth = 1280;
    spec.frontHeight = 720;
    std::string error;
    if (!WriteDemoRecording(path, spec, &error)) {
        std::fprintf(stderr, "bench_decode: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

bool ReadFrontPackets(const char* path, std::vector<std::vector<unsigned char>>* packets)
{
    CAVIExtractor avi;
    if (avi.Open(path, nullptr) == 0)
        return false;
    std::vector<unsigned char> buffer(kPacketBufferSize);
    char tag[5] = {};
    for (;;) {
        int size = static_cast<int>(buffer.size());  // capacity in, chunk size out
        if (avi.ParseMedia(tag, buffer.data(), &size) < 0)
            break;
        if (ClassifyTag(tag) == PT_VIDEO_FRONT && size > 0)
            packets->emplace_back(buffer.begin(), buffer.begin() + size);
    }
    avi.Close();
    return !packets->empty();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--make")
        return Make(argv[2], argc >= 4 ? std::atoi(argv[3]) : 20);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_decode --make FILE [SECONDS] | bench_decode FILE [W H]\n");
        return 2;
    }
    const int width = argc >= 4 ? std::atoi(argv[2]) : 640;
    const int height = argc >= 4 ? std::atoi(argv[3]) : 360;
    std::vector<std::vector<unsigned char>> packets;
    if (!ReadFrontPackets(argv[1], &packets)) {
        std::fprintf(stderr, "bench_decode: no front packets in %s\n", argv[1]);
        return 1;
    }
    CDecoder decoder;
    decoder.Init();
    VideoPane pane(width, height);
    const auto start = std::chrono::steady_clock::now();
    for (const auto& p : packets)
        decoder.DecodeAndShow(0, &pane, p.data(), static_cast<int>(p.size()), true);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    decoder.Release();
    if (pane.PresentCount() != packets.size()) {
        std::fprintf(stderr, "bench_decode: %llu of %zu pictures presented\n",
                     static_cast<unsigned long long>(pane.PresentCount()), packets.size());
        return 1;
    }
    std::printf("frames=%zu decode_s=%.3f fps=%.1f\n", packets.size(), seconds,
                packets.size() / seconds);
    return 0;
}
