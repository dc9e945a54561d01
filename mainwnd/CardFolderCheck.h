#pragma once
// Whether a folder named by hand (Ctrl+O, a folder dropped on the window) is a camera's card.
// The check reads only what a card holds (the folder's own entry, its list of names, and the
// camera folders' entries); the window runs it off the UI thread (mainwnd/OffUiThread.h), so a
// folder on a stalled card or under /proc leaves the window answering.
//
// Threads: any thread; no state.
#include <string>

struct CardFolderCheck {
    enum class Verdict {
        kCard,             // holds at least one of the camera's folders
        kMissing,          // nothing of that name (or it cannot be looked at: see error)
        kNotAFolder,       // a file or another thing, not a folder
        kNoCameraFolders,  // a folder without REC, EVENT, PARKING, MANUAL or SETTING
    };
    std::string folder;
    Verdict verdict = Verdict::kMissing;
    int error = 0;  // errno of a failed look at the folder (kMissing)
};

// Looks at folder on the calling thread.
CardFolderCheck CheckCardFolder(const std::string& folder);
