#include "cli/TelemetryExportCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "device/CardIdentity.h"
#include "device/ClockOffset.h"
#include "device/ClockOffsetStore.h"
#include "media/CTelemetryScan.h"
#include "media/CivilTime.h"
#include "media/TripScan.h"
#include "media/RecordingName.h"
#include "platform/CPartFile.h"
#include "platform/CardLib.h"
#include "platform/RegularFile.h"
#include "cli/CommandCard.h"
#include "cli/ViewerModes.h"
#include "media/CsvWriter.h"
#include "media/GpxWriter.h"
#include "media/TelemetryRecords.h"

namespace {

const char kMode[] = "export-telemetry";
// Problems named one by one per recording; more are counted.
constexpr size_t kProblemLines = 20;

std::atomic<TelemetryWriteHook> g_writeHook{nullptr};

// The form's arguments, read by its table (cli/ViewerModes.cpp).
struct Args {
    std::vector<std::string> names;
    std::string target;
    bool gpx = true, csv = true;
    bool trip = false;  // --trip: the files of the trip each name belongs to
};

// NAME without a trailing ".avi" (any case) and with `extension` instead.
std::string OutputName(const std::string& name, const char* extension)
{
    std::string base = name;
    if (base.size() > 4) {
        std::string tail = base.substr(base.size() - 4);
        for (char& c : tail)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (tail == ".avi")
            base.resize(base.size() - 4);
    }
    return base + extension;
}

bool WriteText(const std::string& path, const std::string& text, std::string* why)
{
    if (const TelemetryWriteHook hook = g_writeHook.load()) {
        if (const int e = hook(path)) {
            *why = std::strerror(e);
            return false;
        }
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (!WriteWhole(fd, text.data(), text.size())) {
        *why = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

// Writes `text` to OUTDIR/fileName through a temporary file. False (message printed) when the
// file could not be written whole; nothing is then left under either name.
bool WriteOutput(const std::string& folder, const std::string& fileName, const std::string& text)
{
    const std::string finalPath = folder + "/" + fileName;
    const std::string shown = EscapeNameForOutput(finalPath);
    CPartFile part;
    std::string why;
    if (!part.Create(finalPath, &why)) {
        std::fprintf(stderr, "%s: %s: cannot be created: %s\n", kMode, shown.c_str(), why.c_str());
        return false;
    }
    if (!WriteText(part.PartPath(), text, &why)) {
        std::fprintf(stderr, "%s: %s: writing failed (%s); nothing was kept\n", kMode, shown.c_str(), why.c_str());
        return false;  // the temporary file goes with `part`
    }
    if (part.Commit(&why) != CPartFile::Outcome::Done) {
        std::fprintf(stderr, "%s: %s: %s\n", kMode, shown.c_str(), why.c_str());
        return false;
    }
    return true;
}

std::string Seconds(int64_t ms)
{
    return FixedNumber(static_cast<double>(ms) / 1000.0, 3) + " s";
}

// What the G-sensor samples say about the sensor, or "" when they look like a working one.
std::string GSensorNote(const TelemetryRecords& records)
{
    if (records.samples == 0)
        return "it holds no G-sensor samples; the CSV has GPS rows only";
    const TelemetryRecord* first = nullptr;
    for (const TelemetryRecord& r : records.records) {
        if (r.kind != TelemetryRecord::Kind::GSensor)
            continue;
        if (!first)
            first = &r;
        else if (r.x != first->x || r.y != first->y || r.z != first->z)
            return std::string();
    }
    if (records.samples < 2)
        return std::string();
    return "all its " + std::to_string(records.samples) + " G-sensor samples are the same (" +
           std::to_string(first->x) + ", " + std::to_string(first->y) + ", " + std::to_string(first->z) +
           "): the sensor may not have worked";
}

// Writes the GPX and CSV (as asked) of `records` into OUTDIR as gpxName and csvName, names the
// problems on stderr and prints the progress line. `name` is the track's name; `shown` names the
// recording or trip in messages. *leftOut is set when records were damaged or left out. False
// when a file could not be written.
bool WriteTelemetryFiles(const Args& a, const std::string& shown, const std::string& name, const std::string& gpxName,
                         const std::string& csvName, const TelemetryRecords& records,
                         const std::vector<TelemetryProblem>& passed, const std::string& startTime, size_t i,
                         size_t total, bool* leftOut)
{
    std::vector<TelemetryProblem> problems;
    GpxSummary track;
    const std::string gpx = MakeGpx(name, records, &track, &problems, startTime);  // also finds the problems
    // The chunks the scan passed over take their places among the others, in file order.
    problems.insert(problems.end(), passed.begin(), passed.end());
    std::stable_sort(problems.begin(), problems.end(),
                     [](const TelemetryProblem& x, const TelemetryProblem& y) { return x.ms < y.ms; });
    const std::string gpxShown = EscapeNameForOutput(gpxName), csvShown = EscapeNameForOutput(csvName);

    size_t told = 0;
    for (const TelemetryProblem& p : problems) {
        std::string subject = "the GPS fix at " + Seconds(p.ms) + ": ", effect;
        switch (p.effect) {
        case TelemetryProblem::Effect::Damaged:
            subject = "the GPS line at " + Seconds(p.ms) + " is damaged: ";
            effect = "it is no fix: " +
                     (a.gpx ? "left out of the track of " + gpxShown + (a.csv ? ", and in " + csvShown : "")
                            : "in " + csvShown) +
                     (a.csv ? " marked not valid, without values" : "");
            *leftOut = true;
            break;
        case TelemetryProblem::Effect::LeftOutOfTrack:
            if (a.gpx) {
                effect = "left out of the track of " + gpxShown;
                *leftOut = true;
            } else {
                effect = "marked not valid";
            }
            break;
        case TelemetryProblem::Effect::WithoutTime:
            effect = "written without a time";
            *leftOut = true;
            break;
        case TelemetryProblem::Effect::TimeNotInGpx:
            if (!a.gpx)
                continue;  // the CSV holds it as it is
            effect = "written without a time in " + gpxShown + (a.csv ? ", with it in " + csvShown : "");
            *leftOut = true;
            break;
        case TelemetryProblem::Effect::NewSegment:
            effect = a.gpx ? "a new track segment starts there" : "written as it is";
            break;
        case TelemetryProblem::Effect::PassedOver:
            subject = "the text chunk at " + Seconds(p.ms) + " was passed over (";
            effect = "a GPS fix or G-sensor sample in it is lost";
            *leftOut = true;
            break;
        }
        if (told++ < kProblemLines)
            std::fprintf(stderr, "%s: %s: %s%s%s %s\n", kMode, shown.c_str(), subject.c_str(), p.what.c_str(),
                         p.effect == TelemetryProblem::Effect::PassedOver ? "):" : ";", effect.c_str());
    }
    if (told > kProblemLines)
        std::fprintf(stderr, "%s: %s: %zu more GPS fix problems not listed\n", kMode, shown.c_str(),
                     told - kProblemLines);
    if (records.otherLines > 0) {
        std::fprintf(stderr, "%s: %s: %d text lines that are neither a GPS fix nor a G-sensor sample were left out\n",
                     kMode, shown.c_str(), records.otherLines);
        *leftOut = true;
    }
    if (a.csv) {
        const std::string note = GSensorNote(records);
        if (!note.empty())
            std::fprintf(stderr, "%s: %s: %s (%s)\n", kMode, shown.c_str(), note.c_str(),
                         EscapeNameForOutput(csvName).c_str());
    }

    bool wrote = true;
    std::string files;
    if (a.gpx) {
        if (WriteOutput(a.target, gpxName, gpx))
            files += " " + EscapeNameForOutput(gpxName);
        else
            wrote = false;
    }
    if (a.csv) {
        if (WriteOutput(a.target, csvName, MakeTelemetryCsv(records)))
            files += " " + EscapeNameForOutput(csvName);
        else
            wrote = false;
    }
    std::string line = std::string(kMode) + " " + std::to_string(i + 1) + "/" + std::to_string(total) + " " +
                       shown + ": " + std::to_string(records.fixes) + " GPS fixes (" +
                       std::to_string(records.usableFixes) + " valid" +
                       (records.damagedFixes > 0 ? ", " + std::to_string(records.damagedFixes) + " damaged" : "") +
                       "), " + std::to_string(records.samples) +
                       " G-sensor samples";
    if (a.gpx && wrote)
        line += track.points == 0 ? "; no valid GPS fix: the track has no points"
                                  : "; track of " + std::to_string(track.points) + " points in " +
                                        std::to_string(track.segments) +
                                        (track.segments == 1 ? " segment" : " segments");
    line += wrote ? " ->" + files : "; not all files written" + (files.empty() ? std::string() : ", written:" + files);
    std::printf("%s\n", line.c_str());
    return wrote;
}

// --export-telemetry NAME... --trip: the files of each trip a name belongs to, its members'
// records one after the other on the trip's joined time line. A member that cannot be read (to
// its end) is named and the trip's files are kept as TRIP_....partial.gpx/.csv. Returns false
// when a name belongs to no trip, a member could not be read or a file not written.
bool ExportTripTelemetry(const Args& a, const std::vector<Trip>& trips, int clockOffset, bool* leftOut)
{
    bool ok = true;
    std::vector<int> chosen;
    for (const std::string& name : a.names) {
        const int t = TripIndexOf(trips, name);
        if (t < 0) {
            std::fprintf(stderr, "%s: %s belongs to no trip; nothing was written for it\n", kMode,
                         EscapeNameForOutput(name).c_str());
            ok = false;
        } else if (std::find(chosen.begin(), chosen.end(), t) == chosen.end()) {
            chosen.push_back(t);
        }
    }
    for (size_t k = 0; k < chosen.size(); ++k) {
        const Trip& trip = trips[static_cast<size_t>(chosen[k])];
        const std::string shown = "the trip from " + CivilTime::FromSeconds(trip.startMs / 1000).Display();
        const std::vector<int64_t> offsets = TripMemberOffsets(trip);
        TelemetryRecords all;
        std::vector<TelemetryProblem> passed;
        bool damaged = false;
        for (size_t m = 0; m < trip.members.size(); ++m) {
            const std::string member = EscapeNameForOutput(trip.members[m].name);
            const TelemetryScanResult scan = CTelemetryScan::Scan(trip.members[m].name);
            if (!scan.opened || !scan.complete) {
                std::fprintf(stderr, "%s: %s (%s) %s (%s); the trip's files are kept as partial\n", kMode,
                             member.c_str(), shown.c_str(), scan.opened ? "could not be read to its end" : "cannot be read",
                             scan.error.c_str());
                damaged = true;
                if (!scan.opened)
                    continue;
            }
            TelemetryRecords r = CollectTelemetryRecords(scan);
            for (TelemetryRecord& record : r.records) {
                record.ms += offsets[m];
                all.records.push_back(std::move(record));
            }
            all.otherLines += r.otherLines;
            all.fixes += r.fixes;
            all.usableFixes += r.usableFixes;
            all.damagedFixes += r.damagedFixes;
            all.samples += r.samples;
            for (TelemetryProblem p : PassedOverProblems(scan)) {
                p.ms += offsets[m];
                passed.push_back(std::move(p));
            }
        }
        const std::string base = TripFileName(trip, damaged ? ".partial" : "");
        const std::string startTime = LocalDateTimeWithZone(trip.startMs / 1000 + int64_t(clockOffset) * 60);
        if (!WriteTelemetryFiles(a, shown, TripFileStem(trip), base + ".gpx", base + ".csv", all, passed, startTime, k,
                                 chosen.size(), leftOut) ||
            damaged)
            ok = false;
    }
    return ok;
}

}  // namespace

void SetTelemetryWriteHook(TelemetryWriteHook hook) { g_writeHook.store(hook); }

int RunTelemetryExportCommand(const std::vector<std::string>& args)
{
    ParsedCommand p;
    if (!ReadViewerCommand(ViewerMode::ExportTelemetry, args, &p))
        return 2;
    Args a;
    a.names = p.Values("--export-telemetry");
    a.target = p.Value("--to");
    a.trip = p.Has("--trip");
    if (p.Has("--format")) {  // gpx or csv: checked by the form
        a.gpx = p.Value("--format") == "gpx";
        a.csv = p.Value("--format") == "csv";
    }
    HCARDLIB h = OpenCardToWrite(ViewerMode::ExportTelemetry, p, a.names, a.target);
    if (!h)
        return 1;
    std::vector<Trip> trips;
    if (a.trip) {
        char card = 0;
        CardLib_GetCard(h, &card);
        trips = ScanTrips(ListTripNames(h, card), std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    }
    CardLib_Destroy(h);  // the scans read on handles of their own
    CPartFile::SweepStale(a.target);  // left by killed writers; files others still write stay
    // The GPX's start time is the one the viewer shows: the camera's clock put right by the offset
    // kept for the card. A kept value that is no offset is said, and the camera's own time used.
    int clockOffset = 0;
    if (p.Has("--card")) {
        std::string problem;
        if (ReadCardClockOffset(CardIdentityOf(p.Value("--card")), &clockOffset, &problem) == StoredClockOffset::Invalid) {
            std::fprintf(stderr, "%s: %s; the GPX start times are the camera's own\n", kMode, problem.c_str());
            clockOffset = 0;
        }
    }

    bool failed = false, leftOut = false;
    if (a.trip)
        failed = !ExportTripTelemetry(a, trips, clockOffset, &leftOut);
    const size_t total = a.trip ? 0 : a.names.size();
    for (size_t i = 0; i < total; ++i) {
        const std::string& name = a.names[i];
        const std::string shown = EscapeNameForOutput(name);
        const TelemetryScanResult scan = CTelemetryScan::Scan(name);
        if (!scan.opened) {
            std::fprintf(stderr, "%s: %s cannot be read: %s; nothing was written for it\n", kMode, shown.c_str(),
                         scan.error.c_str());
            failed = true;
            continue;
        }
        if (!scan.complete) {
            std::fprintf(stderr, "%s: %s could not be read to its end (%s); nothing was written for it\n", kMode,
                         shown.c_str(), scan.error.c_str());
            failed = true;
            continue;
        }
        const TelemetryRecords records = CollectTelemetryRecords(scan);
        int64_t start = 0;
        const std::string startTime =
            NameCivilTime(name, &start) ? LocalDateTimeWithZone(start + int64_t(clockOffset) * 60) : std::string();
        if (!WriteTelemetryFiles(a, shown, name, OutputName(name, ".gpx"), OutputName(name, ".csv"), records,
                                 PassedOverProblems(scan), startTime, i, total, &leftOut))
            failed = true;
    }
    std::fflush(stdout);
    if (failed)
        return 1;
    return leftOut ? 3 : 0;
}
