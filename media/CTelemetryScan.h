#pragma once
// The telemetry of a whole recording, read ahead of play: every text line (G-sensor samples,
// about ten a second, and GPS fixes) in file order, each with its offset in the recording. The
// map's track, the seek bar's event marks and the telemetry export are made from it.
//
// It reads through a card library handle of its own (never the process-wide handle of the
// playback reader), with a buffer so small that pictures and sound are passed over unread: only
// the text chunks' bytes are read. A line's offset is the number of front pictures before it
// over the front frame rate, the time the player shows when it hands the line out.
//
// Threads: Scan runs on the calling thread. CTelemetryScan runs each scan on a worker thread of
// its own; Start and Cancel are called from one controlling thread (the UI thread) and never
// wait for a worker: a worker stuck in a card read that stalls is left to finish on its own, its
// result dropped. The done callback runs on the worker thread, under its job's lock, which
// Cancel takes to take the callback away: once Cancel has returned, that scan's callback has
// either run to its end or never runs. Only the destructor joins the workers.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/CGPSData.h"
#include "platform/CWorkerThreads.h"
#include "media/GSensorEvents.h"

struct TelemetryLine {
    int64_t ms = 0;    // offset in the recording
    std::string text;  // the line as stored, without its end
};

struct TelemetryGpsFix {
    int64_t ms = 0;
    CGPSData fix;
};

// A text chunk the scan could not take as a line: longer than kMaxTelemetryLineBytes
// (media/TextLineHandler.h), or with a damaged chunk header. Whatever fix or sample it held is
// lost to the window and the export alike.
struct TelemetryPassedOver {
    int64_t ms = 0;     // offset in the recording
    int64_t bytes = 0;  // its length as the reader gives it (more than the line limit)
};

struct TelemetryScanResult {
    std::string name;
    // False when the recording could not be opened or a read failed; what was read before a
    // failed read is kept.
    bool complete = false;
    bool opened = false;  // false: nothing could be read (error says why)
    std::string error;
    int fps = 0;
    std::vector<TelemetryLine> lines;      // every text line, file order
    std::vector<GSensorSample> gsensor;    // every G-sensor line, file order
    std::vector<TelemetryGpsFix> gps;      // every RMC line, file order (valid or not)
    std::vector<TelemetryPassedOver> passedOver;  // text chunks not read, file order
};

class CTelemetryScan {
public:
    using Done = std::function<void(uint64_t generation, std::shared_ptr<const TelemetryScanResult> result)>;

    CTelemetryScan() = default;
    ~CTelemetryScan();  // cancels and joins
    CTelemetryScan(const CTelemetryScan&) = delete;
    CTelemetryScan& operator=(const CTelemetryScan&) = delete;

    // Scans `name` on the card the card library is set to, on the calling thread. `cancel`
    // (may be null) stops it early (the result is then incomplete, error "cancelled").
    static TelemetryScanResult Scan(const std::string& name, const std::atomic<bool>* cancel = nullptr);

    // Cancels a scan still running (its callback is not called), then starts scanning `name` on
    // a worker thread of its own. Returns the new scan's generation, which its callback receives.
    uint64_t Start(const std::string& name, Done done);
    // Cancels the running scan, if any, without waiting for its thread.
    void Cancel();
    // Workers that have not finished yet (a cancelled one may still be in a read).
    size_t RunningWorkers();

private:
    // One scan: the cancel flag the worker polls between reads, and the callback, taken away
    // by Cancel under `lock` (the worker calls it under the same lock).
    struct Job {
        std::atomic<bool> cancel{false};
        std::mutex lock;
        Done done;
    };
    CWorkerThreads m_workers;  // controlling thread only
    std::shared_ptr<Job> m_current;  // the scan last started; null after Cancel
    uint64_t m_nGeneration = 0;      // controlling thread only
};
