#include "cli/ClipCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "device/CardIdentity.h"
#include "device/ClockOffsetStore.h"
#include "media/CMorvParser.h"
#include "media/CivilTime.h"
#include "media/RecordingFailure.h"
#include "media/RecordingName.h"
#include "media/TripScan.h"
#include "media/Trips.h"
#include "output/ClipExport.h"
#include "output/FfmpegLog.h"
#include "platform/CPartFile.h"
#include "platform/CardLib.h"
#include "platform/DiagnosticLog.h"
#include "cli/CommandCard.h"
#include "cli/ViewerModes.h"

namespace {

// The clip form's arguments, read by the form's table (cli/ViewerModes.cpp).
struct ClipArgs {
    ParsedCommand cmd;
    std::vector<std::string> names;
    std::string target;
    double from = 0;
    double until = -1;
    bool haveUntil = false;
    ClipLayout layout = ClipLayout::Tracks;
    bool overlay = false;
    bool trip = false;  // the clip of the trip each name belongs to
    int clockOffset = 0;  // the card's camera clock offset kept by the viewer, in minutes
};

// Reads the arguments; false after a usage error was told.
bool ReadArgs(const std::vector<std::string>& args, ClipArgs* out)
{
    if (!ReadViewerCommand(ViewerMode::ExportClip, args, &out->cmd))
        return false;
    const ParsedCommand& p = out->cmd;
    out->names = p.Values("--export");
    out->target = p.Value("--to");
    // The seconds are checked by the form.
    if (p.Has("--from"))
        ReadSeconds(p.Value("--from"), &out->from);
    if ((out->haveUntil = p.Has("--until")))
        ReadSeconds(p.Value("--until"), &out->until);
    const std::string& layout = p.Value("--layout");
    if (p.Has("--layout") && !ParseClipLayout(layout, &out->layout)) {
        ViewerUsageError(ViewerMode::ExportClip, "--layout " + EscapeNameForOutput(layout) +
                                                     " is none of tracks, front, rear, side-by-side, pip");
        return false;
    }
    out->overlay = p.Has("--overlay");
    out->trip = p.Has("--trip");
    if (p.Has("--from") && out->haveUntil && out->from >= out->until) {
        ViewerUsageError(ViewerMode::ExportClip,
                         "--from " + p.Value("--from") + " must come before --until " + p.Value("--until"));
        return false;
    }
    if (out->overlay && out->layout == ClipLayout::Tracks) {
        ViewerUsageError(ViewerMode::ExportClip,
                         std::string("--overlay is drawn into one picture: it needs --layout front, rear, "
                                     "side-by-side or pip") +
                             (p.Has("--layout") ? ", not tracks" : ""));
        return false;
    }
    return true;
}

// The recording's length in seconds as the clip export counts it (the front frames its open
// announces over their rate), for the file name of a clip that runs to the recording's end.
bool RecordingLength(CMorvParser& parser, const std::string& name, double* seconds, std::string* why)
{
    _tagMediaInfo info;
    const bool opened = parser.Open(name.c_str(), &info) && parser.OpenFailure() == RecordingFailure::None;
    if (!opened) {
        *why = parser.FailureText();
        if (why->empty())
            *why = RecordingFailureText(RecordingFailure::NotOpened);
    } else {
        const double fps = info.nFps0 > 0 ? info.nFps0 : (parser.GetFps(0) > 0 ? parser.GetFps(0) : 30);
        *seconds = parser.ExpectedFrontFrames() / fps;
    }
    parser.Close();
    return opened;
}

std::string FileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SecondsText(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    std::string t = text;
    while (t.back() == '0')
        t.pop_back();
    if (t.back() == '.')
        t.pop_back();
    return t + " s";
}

long long FileBytes(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

bool NoProgress(void*, int, int) { return true; }

// What one clip is made of: a recording, or a trip's members.
struct ClipSource {
    std::string name;                  // the recording, or the trip's file stem
    std::vector<std::string> members;  // a trip's recordings in order; empty for a recording
    std::string shown;                 // how messages name it
};

// Makes one clip and says how it went; false when it was not written whole.
bool MakeClip(CMorvParser& parser, const ClipArgs& a, const ClipSource& source, size_t index, size_t total)
{
    const std::string& name = source.name;
    const std::string& shown = source.shown;
    ClipRequest request;
    request.name = name;
    request.members = source.members;
    request.from = a.from;
    request.until = a.haveUntil ? a.until : -1;
    request.layout = a.layout;
    request.overlay = a.overlay;
    request.clockOffsetMinutes = a.clockOffset;
    double end = a.until;
    if (!a.haveUntil && source.members.empty()) {
        std::string why;
        if (!RecordingLength(parser, name, &end, &why)) {
            std::fprintf(stderr, "export: %s cannot be read: %s\n", shown.c_str(), why.c_str());
            return false;
        }
    } else if (!a.haveUntil) {
        // A trip's length: its members' one after the other (those that cannot be read add
        // nothing; the clip names them).
        end = 0;
        for (const std::string& m : source.members) {
            double seconds = 0;
            std::string why;
            if (RecordingLength(parser, m, &seconds, &why))
                end += seconds;
        }
    }
    request.finalPath = a.target + "/" + ClipFileName(name, a.from, end);

    std::atomic<int> run{1};
    const ClipOutcome o = ExportClip(parser, request, run, nullptr, &NoProgress);
    switch (o.kind) {
    case ClipOutcome::Saved: {
        char line[1024];
        std::snprintf(line, sizeof line, "export %zu/%zu %s: %s, %d frames from %s to %s, %.1f MB", index + 1, total,
                      shown.c_str(), FileName(o.path).c_str(), o.frames, SecondsText(o.start).c_str(),
                      SecondsText(o.end).c_str(), static_cast<double>(FileBytes(o.path)) / 1e6);
        WriteOutputLine(line);
        return true;
    }
    case ClipOutcome::KeptPartial:
        std::fprintf(stderr, "export: %s is incomplete: %d frames written (%s); kept as %s\n", shown.c_str(), o.frames,
                     o.reason.c_str(), o.path.c_str());
        return false;
    case ClipOutcome::NotReadable:
        std::fprintf(stderr, "export: %s cannot be read: %s\n", shown.c_str(), o.reason.c_str());
        return false;
    case ClipOutcome::BadRequest:
        std::fprintf(stderr, "export: %s: no clip: %s\n", shown.c_str(), o.reason.c_str());
        return false;
    case ClipOutcome::WriteFailed: {
        // The muxer's reasons name the step, not the file; the system's reason when one is known.
        std::string why = o.reason;
        if (o.errorNumber != 0 && why.find(std::strerror(o.errorNumber)) == std::string::npos)
            why += std::string(" (") + std::strerror(o.errorNumber) + ")";
        std::fprintf(stderr, "export: writing %s failed: %s; nothing was kept\n", request.finalPath.c_str(),
                     why.c_str());
        return false;
    }
    case ClipOutcome::Cancelled:
        break;
    }
    std::fprintf(stderr, "export: the clip of %s was stopped; nothing was kept\n", shown.c_str());
    return false;
}

}  // namespace

int RunClipCommand(const std::vector<std::string>& args)
{
    ClipArgs a;
    if (!ReadArgs(args, &a))
        return 2;
    SendFfmpegLogToDiagnostics();  // the muxer's and encoders' notes are not the user's

    HCARDLIB h = OpenCardToWrite(ViewerMode::ExportClip, a.cmd, a.names, a.target);
    if (!h)
        return 1;

    // The clocks the clip shows are the viewer's: the camera's put right by the offset kept for
    // the card. A kept value that is no offset is said, and the camera's own clock used.
    std::string problem;
    if (ReadCardClockOffset(CardIdentityOf(CardLib_GetCardFolder(h)), &a.clockOffset, &problem) ==
        StoredClockOffset::Invalid) {
        std::fprintf(stderr, "export: %s; the clip shows the camera's own clock\n", problem.c_str());
        a.clockOffset = 0;
    }

    CardLib_SetCurrentHandle(h);
    std::vector<ClipSource> sources;
    int status = 0;
    if (a.trip) {
        char card = 0;
        CardLib_GetCard(h, &card);
        const std::vector<Trip> trips =
            ScanTrips(ListTripNames(h, card), std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        std::vector<int> chosen;
        for (const std::string& name : a.names) {
            const int t = TripIndexOf(trips, name);
            if (t < 0) {
                std::fprintf(stderr, "export: %s belongs to no trip\n", EscapeNameForOutput(name).c_str());
                status = 1;
            } else if (std::find(chosen.begin(), chosen.end(), t) == chosen.end()) {
                chosen.push_back(t);
                const Trip& trip = trips[static_cast<size_t>(t)];
                ClipRequest r = TripClipRequest(trip);  // the window asks for a trip's clip so too
                ClipSource s;
                s.name = std::move(r.name);
                s.members = std::move(r.members);
                s.shown = "the trip from " + CivilTime::FromSeconds(trip.startMs / 1000).Display();
                sources.push_back(std::move(s));
            }
        }
    } else {
        for (const std::string& name : a.names)
            sources.push_back({name, {}, EscapeNameForOutput(name)});
    }
    CMorvParser parser;
    // A trip's clip opens and closes its members one after the other: read on this thread, so
    // that no reader thread of the recording before is still winding down at the next open.
    if (a.trip)
        parser.SetCallerReads(true);
    else
        parser.Start();
    {
        CPartFile::SweepStale(a.target);  // left by killed exports; files others still write stay
        for (size_t i = 0; i < sources.size(); ++i)
            if (!MakeClip(parser, a, sources[i], i, sources.size()))
                status = 1;
    }
    parser.Stop();
    CardLib_SetCurrentHandle(nullptr);
    CardLib_Destroy(h);
    return status;
}
