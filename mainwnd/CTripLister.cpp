/*
 * Builds the trip listing in stages on a worker: names from the card, then trips, then distances.
 * Start and the worker share a Job through a shared_ptr, so a cancelled worker can go on using it
 * after m_current has let go. Run looks at the cancel flag between stages, and the job's lock
 * settles whether a report still gets out.
 */
#include "mainwnd/CTripLister.h"

#include <algorithm>

#include "media/TripScan.h"
#include "platform/CardLib.h"

CTripLister::~CTripLister()
{
    Cancel();
    m_workers.JoinAll();
}

void CTripLister::Cancel()
{
    if (!m_current)
        return;
    {
        // Waits for a report already running, so a report that itself called Cancel on its job
        // would block on this lock.
        std::lock_guard<std::mutex> g(m_current->lock);
        m_current->cancel.store(true);
        m_current->report = nullptr;
    }
    m_current.reset();
}

uint64_t CTripLister::Start(unsigned readers, Report report)
{
    Cancel();
    const uint64_t generation = ++m_nGeneration;
    auto job = std::make_shared<Job>();
    job->report = std::move(report);
    m_current = job;
    m_workers.Start([generation, readers, job] { Run(generation, readers, job); });
    return generation;
}

void CTripLister::Run(uint64_t generation, unsigned readers, const std::shared_ptr<Job>& job)
{
    auto listing = std::make_shared<TripListing>();
    std::vector<std::string> names;
    if (HCARDLIB h = CardLib_Create()) {
        char card = 0;
        CardLib_GetCard(h, &card);
        listing->card = card != 0;
        if (card != 0)
            names = ListTripNames(h, card);
        CardLib_Destroy(h);
    }
    auto report = [&](std::shared_ptr<const TripListing> what) {
        std::lock_guard<std::mutex> g(job->lock);
        if (job->report)
            job->report(generation, std::move(what));
    };
    if (job->cancel.load())
        return;
    listing->trips = ScanTrips(names, std::max(readers, 1u));
    if (job->cancel.load())
        return;
    report(listing);
    // The distances on a copy: the first report's listing is the UI thread's now.
    auto measured = std::make_shared<TripListing>(*listing);
    measured->metres = TripDistances(measured->trips, std::max(readers, 1u));
    measured->distancesKnown = true;
    if (job->cancel.load())
        return;
    report(measured);
    std::lock_guard<std::mutex> g(job->lock);
    // Frees what the callback captured, as m_current may keep the finished job alive until the
    // next Start or Cancel.
    job->report = nullptr;
}
