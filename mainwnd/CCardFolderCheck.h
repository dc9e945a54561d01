#pragma once
// Whether a folder named by hand (Ctrl+O, a folder dropped on the window) is a camera's card,
// found out off the UI thread: the check reads only what a card holds (the folder's own entry
// and its list of names, and the camera folders' entries), and the window never waits for it,
// so a folder on a stalled card or under /proc leaves the window answering.
//
// Threads: Start, Cancel and the destructor run on the receiver's (UI) thread; each check runs
// on a detached thread of its own, which may stay blocked in a read for as long as the file
// system holds it. Its result reaches `done` on the receiver's thread through a queued call,
// only when no later Start or Cancel has superseded it and the object still exists: m_shared's
// lock orders the worker's posting against Cancel and the destructor.
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CCardFolderCheck {
public:
    enum class Verdict {
        kCard,         // holds at least one of the camera's folders
        kMissing,      // nothing of that name (or it cannot be looked at: see error)
        kNotAFolder,   // a file or another thing, not a folder
        kNoCameraFolders,  // a folder without REC, EVENT, PARKING, MANUAL or SETTING
    };
    struct Result {
        std::string folder;
        Verdict verdict = Verdict::kMissing;
        int error = 0;  // errno of a failed look at the folder (kMissing)
    };
    using Done = std::function<void(const Result&)>;

    explicit CCardFolderCheck(QObject* receiver);
    ~CCardFolderCheck();
    CCardFolderCheck(const CCardFolderCheck&) = delete;
    CCardFolderCheck& operator=(const CCardFolderCheck&) = delete;

    // Checks folder; a check still running is superseded (its result is dropped).
    void Start(const std::string& folder, Done done);
    // Drops the result of the check running, if any.
    void Cancel();
    // True from Start until its result was handed on or dropped.
    bool Running() const { return m_running; }

    // The check itself, on the calling thread (the workers run this).
    static Result Check(const std::string& folder);

private:
    struct Shared {
        std::mutex lock;  // guards alive and current
        bool alive = true;
        uint64_t current = 0;  // generation of the check whose result is wanted; 0 none
    };
    QObject* m_receiver;
    std::shared_ptr<Shared> m_shared;
    uint64_t m_nextGeneration = 0;  // UI thread
    bool m_running = false;         // UI thread
};
