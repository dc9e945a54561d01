/*
 * Joins the telemetry of several recordings into one result on a common time axis. Scan reads the
 * members in the given order and shifts each one's times by its offset. Start runs Scan on a
 * worker, which hands over the result once, unless Cancel has taken the callback away first.
 */
#include "mainwnd/CTripTelemetry.h"

CTripTelemetry::~CTripTelemetry()
{
    Cancel();
    m_workers.JoinAll();
}

TelemetryScanResult CTripTelemetry::Scan(const std::vector<Member>& members, const std::atomic<bool>* cancel)
{
    TelemetryScanResult out;
    out.complete = true;
    if (!members.empty())
        out.name = members.front().name;
    for (const Member& m : members) {
        // Stopping here keeps what earlier members gave, but "cancelled" replaces the errors
        // collected so far.
        if (cancel && cancel->load()) {
            out.complete = false;
            out.error = "cancelled";
            break;
        }
        TelemetryScanResult one = CTelemetryScan::Scan(m.name, cancel);
        // The first member with a rate other than 0 sets it for the whole result.
        if (out.fps == 0)
            out.fps = one.fps;
        out.opened = out.opened || one.opened;
        // An incomplete member does not end the loop: the data it gave is still added, and two
        // such members leave "A: x; B: y" as the error.
        if (!one.complete) {
            out.complete = false;
            out.error += (out.error.empty() ? "" : "; ") + m.name + ": " + one.error;
        }
        for (TelemetryLine& l : one.lines) {
            // With an offset of 60000, a line at 1500 moves to 61500.
            l.ms += m.offsetMs;
            out.lines.push_back(std::move(l));
        }
        for (GSensorSample& g : one.gsensor) {
            g.ms += m.offsetMs;
            out.gsensor.push_back(g);
        }
        for (TelemetryGpsFix& f : one.gps) {
            f.ms += m.offsetMs;
            out.gps.push_back(f);
        }
        for (TelemetryPassedOver& p : one.passedOver) {
            p.ms += m.offsetMs;
            out.passedOver.push_back(p);
        }
    }
    return out;
}

void CTripTelemetry::Cancel()
{
    if (!m_current)
        return;
    {
        std::lock_guard<std::mutex> g(m_current->lock);
        m_current->cancel.store(true);
        m_current->done = nullptr;
    }
    m_current.reset();
}

uint64_t CTripTelemetry::Start(std::vector<Member> members, Done done)
{
    Cancel();
    const uint64_t generation = ++m_nGeneration;
    auto job = std::make_shared<Job>();
    job->done = std::move(done);
    m_current = job;
    m_workers.Start([generation, members = std::move(members), job] {
        auto result = std::make_shared<const TelemetryScanResult>(Scan(members, &job->cancel));
        std::lock_guard<std::mutex> g(job->lock);
        if (job->done && !job->cancel.load())
            job->done(generation, std::move(result));
        job->done = nullptr;
    });
    return generation;
}
