#pragma once
// The telemetry of a whole trip, read ahead of its play: each member's telemetry scan
// (CTelemetryScan::Scan) in order, its lines, G-sensor samples and GPS fixes moved by the
// member's offset on the trip's time line, so that the map draws the trip's whole track, the
// seek bar's marks span the trip and a seek finds the telemetry of the member it lands in.
//
// Threads: Start and Cancel from one controlling thread (the UI thread), never waiting for a
// worker; each scan runs on a worker of its own (CWorkerThreads), reading through the telemetry
// scan's own card library handles, and calls `done` once at its end, under the job's lock,
// which Cancel takes to take the callback away. A worker stuck in a card read that stalls is
// left to finish on its own; only the destructor joins the workers.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/CTelemetryScan.h"
#include "platform/CWorkerThreads.h"

class CTripTelemetry {
public:
    struct Member {
        std::string name;
        int64_t offsetMs = 0;  // where it starts on the trip's time line
    };
    using Done = std::function<void(uint64_t generation, std::shared_ptr<const TelemetryScanResult> result)>;

    CTripTelemetry() = default;
    ~CTripTelemetry();  // cancels and joins
    CTripTelemetry(const CTripTelemetry&) = delete;
    CTripTelemetry& operator=(const CTripTelemetry&) = delete;

    // The members' scans joined on the calling thread. The result is named after the first
    // member; it is complete when every member's scan was, opened when any member's was, and
    // its error names the members that could not be read whole.
    static TelemetryScanResult Scan(const std::vector<Member>& members, const std::atomic<bool>* cancel = nullptr);

    // Cancels a scan still running (its callback is not called) and starts this one on a worker.
    uint64_t Start(std::vector<Member> members, Done done);
    void Cancel();
    size_t RunningWorkers() { return m_workers.Running(); }

private:
    struct Job {
        std::atomic<bool> cancel{false};
        std::mutex lock;
        Done done;
    };
    CWorkerThreads m_workers;
    std::shared_ptr<Job> m_current;
    uint64_t m_nGeneration = 0;
};
