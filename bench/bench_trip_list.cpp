// Times the parts of `--list trips` in one process on a card: the card library's listing of the
// kinds trips are made of (what --list reads: the folders and each file's size), the trips made
// of it (media/TripScan.h: each driving recording's header list), and their distances from the
// GPS (every member's text lines). Prints "listing L ms, trips T ms, distances D ms, N trips of
// M recordings".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media/TripScan.h"
#include "platform/CardLib.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_trip_list CARD [--no-distance]\n");
        return 2;
    }
    const bool distances = !(argc > 2 && std::strcmp(argv[2], "--no-distance") == 0);
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    const auto t0 = Clock::now();
    CardLib_SetCardFolder(argv[1]);
    HCARDLIB h = CardLib_Create();
    char card = 0;
    CardLib_GetCard(h, &card);
    std::vector<std::string> names;
    for (int kind : {CARD_KIND_REGULAR, CARD_KIND_EVENT, CARD_KIND_MANUAL}) {
        const unsigned count = CardLib_GetCount(h, card, kind);
        std::vector<char> text(size_t(count) * kCardNameSize + 1, 0);
        const int n = CardLib_GetList(h, card, kind, count, text.data(), nullptr, nullptr);
        for (int i = 0; i < n; ++i)
            names.emplace_back(text.data() + size_t(i) * kCardNameSize, strnlen(text.data() + size_t(i) * kCardNameSize, kCardNameSize));
    }
    CardLib_Destroy(h);
    const auto t1 = Clock::now();
    // TRIP_WORKERS: how many threads read (default: up to 8, as the command uses).
    const char* w = std::getenv("TRIP_WORKERS");
    const unsigned workers = w ? unsigned(std::atoi(w)) : std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const std::vector<Trip> trips = ScanTrips(names, workers);
    const auto t2 = Clock::now();
    if (distances)
        TripDistances(trips, workers);
    const auto t3 = Clock::now();
    std::printf("listing %.1f ms, trips %.1f ms, distances %.1f ms, %zu trips of %zu recordings\n", ms(t0, t1),
                ms(t1, t2), ms(t2, t3), trips.size(), names.size());
    return 0;
}
