/*
 * Compares each sample with the one before it and marks the time of a large change.
 */
#include "media/GSensorEvents.h"

#include <cmath>

std::vector<int64_t> FindGSensorEvents(const std::vector<GSensorSample>& samples, double threshold, int64_t mergeMs)
{
    std::vector<int64_t> marks;
    for (size_t i = 1; i < samples.size(); ++i) {
        const GSensorSample& a = samples[i - 1];
        const GSensorSample& b = samples[i];
        if (b.ms < a.ms)
            continue;  // a clock that went back: no change is measured across it
        const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= threshold)
            continue;
        // The window runs from the last mark, not the last change: with a mark at 1000 and mergeMs
        // 3000, 3999 is merged and 4000 is a new mark.
        if (!marks.empty() && b.ms >= marks.back() && b.ms - marks.back() < mergeMs)
            continue;
        marks.push_back(b.ms);
    }
    return marks;
}
