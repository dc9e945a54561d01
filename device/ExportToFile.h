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
#include <string>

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
