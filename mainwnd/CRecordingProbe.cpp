/*
 * Opens the queued names one after another on a worker and reports for each whether it is listed
 * and why it fails to open. Start hands the worker a shared Job, so the job outlives Cancel
 * letting go of it. The callbacks run on the worker, not on the thread that called Start.
 */
#include "mainwnd/CRecordingProbe.h"

#include "mainwnd/CRecordingBrowser.h"
#include "media/CCardRecordingReader.h"

CRecordingProbe::~CRecordingProbe()
{
    // Cancelling first makes the workers stop at their next item instead of going through the
    // whole list before the join.
    Cancel();
    m_workers.JoinAll();
}

void CRecordingProbe::Cancel()
{
    if (!m_current)
        return;
    {
        std::lock_guard<std::mutex> g(m_current->lock);
        m_current->cancel.store(true);
        m_current->report = nullptr;
        m_current->done = nullptr;
    }
    m_current.reset();
}

size_t CRecordingProbe::RunningWorkers() { return m_workers.Running(); }

uint64_t CRecordingProbe::Start(std::vector<Item> items, Report report, Done done)
{
    Cancel();
    const uint64_t generation = ++m_nGeneration;
    auto job = std::make_shared<Job>();
    job->report = std::move(report);
    job->done = std::move(done);
    m_current = job;
    m_workers.Start([generation, items = std::move(items), job]() mutable {
        Run(generation, std::move(items), job);
    });
    return generation;
}

void CRecordingProbe::Run(uint64_t generation, std::vector<Item> items, const std::shared_ptr<Job>& job)
{
    HCARDLIB h = CardLib_Create();
    CCardRecordingReader reader(h);
    for (const Item& item : items) {
        if (job->cancel.load())
            break;
        Result r;
        r.name = item.name;
        r.unknownSize = item.unknownSize;
        if (item.unknownSize)
            r.listed = CRecordingBrowser::ProbeUnknownSize(h, item.name, item.index);
        else
            reader.Open(item.name);
        r.failure = RecordingFailureOfOpen(CardLib_GetOpenResult(h));  // of whichever open ran
        // Locked only after the card has been read, so Cancel waits for a running callback at
        // most. A callback must not itself call Start or Cancel, as this mutex is already held.
        std::lock_guard<std::mutex> g(job->lock);
        if (job->report)
            job->report(generation, r);
    }
    CardLib_Destroy(h);
    std::lock_guard<std::mutex> g(job->lock);
    if (job->done)
        job->done(generation);
    job->report = nullptr;
    job->done = nullptr;
}
