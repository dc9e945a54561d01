// The one rule for a usable fix, and the speed label's text, for records that the parser can
// produce from what a camera (or a damaged file) writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "media/GpsFix.h"

namespace {

// The name becomes the last part of the test's name, so it must be unique in its list and hold
// only letters, digits or underscores, as GoogleTest requires.
struct FixCase {
    const char* name;
    const char* line;
    bool valid;
};

class FixRule : public ::testing::TestWithParam<FixCase> {};

// The fix is built from raw text, so a case covers the parser and the rule together: a value such
// as nan counts in whatever form the parser hands it on.
TEST_P(FixRule, DecidesUsable)
{
    const CGPSData fix(GetParam().line, 0);
    EXPECT_EQ(IsValidFix(fix), GetParam().valid) << GetParam().line;
}

// Coordinates are degrees followed by two digits of minutes: 9000.0000 is exactly 90 degrees and
// still usable, 9130.0000 is 91 degrees 30 minutes and 18030.0000 is 180 degrees 30 minutes, both
// out of range. The nan lines matter because every ordered comparison with NaN is false, so a
// check that only rejects values above a limit would let them through.
INSTANTIATE_TEST_SUITE_P(
    Lines, FixRule,
    ::testing::Values(
        FixCase{"Seoul", "G$GPRMC,023000,A,3733.9629,N,12658.6776,E,10.0,90.0,251226", true},
        FixCase{"SouthWest", "G$GPRMC,023000,A,3352.0000,S,15112.0000,W,1.0,0.0,251226", true},
        FixCase{"StatusV", "G$GPRMC,023000,V,3733.9629,N,12658.6776,E,10.0,90.0,251226", false},
        FixCase{"NoStatus", "G$GPRMC,023000,,3733.9629,N,12658.6776,E,10.0,90.0,251226", false},
        FixCase{"NanLatitude", "G$GPRMC,023000,A,nan,N,12658.6776,E,10.0,90.0,251226", false},
        FixCase{"InfLongitude", "G$GPRMC,023000,A,3733.9629,N,inf,E,10.0,90.0,251226", false},
        FixCase{"PastTheNorthPole", "G$GPRMC,023000,A,9130.0000,N,12658.6776,E,10.0,90.0,251226", false},
        FixCase{"OnTheNorthPole", "G$GPRMC,023000,A,9000.0000,N,12658.6776,E,10.0,90.0,251226", true},
        FixCase{"PastTheDateLine", "G$GPRMC,023000,A,3733.9629,N,18030.0000,W,10.0,90.0,251226", false},
        FixCase{"HugeLatitude", "G$GPRMC,023000,A,1e300,S,12658.6776,E,10.0,90.0,251226", false},
        FixCase{"NanSpeed", "G$GPRMC,023000,A,3733.9629,N,12658.6776,E,nan,90.0,251226", false}),
    [](const ::testing::TestParamInfo<FixCase>& i) { return std::string(i.param.name); });

struct SpeedCase {
    const char* name;
    double kmh;
    const char* text;
};

class SpeedLabel : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedLabel, ShowsOnlyRepresentableSpeeds)
{
    EXPECT_EQ(SpeedLabelText(GetParam().kmh), GetParam().text);
}

// 18.52 must give 18, which tells truncation from rounding to 19. 2147483647 is the largest 32-bit
// int and a double holds it exactly, so the next case is the first whole number past it.
// Converting a double outside int's range is undefined in C++, so the range has to be tested
// before the cast; such speeds, like negative ones, leave the unit without a number.
INSTANTIATE_TEST_SUITE_P(
    Speeds, SpeedLabel,
    ::testing::Values(SpeedCase{"Truncated", 18.52, "18Km/h"}, SpeedCase{"Standing", 0.0, "0Km/h"},
                      SpeedCase{"LargestInt", 2147483647.0, "2147483647Km/h"},
                      SpeedCase{"TwoToThe31", 2147483648.0, "Km/h"}, SpeedCase{"Huge", 1e300, "Km/h"},
                      SpeedCase{"NaN", std::numeric_limits<double>::quiet_NaN(), "Km/h"},
                      SpeedCase{"Infinity", std::numeric_limits<double>::infinity(), "Km/h"},
                      SpeedCase{"MinusInfinity", -std::numeric_limits<double>::infinity(), "Km/h"},
                      SpeedCase{"Negative", -5.0, "Km/h"}),
    [](const ::testing::TestParamInfo<SpeedCase>& i) { return std::string(i.param.name); });

TEST(SpeedLabel, ParsedHugeSpeedShowsNoSpeed)
{
    // A sound sentence whose speed is a number beyond what the label can show.
    const CGPSData fix("G$GPRMC,023000,A,3733.9629,N,12658.6776,E,99999999999,90.0,251226", 0);
    // The fix itself must be usable, otherwise the bare unit below could not be put down to the
    // size of the speed.
    ASSERT_TRUE(IsValidFix(fix));
    EXPECT_EQ(SpeedLabelText(fix.GetSpeed()), "Km/h");
}

}  // namespace
