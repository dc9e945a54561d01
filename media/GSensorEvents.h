#pragma once
// Moments of a recording worth a look: where the acceleration changes sharply between two
// consecutive G-sensor samples (a hard stop, a bump, an impact). Used for the marks on the seek
// bar. Pure computation; any thread.
#include <cstdint>
#include <vector>

struct GSensorSample {
    int64_t ms = 0;  // offset in the recording
    int x = 0, y = 0, z = 0;  // raw sensor steps (about 0.02 g each)
};

// The default threshold, in sensor steps of the change between two consecutive samples (about
// a tenth of a second apart). Measured on the demo card: road noise and ordinary braking and
// turning change by at most 11 steps between samples; an emergency stop's jolt by 30 to 140.
constexpr double kGSensorEventThreshold = 20.0;
// Changes closer than this to the previous mark belong to the same event.
constexpr int64_t kGSensorEventMergeMs = 3000;

// Times (ms, ascending) of the samples whose change from the previous sample exceeds
// `threshold` (Euclidean over the three axes), the first of each burst only: a change within
// `mergeMs` of the last mark is part of its event. Samples are taken in the order given;
// samples whose time goes backwards start a new comparison without a mark.
std::vector<int64_t> FindGSensorEvents(const std::vector<GSensorSample>& samples,
                                       double threshold = kGSensorEventThreshold,
                                       int64_t mergeMs = kGSensorEventMergeMs);
