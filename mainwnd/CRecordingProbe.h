#pragma once
// The reads behind the recording list, off the UI thread: each name is opened as the player
// would open it, on a card library handle of the probe's own (never the playback handle), to tell
// which rows the viewer cannot play, and which entries of unknown size are recordings at all.
//
// Threads: Start and Cancel are called from one controlling thread (the UI thread) and never
// wait for a worker. Each job runs on a worker thread of its own and calls `report` per name and
// `done` at its end, under the job's lock; Cancel takes both away under that lock, so once it has
// returned neither is called for that job. A worker stuck in a card read that stalls is left to
// finish on its own; only the destructor joins the workers.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "media/RecordingFailure.h"
#include "platform/CWorkerThreads.h"
#include "platform/CardLib.h"

class CRecordingProbe {
public:
    struct Item {
        std::string name;
        bool unknownSize = false;  // an entry of size 0: is it listed at all (CRecordingBrowser)?
        int index = 0;             // its index in its kind's listing (for unknownSize)
    };
    struct Result {
        std::string name;
        bool unknownSize = false;
        bool listed = true;                  // for unknownSize: whether the list shows it
        RecordingFailure failure = RecordingFailure::None;  // why the player could not open it (None: it can)
    };
    using Report = std::function<void(uint64_t generation, const Result& result)>;
    using Done = std::function<void(uint64_t generation)>;

    CRecordingProbe() = default;
    ~CRecordingProbe();  // cancels, then joins every worker
    CRecordingProbe(const CRecordingProbe&) = delete;
    CRecordingProbe& operator=(const CRecordingProbe&) = delete;

    // Cancels the job before (unreported from now on) and probes `items` in order on a new
    // worker. Returns the job's generation, which its callbacks receive.
    uint64_t Start(std::vector<Item> items, Report report, Done done);
    void Cancel();
    // Workers not finished yet (a cancelled one may still be in a read).
    size_t RunningWorkers();

private:
    struct Job {
        std::atomic<bool> cancel{false};
        std::mutex lock;  // guards report and done, and is held while either runs
        Report report;
        Done done;
    };
    static void Run(uint64_t generation, std::vector<Item> items, const std::shared_ptr<Job>& job);

    CWorkerThreads m_workers;  // controlling thread only
    std::shared_ptr<Job> m_current;
    uint64_t m_nGeneration = 0;
};
