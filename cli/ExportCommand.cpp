#include "cli/ExportCommand.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "cli/CommandCard.h"
#include "cli/ViewerModes.h"
#include "device/ExportToFile.h"
#include "media/CMorvParser.h"
#include "media/CivilTime.h"
#include "media/RecordingName.h"
#include "media/TripScan.h"
#include "media/Trips.h"
#include "platform/CPartFile.h"
#include "platform/CardLib.h"
#include "platform/DiagnosticLog.h"

namespace {

bool NoProgress(void*, int, int) { return true; }

// Says how one recording's export went; false when it was not written whole.
bool Report(const ExportFileOutcome& o, const std::string& name, const std::string& finalPath, size_t index,
            size_t total)
{
    const ConvertResult& r = o.convert;
    switch (o.kind) {
    case ExportFileOutcome::Saved: {
        char line[512];
        std::snprintf(line, sizeof line, "export %zu/%zu %s: %d frames, %.1f MB", index + 1, total, name.c_str(),
                      r.frames, (static_cast<double>(r.riffSize) + 8) / 1e6);
        WriteOutputLine(line);
        return true;
    }
    case ExportFileOutcome::KeptPartial:
        // What was read is kept, under a name that says it is not the whole recording.
        std::fprintf(stderr, "export: %s is incomplete: %d of %d front frames written (%s); kept as %s\n", name.c_str(),
                     r.frames, r.total, o.reason.c_str(), o.path.c_str());
        return false;
    case ExportFileOutcome::NotReadable:
        std::fprintf(stderr, "export: %s cannot be read: %s\n", name.c_str(), o.reason.c_str());
        return false;
    case ExportFileOutcome::WriteFailed:
        // The system's reason when it gave one ("No space left on device").
        if (r.opened && !r.writerOpened)
            std::fprintf(stderr, "export: cannot create %s (%s)\n", finalPath.c_str(), o.reason.c_str());
        else
            std::fprintf(stderr, "export: writing %s failed (%s); nothing was kept\n", finalPath.c_str(),
                         o.reason.c_str());
        return false;
    case ExportFileOutcome::Refused:
        break;
    }
    // A path too long for the card reader's buffer, or the recording itself (OUTDIR on the card).
    std::fprintf(stderr, "export: %s: %s; choose another folder\n", finalPath.c_str(), o.reason.c_str());
    return false;
}

// "YYYY/MM/DD HH:MM:SS" of a trip's start, as messages name the trip.
std::string TripStartText(const Trip& t) { return CivilTime::FromSeconds(t.startMs / 1000).Display(); }

// --export NAME... --trip: one AVI file per trip that a name belongs to (a trip named twice is
// written once). Returns the exit status.
int ExportTrips(HCARDLIB h, const std::vector<std::string>& names, const std::string& target, CMorvParser& parser)
{
    char card = 0;
    CardLib_GetCard(h, &card);
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const std::vector<Trip> trips = ScanTrips(ListTripNames(h, card), workers);
    std::vector<int> chosen;
    int status = 0;
    for (const std::string& name : names) {
        const int t = TripIndexOf(trips, name);
        if (t < 0) {
            std::fprintf(stderr,
                         "export: %s belongs to no trip (a trip is made of driving recordings; event and user "
                         "recordings inside one belong to it)\n",
                         EscapeNameForOutput(name).c_str());
            status = 1;
        } else if (std::find(chosen.begin(), chosen.end(), t) == chosen.end()) {
            chosen.push_back(t);
        }
    }
    std::atomic<int> exporting{1};
    for (size_t i = 0; i < chosen.size(); ++i) {
        const Trip& trip = trips[static_cast<size_t>(chosen[i])];
        std::vector<TripSource> members;
        for (const TripRecording& m : trip.members)
            members.push_back({m.name, m.lengthKnown ? m.lengthMs : 0});
        const std::string finalPath = target + (target.back() == '/' ? "" : "/") + TripFileName(trip, ".avi");
        const std::string when = TripStartText(trip);
        exporting.store(1);
        const TripFileOutcome o = ExportTripToFile(parser, members, finalPath, exporting, nullptr, &NoProgress);
        const TripConvertResult& r = o.convert;
        switch (o.kind) {
        case ExportFileOutcome::Saved: {
            char line[512];
            std::snprintf(line, sizeof line, "export %zu/%zu trip from %s: %s, %zu recordings, %d frames, %.1f MB", i + 1,
                          chosen.size(), when.c_str(), TripFileName(trip, ".avi").c_str(), trip.members.size(), r.frames,
                          (static_cast<double>(r.riffSize) + 8) / 1e6);
            WriteOutputLine(line);
            continue;
        }
        case ExportFileOutcome::KeptPartial:
            std::fprintf(stderr, "export: the trip from %s is incomplete: %d front frames written (%s); kept as %s\n",
                         when.c_str(), r.frames, EscapeNameForOutput(o.reason).c_str(), EscapeNameForOutput(o.path).c_str());
            break;
        case ExportFileOutcome::NotReadable:
            std::fprintf(stderr, "export: the trip from %s cannot be read: %s\n", when.c_str(),
                         EscapeNameForOutput(o.reason).c_str());
            break;
        case ExportFileOutcome::WriteFailed:
            std::fprintf(stderr, "export: writing %s failed (%s); nothing was kept\n",
                         EscapeNameForOutput(finalPath).c_str(), o.reason.c_str());
            break;
        case ExportFileOutcome::Refused:
            std::fprintf(stderr, "export: the trip from %s: no file %s: %s\n", when.c_str(),
                         EscapeNameForOutput(finalPath).c_str(), o.reason.c_str());
            break;
        }
        status = 1;
    }
    return status;
}

int Export(const ParsedCommand& a)
{
    const std::vector<std::string>& names = a.Values("--export");
    const std::string& target = a.Value("--to");

    HCARDLIB h = OpenCardToWrite(ViewerMode::Export, a, names, target);
    if (!h)
        return 1;

    CardLib_SetCurrentHandle(h);
    // No reader thread: the export takes every packet as it comes, so the frames are read on
    // this thread, without the queue's copies and hand-overs.
    CMorvParser parser;
    parser.SetCallerReads(true);
    int status = 0;
    {
        std::atomic<int> exporting{1};
        CPartFile::SweepStale(target);  // left by killed exports; files others still write stay
        if (a.Has("--trip"))
            status = ExportTrips(h, names, target, parser);
        for (size_t i = 0; i < names.size() && !a.Has("--trip"); ++i) {
            const std::string& name = names[i];
            const std::string finalPath = target + (target.back() == '/' ? "" : "/") + name;
            exporting.store(1);
            const ExportFileOutcome o = ExportRecordingToFile(parser, name, finalPath, exporting, nullptr, &NoProgress);
            if (!Report(o, name, finalPath, i, names.size()))
                status = 1;
        }
    }
    parser.Stop();
    CardLib_SetCurrentHandle(nullptr);
    CardLib_Destroy(h);
    return status;
}

}  // namespace

int RunExportCommand(const std::vector<std::string>& args) { return RunViewerCommand(ViewerMode::Export, args, &Export); }
