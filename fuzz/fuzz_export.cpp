// Arbitrary bytes as a recording on a card, exported the way the command line and the window do
// it: the card parser (its reader thread and packet queue) through ConvertRecording into a
// temporary file. What the export reports must be true of what it wrote: a file said to be the
// whole recording opens in the viewer's own AVI reader with every front frame. A hang (a frame
// the queue never takes, a walk that never ends) shows as libFuzzer's -timeout.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "device/ConvertRecording.h"
#include "media/CAVIExtractor.h"
#include "media/CMorvParser.h"
#include "platform/CardLib.h"

namespace {

const char kName[] = "REC_20140301_120000_D.avi";

std::string& CardDir()
{
    static std::string dir;
    return dir;
}

void RemoveCardDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(CardDir(), ignored);
}

struct Card {
    std::string dir, recording, output;
    HCARDLIB handle = nullptr;
    CMorvParser parser;  // its reader thread lives for the whole run

    Card()
    {
        dir = "/tmp/fuzz_export_" + std::to_string(getpid());
        ::mkdir(dir.c_str(), 0777);
        for (const char* sub : {"/REC", "/EVENT", "/PARKING", "/MANUAL", "/SETTING"})
            ::mkdir((dir + sub).c_str(), 0777);
        CardDir() = dir;
        std::atexit(&RemoveCardDir);
        recording = dir + "/REC/" + kName;
        output = dir + "/export.part";
        CardLib_SetCardFolder(dir);
        handle = CardLib_Create();
        char letter = 0;
        CardLib_GetCard(handle, &letter);
        CardLib_SetCurrentHandle(handle);
        parser.Start();
    }
};

Card& TheCard()
{
    static Card* card = new Card();  // never destroyed: the reader thread outlives static teardown
    return *card;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Card& card = TheCard();
    if (!WriteFile(card.recording, data, size))
        return 0;
    std::atomic<int> exporting{1};
    const ConvertResult r = ConvertRecording(card.parser, kName, card.output.c_str(), exporting, nullptr, nullptr);
    if (r.Complete()) {
        // Reported whole: every front frame the open announced is in a file our reader opens.
        if (r.frames != r.total)
            __builtin_trap();
        CAVIExtractor x;
        _tagMediaInfo info;
        if (x.Open(card.output.c_str(), &info) == 0 || static_cast<int>(info.nFrameCount0) != r.frames)
            __builtin_trap();
        x.Close();
    }
    if (r.opened != (card.parser.OpenFailure() == RecordingFailure::None))
        __builtin_trap();  // a recording that cannot be read is never exported
    std::remove(card.output.c_str());
    return 0;
}
