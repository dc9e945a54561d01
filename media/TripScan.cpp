/*
 * Gathers what trips need from the card: recording names, their start times, lengths and channels,
 * and the distance driven. ReadTripRecordings spreads the names over worker threads, and
 * ReadTripRecording tries the cheap header first and the card reader second. ScanTrips passes the
 * result to ComputeTrips, whose trips TripDistances can then measure. Both threaded scans go
 * through RunOnWorkers, where a worker writes only to the result slot of the index it drew, so the
 * results need no lock and keep the input's order.
 */
#include "media/TripScan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "media/CCardRecordingReader.h"
#include "media/CTelemetryScan.h"
#include "media/GpsFix.h"
#include "media/RecordingName.h"
#include "platform/CCardFolder.h"
#include "platform/CCardRecordingFile.h"

namespace {

// Rounds to the nearest millisecond: 1798 frames at 29.97 give 59993.3, so 59993. A rate of zero
// or less gives 0 rather than a division by zero.
int64_t LengthMs(int frames, double rate) { return rate > 0 ? static_cast<int64_t>(frames * 1000.0 / rate + 0.5) : 0; }

const char* HeaderProblem(CCardRecordingFile::HeaderState s)
{
    switch (s) {
    case CCardRecordingFile::HEADER_UNFINISHED: return "the camera did not finish it (its header and index are not final)";
    case CCardRecordingFile::HEADER_CUT_SHORT: return "it is cut short (the file holds fewer bytes than its header names)";
    case CCardRecordingFile::HEADER_NO_LENGTH: return "its header gives no length";
    case CCardRecordingFile::HEADER_COMPLETE: break;
    }
    return "";
}

}  // namespace

std::vector<std::string> ListTripNames(HCARDLIB h, char card)
{
    std::vector<std::string> names;
    for (int kind : {CARD_KIND_REGULAR, CARD_KIND_EVENT, CARD_KIND_MANUAL}) {
        const unsigned count = CardLib_GetCount(h, card, kind);
        if (count == 0)
            continue;
        std::vector<char> text(size_t(count) * kCardNameSize, 0);
        const int n = CardLib_GetList(h, card, kind, count, text.data(), nullptr, nullptr);
        // The smaller of the two numbers bounds the loop: a negative result adds no names, and one
        // above count cannot run past the buffer.
        for (int i = 0; i < std::min<int>(n, int(count)); ++i) {
            const char* slot = text.data() + size_t(i) * kCardNameSize;
            // A name that fills its whole slot has no terminating zero, so the search for the end
            // stops at the slot's size.
            names.emplace_back(slot, strnlen(slot, kCardNameSize));
        }
    }
    return names;
}

TripRecording ReadTripRecording(HCARDLIB h, const std::string& name, const std::string& listedPath)
{
    TripRecording r = TripRecording::FromName(name);
    if (r.kind != CARD_KIND_REGULAR || !r.hasStart)
        return r;
    std::string why;
    // Checked before the name is used for a path or a lookup; a refused name keeps its kind and
    // start and so still becomes a member, with its length unknown.
    if (!RecordingNameIsPassable(name, &why)) {
        r.failure = why;
        return r;
    }
    CCardRecordingFile header;
    const std::string path = listedPath.empty() ? CardLib_RecordingPath(h, name.c_str()) : listedPath;
    const bool opened = !path.empty() && header.OpenHeader(path);
    if (opened) {
        // Held to the two channels trips know: a header with 0 video streams counts as 1, one with
        // 5 as 2. This stands even when the header's length is not used.
        r.channels = std::clamp(header.HeaderVideoStreams(), 1, 2);
        if (header.GetHeaderState() == CCardRecordingFile::HEADER_COMPLETE) {
            r.lengthMs = LengthMs(header.AnnouncedFrontFrames(), header.HeaderRate(0));
            r.lengthKnown = true;
            return r;
        }
    }
    // The card reader's own open: it walks a file without a final index and names why it cannot
    // read one.
    CCardRecordingReader reader(h);
    if (const RecordingFailure failure = reader.Open(name); failure != RecordingFailure::None) {
        // lengthKnown stays false here, so ComputeTrips gives this member the cut length.
        r.failure = RecordingFailureText(failure);
        return r;
    }
    // The reader could open the recording, yet the header's problem is kept as the failure: a text
    // here is what makes DamagedMembers count it.
    r.failure = HeaderProblem(header.GetHeaderState());
    // The header's own rate goes first, since it may carry a fraction; the reader's rate stands in
    // when there is none.
    const double rate = opened && header.HeaderRate(0) > 0 ? header.HeaderRate(0) : double(reader.HeaderFps());
    if (!opened)
        r.channels = reader.Count(1) > 0 ? 2 : 1;
    // Without front frames or a rate the length stays unknown instead of becoming a known 0.
    if (reader.Count(0) > 0 && rate > 0) {
        r.lengthMs = LengthMs(reader.Count(0), rate);
        r.lengthKnown = true;
    }
    return r;
}

