// Marks where the acceleration changes sharply: threshold, bursts merged into one mark, and
// samples whose clock goes backwards.
#include <gtest/gtest.h>

#include "media/GSensorEvents.h"

namespace {

// Samples lie 100 ms apart and toMs is left out: Flat(0, 5000) ends at 4900, so a part that starts
// at 5000 can follow without repeating a time.
std::vector<GSensorSample> Flat(int64_t fromMs, int64_t toMs, int x = 0, int y = 0, int z = 0)
{
    std::vector<GSensorSample> s;
    for (int64_t t = fromMs; t < toMs; t += 100)
        s.push_back({t, x, y, z});
    return s;
}

// Parts are appended as given, without sorting, so callers list them in time order; a misplaced
// part would read as a clock going back.
std::vector<GSensorSample> Join(std::vector<std::vector<GSensorSample>> parts)
{
    std::vector<GSensorSample> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace

TEST(GSensorEvents, Cases)
{
    struct Case {
        const char* what;
        std::vector<GSensorSample> samples;
        std::vector<int64_t> marks;
    };
    // The first cases pin the default threshold: a step of 20 gives no mark, 21 does. Steps of 12
    // on three axes give one though none passes 20 alone; their vector length is about 20.8. Each
    // jolt also changes sharply on its way back to rest, as from 60 to 0 at 2100, and that must
    // join the mark at 2000.
    const Case cases[] = {
        {"no samples", {}, {}},
        {"one sample", {{0, 100, 100, 100}}, {}},
        {"all the same", Flat(0, 10000, 40, -20, 5), {}},
        {"change of exactly the threshold is not an event", {{0, 0, 0, 0}, {100, 20, 0, 0}}, {}},
        {"change just past it on one axis", {{0, 0, 0, 0}, {100, 0, 0, 21}}, {100}},
        {"threshold over the three axes together", {{0, 0, 0, 0}, {100, 12, 12, 12}}, {100}},
        {"a falling change counts as well", {{0, 90, 0, 0}, {100, 0, 0, 0}}, {100}},
        {"a jolt and its ringing are one mark, at its start",
         Join({Flat(0, 5000), {{5000, 80, -40, 10}, {5100, -60, 30, 0}, {5200, 50, 0, 0}}, Flat(5300, 9000)}),
         {5000}},
        {"two events further apart than the merge time",
         Join({Flat(0, 2000), {{2000, 60, 0, 0}}, Flat(2100, 8000), {{8000, 0, 60, 0}}, Flat(8100, 9000)}),
         {2000, 8000}},
        {"a clock that went back measures no change across the jump",
         {{5000, 0, 0, 0}, {1000, 120, 0, 0}, {1100, 120, 0, 0}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindGSensorEvents(c.samples), c.marks) << c.what;
}

TEST(GSensorEvents, ThresholdAndMergeTimeAreParameters)
{
    // The x axis changes by 10 at 100, 200 and 3000. A merge time of 1000 joins 200 to 100 but
    // leaves 3000 apart; 5000 joins all three. A threshold of 10.0 equals the change, so nothing
    // is marked.
    const std::vector<GSensorSample> s = {{0, 0, 0, 0}, {100, 10, 0, 0}, {200, 0, 0, 0}, {3000, 10, 0, 0}};
    EXPECT_EQ(FindGSensorEvents(s, 5.0, 1000), (std::vector<int64_t>{100, 3000}));
    EXPECT_EQ(FindGSensorEvents(s, 5.0, 5000), (std::vector<int64_t>{100}));
    EXPECT_TRUE(FindGSensorEvents(s, 10.0, 1000).empty());
}
