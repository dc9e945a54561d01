#pragma once
// One recording of the card written to its final name the safe way: converted (ConvertRecording)
// into a temporary file of the CPartFile scheme beside the final name, which is renamed to the
// final name only when the whole recording is in it, kept as NAME.partial.avi when less is
// (stopped, a read that failed, a source cut short) and removed when the recording cannot be
// read or the file cannot be written (a full or removed disk). The window's download uses it.
//
// Threads: runs on the export worker; `run` and `progress` as for ConvertRecording (the flag is
// cleared when progress asks to stop). The card parser must not be used by anyone else meanwhile.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "device/ConvertRecording.h"

struct ExportFileOutcome {
    enum Kind {
        Saved,        // the whole recording, at `path` (the final name)
        KeptPartial,  // less than the whole recording, at `path` (NAME.partial.avi); see stopped
        NotReadable,  // the recording cannot be read: no file
        WriteFailed,  // the file could not be created, written or renamed: no file
        Refused,      // the path does not fit the destination buffer, or is the recording itself
    };
    Kind kind = Refused;
    bool stopped = false;  // KeptPartial because `run` was cleared (cancelled), not a short read
    ConvertResult convert;
    std::string path;      // the file kept; "" when none
    std::string reason;    // English: why the outcome is not Saved ("" when it is)
    int errorNumber = 0;   // WriteFailed: the system's error number when one is known
};

// Whether finalPath, and the temporary file beside it, fit the destination buffer
// (kDownloadPathSize, terminating NUL included).
bool ExportPathFits(const std::string& finalPath);

// (Whether finalPath is the card's own file of the recording: IsCardRecordingFile, in
// device/ConvertRecording.h.)

ExportFileOutcome ExportRecordingToFile(VMediaParser& parser, const std::string& name, const std::string& finalPath,
                                        std::atomic<int>& run, void* user, ConvertProgress progress);

struct TripFileOutcome {
    ExportFileOutcome::Kind kind = ExportFileOutcome::Refused;
    bool stopped = false;     // KeptPartial because `run` was cleared
    TripConvertResult convert;
    std::string path;         // the file kept; "" when none
    std::string reason;       // English: why the outcome is not Saved ("" when it is): each member
                              // not in the file whole, "NAME: reason", "; " between them
    int errorNumber = 0;
};

// The most a trip's recordings may hold together for one AVI file of them (its sizes are 32-bit).
constexpr int64_t kTripAviLimit = int64_t{2147483647} - 1024 * 1024;

// A trip's members into one AVI file (ConvertTrip) by the same rules (a trip whose recordings
// hold more than kTripAviLimit is Refused before anything is written): the final name only when
// every member is in it whole, FINAL.partial.avi when less is (a damaged or unreadable member,
// stopped), no file when no member can be read or the file cannot be written.
TripFileOutcome ExportTripToFile(VMediaParser& parser, const std::vector<TripSource>& members,
                                 const std::string& finalPath, std::atomic<int>& run, void* user,
                                 ConvertProgress progress);
