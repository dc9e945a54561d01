#include "cli/TripListCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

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

}  // namespace

int RunListTripsCommand(const std::vector<std::string>& args)
{
    std::string dir;
    bool haveCard = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--card") {
            if (haveCard || i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                std::fprintf(stderr, "--list trips needs one --card DIR\n");
                return 2;
            }
            haveCard = true;
            dir = args[++i];
        } else if (args[i] == "--list") {
            if (i + 1 >= args.size() || args[i + 1] != "trips") {
                std::fprintf(stderr, "usage: blackbox-viewer --card DIR --list trips\n");
                return 2;
            }
            ++i;
        } else {
            std::fprintf(stderr, "--list trips: unknown argument %s\n", EscapeNameForOutput(args[i]).c_str());
            std::fprintf(stderr, "usage: blackbox-viewer --card DIR --list trips\n");
            return 2;
        }
    }
    if (!haveCard) {
        std::fprintf(stderr, "--list trips needs --card DIR\n");
        return 2;
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "no card folder at %s\n", EscapeNameForOutput(dir).c_str());
        return 1;
    }
    CardLib_SetCardFolder(dir);
    HCARDLIB h = CardLib_Create();
    char card = 0;
    CardLib_GetCard(h, &card);
    if (card == 0) {
        std::fprintf(stderr, "%s holds no recordings folder\n", EscapeNameForOutput(dir).c_str());
        CardLib_Destroy(h);
        return 1;
    }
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
