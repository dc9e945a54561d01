#include "cli/TripListCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "cli/CommandCard.h"
#include "cli/ViewerModes.h"
#include "media/CivilTime.h"
#include "media/RecordingName.h"
#include "media/TripScan.h"
#include "platform/CardLib.h"

namespace {

// The names of the kinds trips are made of (driving) and marked by (event, user), as the card
// library lists them.
std::vector<std::string> TripNames(HCARDLIB h, char card)
{
    std::vector<std::string> names;
    for (int kind : {CARD_KIND_REGULAR, CARD_KIND_EVENT, CARD_KIND_MANUAL}) {
        const unsigned count = CardLib_GetCount(h, card, kind);
        if (count == 0)
            continue;
        std::vector<char> text(size_t(count) * kCardNameSize, 0);
        const int n = CardLib_GetList(h, card, kind, count, text.data(), nullptr, nullptr);
        for (int i = 0; i < std::min<int>(n, int(count)); ++i) {
            const char* slot = text.data() + size_t(i) * kCardNameSize;
            names.emplace_back(slot, strnlen(slot, kCardNameSize));
        }
    }
    return names;
}

// "YYYY.MM.DD HH:MM:SS", the date column of --list.
std::string ClockText(int64_t ms)
{
    std::string text = CivilTime::FromSeconds(ms / 1000).Display();
    std::replace(text.begin(), text.end(), '/', '.');
    return text;
}

int ListTrips(const ParsedCommand& p)
{
    char card = 0;
    HCARDLIB h = OpenCommandCard(ViewerMode::ListTrips, p, &card);
    if (!h)
        return 1;
    const std::vector<std::string> names = TripNames(h, card);
    CardLib_Destroy(h);

    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const std::vector<Trip> trips = ScanTrips(names, workers);
    const std::vector<double> metres = TripDistances(trips, workers);
    std::string out;
    bool damaged = false;
    // Newest first, as --list shows the recordings.
    for (size_t k = trips.size(); k-- > 0;) {
        const Trip& t = trips[k];
        char figures[96];
        std::snprintf(figures, sizeof figures, "\t%s\t%zu\t%.2f km", FormatHms((t.LengthMs() + 500) / 1000).c_str(),
                      t.members.size(), metres[k] / 1000.0);
        out += ClockText(t.startMs) + "\t" + ClockText(t.endMs) + figures;
        for (const TripRecording& m : t.members) {
            out += '\t';
            out += EscapeNameForOutput(m.name);
            if (!m.failure.empty()) {
                damaged = true;
                std::fprintf(stderr, "%s (trip from %s) is damaged: %s\n", EscapeNameForOutput(m.name).c_str(),
                             ClockText(t.startMs).c_str(), m.failure.c_str());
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
