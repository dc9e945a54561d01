#include "cli/TripListCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "cli/CommandCard.h"
#include "cli/ListClockOffset.h"
#include "cli/ViewerModes.h"
#include "media/CivilTime.h"
#include "media/RecordingName.h"
#include "media/TripScan.h"
#include "platform/CardLib.h"

namespace {

// "YYYY.MM.DD HH:MM:SS", the date column of --list.
std::string ClockText(int64_t ms)
{
    std::string text = CivilTime::FromSeconds(ms / 1000).Display();
    std::replace(text.begin(), text.end(), '/', '.');
    return text;
}

int ListTrips(const ParsedCommand& p)
{
    const bool distance = p.Has("--distance");
    // The times shown are moved by the camera clock offset; the trips themselves are made of the
    // names' own times (an offset moves every member alike).
    int offsetMinutes = 0;
    if (!ListClockOffset(p, &offsetMinutes))
        return 1;
    const int64_t offsetMs = int64_t(offsetMinutes) * 60000;
    char card = 0;
    HCARDLIB h = OpenCommandCard(ViewerMode::ListTrips, p, &card);
    if (!h)
        return 1;
    const std::vector<std::string> names = ListTripNames(h, card);
    CardLib_Destroy(h);

    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const std::vector<Trip> trips = ScanTrips(names, workers);
    // The distance reads every member's GPS lines, which costs many times the listing and the
    // trips together: only when asked.
    const std::vector<double> metres = distance ? TripDistances(trips, workers) : std::vector<double>();
    std::string out;
    bool damaged = false;
    // Newest first, as --list shows the recordings.
    for (size_t k = trips.size(); k-- > 0;) {
        const Trip& t = trips[k];
        char figures[96];
        if (distance)
            std::snprintf(figures, sizeof figures, "\t%s\t%zu\t%.2f km", FormatHms((t.LengthMs() + 500) / 1000).c_str(),
                          t.members.size(), metres[k] / 1000.0);
        else
            std::snprintf(figures, sizeof figures, "\t%s\t%zu\t-", FormatHms((t.LengthMs() + 500) / 1000).c_str(),
                          t.members.size());
        out += ClockText(t.startMs + offsetMs) + "\t" + ClockText(t.endMs + offsetMs) + figures;
        for (const TripRecording& m : t.members) {
            out += '\t';
            out += EscapeNameForOutput(m.name);
            if (!m.failure.empty()) {
                damaged = true;
                std::fprintf(stderr, "%s (trip from %s) is damaged: %s\n", EscapeNameForOutput(m.name).c_str(),
                             ClockText(t.startMs + offsetMs).c_str(), m.failure.c_str());
            }
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return damaged ? 3 : 0;
}

}  // namespace

int RunListTripsCommand(const std::vector<std::string>& args)
{
    return RunViewerCommand(ViewerMode::ListTrips, args, &ListTrips);
}