// Runs job(handle, i) for i in [0, count) on up to `workers` threads (the calling one among
// them), at least `perWorker` items each, each thread with a card library handle of its own;
// returns when all are done.
template <typename Job>
void RunOnWorkers(size_t count, unsigned workers, size_t perWorker, const Job& job)
{
    // Shared by the threads: each increment hands out the next index once, so a slow item holds up
    // only the thread that drew it.
    std::atomic<size_t> next{0};
    auto work = [&] {
        HCARDLIB h = CardLib_Create();
        for (size_t i = next++; i < count; i = next++)
            job(h, i);
        CardLib_Destroy(h);
    };
    workers = std::clamp<unsigned>(workers, 1, 64);
    // Few items do not pay for many threads: at 64 per worker, 200 items get at most 3 and 63
    // items get 1. perWorker must not be 0.
    workers = static_cast<unsigned>(std::min<size_t>(workers, std::max<size_t>(count / perWorker, 1)));
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread is a worker too.
    for (unsigned i = 1; i < workers; ++i)
        pool.emplace_back(work);
    work();
    // The threads use this call's locals by reference, so they must be joined before it returns.
    for (std::thread& t : pool)
        t.join();
}

std::vector<TripRecording> ReadTripRecordings(const std::vector<std::string>& names, unsigned workers)
{
    // The listing's driving recordings are the files of one folder: each path is made from its
    // name there, on the workers, rather than looked up in a table of the whole listing first.
    std::string folder;
    if (HCARDLIB h = CardLib_Create()) {
        folder = CCardFolder(CardLib_GetCardFolder(h)).KindFolder(CARD_KIND_REGULAR);
        CardLib_Destroy(h);
    }
    // Sized before the threads start: they assign to separate elements, and the vector must not
    // grow meanwhile.
    std::vector<TripRecording> out(names.size());
    RunOnWorkers(names.size(), workers, 64, [&](HCARDLIB h, size_t i) {
        // A name the folder does not hold falls back to the card reader's own lookup.
        out[i] = ReadTripRecording(h, names[i], folder.empty() ? std::string() : folder + "/" + names[i]);
    });
    return out;
}

double GreatCircleMetres(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double kEarthRadiusM = 6371008.8;
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double dLat = (lat2 - lat1) * kRad, dLon = (lon2 - lon1) * kRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root just above 1 for opposite points, where asin would give NaN. One
    // degree of latitude comes to about 111195 m.
    return 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(a)));
}

std::vector<double> TripDistances(const std::vector<Trip>& trips, unsigned workers)
{
    struct Ends {
        bool any = false;
        double firstLat = 0, firstLon = 0, lastLat = 0, lastLon = 0;
        double inside = 0;  // metres between its own fixes
    };
    // One flat list lets the workers share out members across trips, so a single long trip is
    // still read in parallel. It runs trip by trip in member order, which the summing below relies
    // on.
    std::vector<std::pair<size_t, size_t>> at;  // (trip, member) of each member
    for (size_t t = 0; t < trips.size(); ++t)
        for (size_t m = 0; m < trips[t].members.size(); ++m)
            at.emplace_back(t, m);
    std::vector<Ends> ends(at.size());
    // The scan reads on a handle of its own.
    RunOnWorkers(at.size(), workers, 1, [&](HCARDLIB, size_t i) {
        const TelemetryScanResult scan = CTelemetryScan::Scan(trips[at[i].first].members[at[i].second].name);
        Ends& e = ends[i];
        for (const TelemetryGpsFix& g : scan.gps) {
            if (!IsValidFix(g.fix))
                continue;
            const double lat = g.fix.GetLatitudeDegrees(), lon = g.fix.GetLongitudeDegrees();
            if (e.any) {
                e.inside += GreatCircleMetres(e.lastLat, e.lastLon, lat, lon);
            } else {
                e.firstLat = lat;
                e.firstLon = lon;
                e.any = true;
            }
            e.lastLat = lat;
            e.lastLon = lon;
        }
    });
    std::vector<double> out(trips.size(), 0.0);
    const Ends* before = nullptr;
    for (size_t i = 0; i < at.size(); ++i) {
        if (at[i].second == 0)
            before = nullptr;  // a new trip
        const Ends& e = ends[i];
        // A member without a valid fix leaves `before` alone, so the next step runs straight from
        // the last member that had one.
        if (!e.any)
            continue;
        double& d = out[at[i].first];
        if (before)
            d += GreatCircleMetres(before->lastLat, before->lastLon, e.firstLat, e.firstLon);
        d += e.inside;
        // The pointer stays good because `ends` is no longer resized.
        before = &e;
    }
    return out;
}

std::vector<Trip> ScanTrips(const std::vector<std::string>& names, unsigned workers)
{
    return ComputeTrips(ReadTripRecordings(names, workers));
}
