// The clip export as bench/clip.sh times it: bench_clip CARD NAME OUT.mp4 FROM UNTIL LAYOUT
// [overlay]. Prints the outcome; exits 1 when the clip was not saved whole.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/CMorvParser.h"
#include "output/ClipExport.h"
#include "output/FfmpegLog.h"
#include "platform/CardLib.h"

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: bench_clip CARD NAME OUT.mp4 FROM UNTIL LAYOUT [overlay]\n");
        return 2;
    }
    SendFfmpegLogToDiagnostics();  // FFmpeg's notes (the index moved, the encoder's figures) stay out
    ClipRequest r;
    r.name = argv[2];
    r.finalPath = argv[3];
    r.from = std::atof(argv[4]);
    r.until = std::atof(argv[5]);
    if (!ParseClipLayout(argv[6], &r.layout)) {
        std::fprintf(stderr, "unknown layout %s\n", argv[6]);
        return 2;
    }
    r.overlay = argc > 7 && std::string(argv[7]) == "overlay";
    CardLib_SetCardFolder(argv[1]);
    HCARDLIB h = CardLib_Create();
    char card = 0;
    CardLib_GetCard(h, &card);
    CardLib_SetCurrentHandle(h);
    CMorvParser parser;
    parser.Start();
    std::atomic<int> run{1};
    const ClipOutcome o = ExportClip(parser, r, run, nullptr, nullptr);
    parser.Stop();
    CardLib_SetCurrentHandle(nullptr);
    CardLib_Destroy(h);
    if (o.kind != ClipOutcome::Saved) {
        std::fprintf(stderr, "clip of %s not saved: %s\n", r.name.c_str(), o.reason.c_str());
        return 1;
    }
    std::printf("%s: %d pictures from %.3f s to %.3f s\n", o.path.c_str(), o.frames, o.start, o.end);
    return 0;
}
