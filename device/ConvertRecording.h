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
#include <vector>

#include "media/VMediaParser.h"

// Size of the destination path buffer, terminating NUL included.
constexpr int kDownloadPathSize = 256;

// Progress: called before each front frame is written with the frames written so far and the
// recording's front packet count; returning false cancels (clears the exporting flag).
using ConvertProgress = bool (*)(void* user, int frames, int total);

struct ConvertResult {
    bool refused = false;       // destination empty, too long for the path buffer, or the card's own
                                // file of this recording: nothing done
    bool opened = false;        // the source opened and holds a recording that can be read
    bool writerOpened = false;  // the destination file was created
    bool completed = false;     // reading reached an end (not cancelled); see partial
    bool partial = false;       // ...but the file holds less than the whole recording: a read
                                // failed, the source changed, a frame was passed over (too large
                                // for the packet queue; reading went on, so the rest is there,
                                // less that channel's pictures up to its next key frame), or
                                // fewer front frames came than the open announced
    bool writeError = false;    // some write to the destination failed: the conversion stopped
                                // there (the rest would fail too)
    int writeErrno = 0;         // the first failed write's error number (0: none or not known)
    int frames = 0;             // front pictures written (not the empty chunks that keep the place
                                // of pictures left out)
    int chunks = 0;             // chunks the writer accepted
    int total = 0;              // front video packets the source announced
    int passedOver = 0;         // frames the source passed over (too large to be handed on)
    int riffSize = 0;           // the writer's Close result (0: no file was finished)
    std::string reason;         // why not opened, or why partial ("" otherwise)

    // The whole recording was written: the only result that may get the final name.
    bool Complete() const
    {
        return opened && writerOpened && completed && !partial && !writeError && riffSize > 0;
    }
};

// Whether `path` is the card's own file of recording `name` (a target folder chosen on the card
// itself): writing it would destroy the recording while it is read. The file is found by the
// lookup the card reader opens the name by (the card library's current handle; a ", ..." tail
// and a leading slash of the name are not part of it).
bool IsCardRecordingFile(const std::string& name, const std::string& path);

// Destination for a recording in a folder: "folder/name", or the name alone when the folder is
// empty. False (and *out untouched) when the path would not fit kDownloadPathSize.
bool BuildDownloadDestination(const std::string& folder, const std::string& name, std::string* out);

// The parser's failure queries (VMediaParser) decide `opened` (a recording that cannot be played
// at all is not written: no destination file is created) and `partial` (how the reading ended,
// frames passed over, the front frames a whole read yields). A source whose queries keep their
// defaults compares the front frames written with its media information's count only.
ConvertResult ConvertRecording(VMediaParser& parser, const char* name, const char* destination,
                               std::atomic<int>& exporting, void* user, ConvertProgress progress);

// One member of a trip to convert: its name, and its length when the card's listing knows it
// (0: unknown), for the empty time kept in place of a member that cannot be put in the file.
struct TripSource {
    std::string name;
    int64_t lengthMs = 0;
};

struct TripMemberResult {
    std::string name;
    bool opened = false;  // the recording could be opened
    int frames = 0;       // front pictures written
    int total = 0;        // front pictures its open announced
    std::string reason;   // why it is not in the file whole ("" when it is)
};

struct TripConvertResult {
    bool refused = false;       // destination empty, too long, or a member's own file
    bool opened = false;        // at least one member could be read
    bool writerOpened = false;
    bool completed = false;     // every member was gone through (not cancelled, no write failure)
    bool writeError = false;
    int writeErrno = 0;
    int frames = 0;             // front pictures written, over all members
    int total = 0;              // front pictures the readable members announced
    int chunks = 0;
    int riffSize = 0;
    std::vector<TripMemberResult> members;  // in the order given

    // Some member is not in the file whole.
    bool Partial() const;
    bool Complete() const { return opened && writerOpened && completed && !Partial() && !writeError && riffSize > 0; }
};

// The members of a trip, in order, into one AVI file with one time line: every front picture of
// every member after the one before (the file lasts the sum of its members), the rear stream and
// the sound of each member made to end with its front pictures (empty rear chunks for a member
// without a rear camera, silence for sound that ends early). The file's pictures and sound are
// those of the first member that can be read; a member that cannot be opened, or whose pictures
// or sound differ from them, is not in the file: it is named in its result, and its length
// (when known) is kept as empty time. A damaged member is written as ConvertRecording writes it,
// with its reason. Threads as ConvertRecording; `progress` counts over all members.
TripConvertResult ConvertTrip(VMediaParser& parser, const std::vector<TripSource>& members, const char* destination,
                              std::atomic<int>& exporting, void* user, ConvertProgress progress);
