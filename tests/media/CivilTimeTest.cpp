// The calendar arithmetic that recording names, the demo card's clocks and GPS sentence times
// share: one table of dates and lengths.
#include <gtest/gtest.h>

#include "media/CivilTime.h"

namespace {

struct StampCase {
    const char* stamp;
    int64_t plus;          // seconds added
    const char* expected;  // stamp after adding; nullptr when the stamp must be refused
    int64_t seconds;       // ToSeconds of the stamp itself (when it parses)
};

const StampCase kStamps[] = {
    {"19700101_000000", 0, "19700101_000000", 0},
    {"20261231_233000", 31 * 60, "20270101_000100", 1798759800},   // into the next year
    {"20261231_233000", -9 * 3600, "20261231_143000", 1798759800}, // local to UTC
    {"20240301_080000", -9 * 3600, "20240229_230000", 1709280000}, // back into a leap day
    {"21000301_000000", -86400, "21000228_000000", 4107542400},    // 2100 is no leap year
    {"20000301_000000", -86400, "20000229_000000", 951868800},     // 2000 is one
    {"19691231_235959", 1, "19700101_000000", -1},                 // before the epoch
    {"", 0, nullptr, 0},
    {"20140301120000", 0, nullptr, 0},
    {"2014030_1120000", 0, nullptr, 0},
    {"20141301_120000", 0, nullptr, 0},
    {"20140230_120000", 0, nullptr, 0},
    {"20230229_120000", 0, nullptr, 0},
    {"20140301_240000", 0, nullptr, 0},
    {"20140301_126000", 0, nullptr, 0},
    {"20140301_12000x", 0, nullptr, 0},
    {"+0140301_120000", 0, nullptr, 0},
};

TEST(CivilTime, StampsParseAddAndCount)
{
    for (const StampCase& c : kStamps) {
        CivilTime t;
        const bool parsed = CivilTime::FromStamp(c.stamp, &t);
        EXPECT_EQ(parsed, c.expected != nullptr) << c.stamp;
        if (!parsed || !c.expected)
            continue;
        EXPECT_EQ(t.ToSeconds(), c.seconds) << c.stamp;
        EXPECT_EQ(t.Stamp(), c.stamp);
        EXPECT_EQ(t.Plus(c.plus).Stamp(), c.expected) << c.stamp << " + " << c.plus;
        EXPECT_EQ(CivilTime::FromSeconds(c.seconds).Stamp(), c.stamp);
    }
    CivilTime t;
    ASSERT_TRUE(CivilTime::FromStamp("20261231_233000", &t));
    EXPECT_EQ(t.Display(), "2026/12/31 23:30:00");
}

TEST(CivilTime, DayCountsRoundTripOverFourCenturies)
{
    // Every day from 1900 to 2300 (leap rules of 1900, 2000, 2100 included) maps to its count
    // and back, and consecutive dates have consecutive counts.
    int64_t expected = DaysFromCivil(1900, 1, 1);
    for (int y = 1900; y < 2300; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= DaysInMonth(y, m); ++d, ++expected) {
                ASSERT_EQ(DaysFromCivil(y, m, d), expected) << y << "-" << m << "-" << d;
                int yy = 0, mm = 0, dd = 0;
                CivilFromDays(expected, &yy, &mm, &dd);
                ASSERT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + m * 100 + d) << expected;
            }
        }
    }
    EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017);
}

TEST(CivilTime, LengthsAsHoursMinutesSeconds)
{
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"},      {59, "00:00:59"},       {60, "00:01:00"},   {3599, "00:59:59"},
                 {3600, "01:00:00"},   {86399, "23:59:59"},    {90061, "25:01:01"}, {360000, "100:00:00"},
                 {-1, "00:00:00"},     {-3600, "00:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatHms(c.seconds), c.text) << c.seconds;
}

}  // namespace
