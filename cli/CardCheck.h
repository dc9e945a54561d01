#pragma once
// `--card DIR --check [KIND]`: reads every frame of every recording of a kind without decoding,
// and says for each whether it can be read whole.
//
// Threads: the recordings are read in parallel, each on a card library handle of its own (never
// the process-wide handle of the window and the export), by a small pool of worker threads;
// results are printed on the calling thread in list order.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct CardCheckResult {
    enum State { OK, PARTIAL, UNREADABLE };
    std::string name;
    State state = UNREADABLE;
    std::string reason;     // why it is not ok ("" when ok)
    int frontFrames = 0;    // front pictures read
    int expectedFront = 0;  // front pictures the open lists, or the header announces when more
    int passedOver = 0;     // frames too large to be read, damaged or unreadable, passed over
    std::vector<std::pair<uint64_t, uint64_t>> unreadable;  // byte ranges [first, second) that failed
    int fps = 0;
    int channels = 0;
    int listedFront = 0;    // front pictures the file holds (fewer than announced when cut short)
    double Seconds() const { return fps > 0 ? double(listedFront) / fps : 0.0; }
};

// Reads one recording of the card (the folder set with CardLib_SetCardFolder) through a handle
// of its own. Any thread.
CardCheckResult CheckRecording(const std::string& name);

// Checks the named recordings on up to `workers` threads; results in the order of `names`.
// progress (may be null) is called on the calling thread as recordings finish.
std::vector<CardCheckResult> CheckRecordings(const std::vector<std::string>& names, unsigned workers,
                                             void (*progress)(size_t done, size_t total) = nullptr);

// The command: prints one line per recording the window's list shows (name, ok / partial /
// unreadable with the reason, duration, channels) and a summary; files of the kind folders that
// the list does not show (under 512 KiB) are named on stderr as left out; progress on stderr
// when it is a terminal. Exit code 0 when every recording is ok and none was left out, 1 when
// one is not or there is no card, 2 for bad arguments.
int RunCheckCommand(const std::vector<std::string>& args);
