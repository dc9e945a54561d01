#pragma once
// The card's trips for the window's list, off the UI thread: the names of the driving, event and
// user recordings (ListTripNames), the driving recordings' lengths from their headers, the
// trips (ComputeTrips), and then each trip's distance from its GPS, which reads every member's
// text lines and so comes second.
//
// Threads: Start and Cancel are called from one controlling thread (the UI thread) and never
// wait for a worker. Each job runs on a worker thread of its own with card library handles of
// its own (never the playback handle) and calls `report` twice, first with the trips and no
// distances, then with the distances too, under the job's lock; Cancel takes `report` away
// under that lock, so once it has returned it is not called for that job. A worker stuck in a
// card read that stalls is left to finish on its own; only the destructor joins the workers.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "media/Trips.h"
#include "platform/CWorkerThreads.h"

struct TripListing {
    bool card = false;            // a card was found where the card library is set
    std::vector<Trip> trips;      // oldest first
    bool distancesKnown = false;  // metres is filled (one per trip)
    std::vector<double> metres;
};

class CTripLister {
public:
    using Report = std::function<void(uint64_t generation, std::shared_ptr<const TripListing> listing)>;

    CTripLister() = default;
    ~CTripLister();  // cancels, then joins every worker
    CTripLister(const CTripLister&) = delete;
    CTripLister& operator=(const CTripLister&) = delete;

    // Cancels the job before and lists the trips of the card the card library is set to on a
    // new worker, reading on up to `readers` threads. Returns the job's generation.
    uint64_t Start(unsigned readers, Report report);
    void Cancel();
    // Workers not finished yet (a cancelled one may still be in a read).
    size_t RunningWorkers() { return m_workers.Running(); }

private:
    struct Job {
        std::atomic<bool> cancel{false};
        std::mutex lock;  // guards report and is held while it runs
        Report report;
    };
    static void Run(uint64_t generation, unsigned readers, const std::shared_ptr<Job>& job);

    CWorkerThreads m_workers;  // controlling thread only
    std::shared_ptr<Job> m_current;
    uint64_t m_nGeneration = 0;
};
