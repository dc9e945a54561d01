#pragma once
// Turns one recording read through a packet source (the card parser) into an AVI file through
// the process-wide recording writer: front video, rear video and audio packets in read order,
// no text packets.
//
// Threads: runs on the export worker. `exporting` is the flag the window thread clears to cancel;
// it is polled before and after every packet. Conversions are serialised (the writer and the
// packet buffer exist once per process).
#include <atomic>
#include <string>

#include "media/VMediaParser.h"

// Size of the destination path buffer, terminating NUL included.
constexpr int kDownloadPathSize = 256;

// Progress: called before each front frame is written with the frames written so far and the
// recording's front packet count; returning false cancels (clears the exporting flag).
using ConvertProgress = bool (*)(void* user, int frames, int total);

struct ConvertResult {
    bool refused = false;       // destination empty, too long for the path buffer, or the card's own
                                // file of this recording: nothing done
    bool opened = false;        // the source opened
    bool writerOpened = false;  // the destination file was created
    bool completed = false;     // the source was read to its end (not cancelled)
    bool writeError = false;    // some write to the destination failed
    int frames = 0;             // front video packets written
    int chunks = 0;             // chunks the writer accepted
    int total = 0;              // front video packets the source announced
    int riffSize = 0;           // the writer's Close result (0: no file was finished)
};

// Destination for a recording in a folder: "folder/name", or the name alone when the folder is
// empty. False (and *out untouched) when the path would not fit kDownloadPathSize.
bool BuildDownloadDestination(const std::string& folder, const std::string& name, std::string* out);

ConvertResult ConvertRecording(VMediaParser& parser, const char* name, const char* destination,
                               std::atomic<int>& exporting, void* user, ConvertProgress progress);
