/*
 * Feeds raw telemetry lines through HandleTextLine into a CTextData and checks which become
 * G-sensor samples or GPS records; other tests parse GPS sentences directly with CGPSData. An 'M'
 * line carries three raw bytes and is kept or dropped by its time, while a line with GPRMC from
 * its third byte on is appended whatever its time. Parsed hours are nine ahead of the sentence.
 * Checks that turn the absolute time back into calendar fields depend on the process time zone, so
 * they run on a fixture that pins it. One test appends on a second thread while the first one
 * reads.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "media/CGPSData.h"
#include "media/CGSensorData.h"
#include "media/CTextData.h"
#include "media/TextLineHandler.h"

namespace {

void Handle(CTextData& d, const std::string& line, int timeMs)
{
    // The length travels separately, so a sample byte of 0x00 inside the line does not shorten it.
    HandleTextLine(d, line.data(), int(line.size()), timeMs);
}

// The initializer list gives a string of exactly four bytes even when a sample is 0x00; building
// it from a C string would stop at that byte.
std::string MLine(unsigned char x, unsigned char y, unsigned char z)
{
    return std::string{'M', char(x), char(y), char(z)};
}

const char* kSeoulLine = "G$GPRMC,023000,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*71";

// Runs with a fixed local zone, restoring the previous one.
class FixedZone : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        // The value is copied before setenv runs, because the pointer from getenv may no longer be
        // valid once the environment changes.
        if (tz)
            m_oldTz = tz;
        setenv("TZ", "Asia/Seoul", 1);
        // localtime_r is not required to reread TZ by itself, so the change is applied here.
        tzset();
    }
    void TearDown() override
    {
        // An unset TZ and an empty one mean different things, so the flag decides between
        // restoring the text and removing the variable.
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool m_hadTz = false;
    std::string m_oldTz;
};

std::tm Local(int64_t t)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm out{};
    localtime_r(&tt, &out);
    return out;
}

}  // namespace

TEST(GSensor, RawBytesBecome128MinusB)
{
    // Each axis is 128 minus the unsigned byte: 0x00 gives 128, 0x7F gives 1 and 0xFF gives -127.
    // The top value 128 does not fit a signed 8-bit type, so the fields must be wider than the raw
    // byte.
    const struct {
        unsigned char x, y, z;
        int ex, ey, ez;
    } cases[] = {{0x80, 0x80, 0x80, 0, 0, 0}, {0x00, 0xFF, 0x7F, 128, -127, 1}, {0x01, 0x81, 0xFE, 127, -1, -126}};
    for (const auto& c : cases) {
        CTextData d;
        Handle(d, MLine(c.x, c.y, c.z), 5000);
        const auto s = d.GSensorCopy();
        ASSERT_EQ(1u, s.size());
        EXPECT_EQ(c.ex, s[0].m_nX);
        EXPECT_EQ(c.ey, s[0].m_nY);
        EXPECT_EQ(c.ez, s[0].m_nZ);
        EXPECT_EQ(0, s[0].m_nReserved);
    }
    const CGSensorData zero;
    EXPECT_EQ(0, zero.m_nX + zero.m_nY + zero.m_nZ + zero.m_nReserved);
}

TEST(GSensor, AtMostOneSamplePerWholeSecond)
{
    // A sample is kept when its whole seconds exceed the number of samples already stored. After
    // 1000 ms one sample is stored, so a jump to 5000 lets four more in (5 > 1, 2, 3, 4) and the
    // line at 5040 is refused (5 > 5 fails). After a jump back, three stored samples block 1000,
    // 2500 and 3999 until 4000 gives 4 > 3.
    const struct {
        const char* what;
        std::vector<int> times;
        std::vector<bool> accepted;
    } cases[] = {
        {"below one second", {0, 999}, {false, false}},
        {"1000, 1500, 2000", {1000, 1500, 2000}, {true, false, true}},
        {"steady play", {1000, 1100, 1900, 2000, 2999, 3000}, {true, false, false, true, false, true}},
        {"jump forward catches up", {1000, 5000, 5010, 5020, 5030, 5040, 5050}, {true, true, true, true, true, false, false}},
        {"jump backward drops", {1000, 2000, 3000, 1000, 2500, 3999, 4000}, {true, true, true, false, false, false, true}},
        {"negative time", {-1500, -1}, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTextData d;
        for (size_t i = 0; i < c.times.size(); ++i) {
            const size_t before = d.GSensorCount();
            // The index goes into the Z byte, so the lines differ in content while acceptance
            // follows the time alone.
            Handle(d, MLine(0x80, 0x80, uint8_t(i)), c.times[i]);
            EXPECT_EQ(c.accepted[i], d.GSensorCount() == before + 1) << "line at " << c.times[i] << " ms";
        }
    }
}

TEST(GSensor, ShortOrOtherLinesAreIgnored)
{
    // At 9000 ms an empty array would take up to nine samples, so a refusal here comes from the
    // line's content or length and not from the time rule.
    CTextData d;
    Handle(d, "M", 9000);
    Handle(d, std::string{'M', 1, 2}, 9000);
    Handle(d, "X123", 9000);
    Handle(d, "", 9000);
    // A null pointer with a positive length, and a valid pointer with a negative one, must both be
    // turned away before a byte is read.
    HandleTextLine(d, nullptr, 4, 9000);
    HandleTextLine(d, "M123", -4, 9000);
    Handle(d, "GXGPRMD,1,2,3", 9000);
    Handle(d, "G", 9000);
    // One character short of the seven-character tag, so no record is made; the complete tag alone
    // is enough for one.
    Handle(d, "G$GPRM", 9000);
    EXPECT_EQ(0u, d.GSensorCount());
    EXPECT_EQ(0u, d.GPSCount());
    // Anything after byte 3 of an 'M' line is ignored.
    Handle(d, MLine(0x70, 0x80, 0x90) + "tail", 9000);
    ASSERT_EQ(1u, d.GSensorCount());
    // 0x70 is 112, and 128 - 112 = 16.
    EXPECT_EQ(16, d.GSensorCopy()[0].m_nX);
}

TEST(GPS, FullSentence)
{
    CGPSData g;
    EXPECT_TRUE(g.Parse(kSeoulLine, 0));
    EXPECT_EQ(1, g.m_bValid);
    EXPECT_EQ(11, g.m_nHour);
    EXPECT_EQ(30, g.m_nMinute);
    EXPECT_EQ(0, g.m_nSecond);
    EXPECT_DOUBLE_EQ(3733.9629, g.m_dLatitude);
    EXPECT_DOUBLE_EQ(12658.6776, g.m_dLongitude);
    // The raw fields hold degrees and minutes run together: 3733.9629 is 37 degrees and 33.9629
    // minutes, and 33.9629 / 60 = 0.566048.
    EXPECT_NEAR(37.566048, g.GetLatitudeDegrees(), 1e-6);
    EXPECT_NEAR(126.977960, g.GetLongitudeDegrees(), 1e-6);
    // Knots become km/h by the factor 1.852, and the product passes through float before it is
    // stored as double. Exact comparisons must repeat that rounding, since plain 18.52 differs.
    EXPECT_EQ(double(float(10.0 * 1.852)), g.m_dSpeed);
    EXPECT_EQ(g.m_dSpeed, g.GetSpeed());
    EXPECT_NE(18.52, g.m_dSpeed) << "single-precision rounded";
    EXPECT_EQ(90.0, g.m_dCourse);
    EXPECT_EQ(25, g.m_nDay);
    EXPECT_EQ(12, g.m_nMonth);
    EXPECT_EQ(26, g.m_nYear);
    EXPECT_NE(0, g.m_tTime);
    EXPECT_EQ(0, g.m_nReserved);
}

TEST(GPS, FieldTable)
{
    // A line is complete once its ninth field, the date, is reached, even if the fields are empty.
    // A missing hemisphere letter counts as negative, like S and W. Numbers are read as far as
    // they go: "1x" gives hour 1 + 9 = 10, "abc" gives 0, and "0102" gives day 1, month 2, year 0.
    // The nine hours are added once a time field exists, even an empty one, so the bare tag leaves
    // hour 0.
    const struct {
        const char* line;
        bool complete;
        int valid, hour, minute, second, day, month, year;
        double lat, lon, speedKnots, course;
    } cases[] = {
        {"G$GPRMC,023000,A,3733.9629,S,12658.6776,W,0,0,010126", true, 1, 11, 30, 0, 1, 1, 26, -3733.9629, -12658.6776, 0, 0},
        {"G$GPRMC,023000,A,3733.9629,,12658.6776,,0,0,010126", true, 1, 11, 30, 0, 1, 1, 26, -3733.9629, -12658.6776, 0, 0},
        {"G$GPRMC,101112.50,V,0100.5,N,00200.25,E,1.5,359.9,311299", true, 0, 19, 11, 12, 31, 12, 99, 100.5, 200.25, 1.5, 359.9},
        {"G$GPRMC,023000,A,3733.9629,N", false, 1, 11, 30, 0, 0, 0, 0, 3733.9629, 0, 0, 0},
        {"G$GPRMC,,,,,,,,,", true, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"G$GPRMC,12,A", false, 1, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"G$GPRMC,1x3456,A,  12.5,N,-7,E, 2,abc,0102", true, 1, 10, 34, 56, 1, 2, 0, 12.5, -7, 2, 0},
        {"G$GPRMC", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CGPSData g;
        EXPECT_EQ(c.complete, g.Parse(c.line, 0));
        EXPECT_EQ(c.valid, g.m_bValid);
        EXPECT_EQ(c.hour, g.m_nHour);
        EXPECT_EQ(c.minute, g.m_nMinute);
        EXPECT_EQ(c.second, g.m_nSecond);
        EXPECT_EQ(c.day, g.m_nDay);
        EXPECT_EQ(c.month, g.m_nMonth);
        EXPECT_EQ(c.year, g.m_nYear);
        EXPECT_DOUBLE_EQ(c.lat, g.m_dLatitude);
        EXPECT_DOUBLE_EQ(c.lon, g.m_dLongitude);
        EXPECT_EQ(double(float(c.speedKnots * 1.852)), g.m_dSpeed);
        EXPECT_EQ(double(float(c.course)), g.m_dCourse);
        // A line cut before its date has no usable day, so the absolute time stays 0 and callers
        // can tell it from a dated one.
        if (!c.complete) {
            EXPECT_EQ(0, g.m_tTime);
        }
        // Splitting degrees from minutes must keep the sign, so a southern or western position
        // stays negative after conversion.
        EXPECT_EQ(c.lat < 0, g.GetLatitudeDegrees() < 0);
        EXPECT_EQ(c.lon < 0, g.GetLongitudeDegrees() < 0);
    }
}

TEST(GPS, LongLinesAreCutSafely)
{
    // The date field lies beyond the first 1023 characters: not seen.
    std::string line = std::string("G$GPRMC,023000,A,3733.9629,N,12658.6776,E,10.0,") + std::string(2000, '9') + ",251226";
    CGPSData g(line.c_str(), 0);
    EXPECT_EQ(0, g.m_nDay);
    EXPECT_EQ(0, g.m_tTime);
    EXPECT_EQ(1, g.m_bValid);
    // Many commas and no terminator within the packet.
    std::string commas(4000, ',');
    // Overwriting seven commas leaves 3993, so the ninth field lies well inside the part that is
    // parsed.
    commas.replace(0, 7, "G$GPRMC");
    CTextData d;
    Handle(d, commas, 1000);
    CGPSData last;
    ASSERT_TRUE(d.LastGPS(&last));
    EXPECT_EQ(9, last.m_nHour);
    EXPECT_NE(0, last.m_tTime) << "all fields present, empty";
    // A packet longer than a telemetry line may be is none, as the telemetry scan skips it.
    std::string huge(kMaxTelemetryLineBytes + 1, ',');
    huge.replace(0, 7, "G$GPRMC");
    Handle(d, huge, 2000);
    // Still the one record from the line before; the oversized packet is dropped whole and not cut
    // to fit.
    EXPECT_EQ(1u, d.GPSCount());
}

TEST(GPS, DecimalPointWhateverTheLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because the string returned by setlocale may be overwritten by the next call.
    const std::string saved = old ? old : "C";
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = true;
            break;
        }
    }
    CGPSData g(kSeoulLine, 0);
    // The locale belongs to the whole process, so it is put back right after parsing, before the
    // checks and before GTEST_SKIP can leave the test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_DOUBLE_EQ(3733.9629, g.m_dLatitude);
    EXPECT_DOUBLE_EQ(12658.6776, g.m_dLongitude);
    if (!comma)
        GTEST_SKIP() << "no decimal-comma locale installed; parsed in the C locale only";
}

TEST_F(FixedZone, HourPastMidnightRollsIntoNextDay)
{
    CGPSData g("G$GPRMC,233000,A,3733.9629,N,12658.6776,E,0,0,311226", 0);
    // The parsed hour is not wrapped: 23 + 9 = 32, with the day still 31. The carry into the next
    // day, month and year shows only in m_tTime.
    EXPECT_EQ(32, g.m_nHour);
    const std::tm t = Local(g.m_tTime);
    EXPECT_EQ(2027, t.tm_year + 1900);
    EXPECT_EQ(0, t.tm_mon);
    EXPECT_EQ(1, t.tm_mday);
    EXPECT_EQ(8, t.tm_hour);
    EXPECT_EQ(30, t.tm_min);
    // 08:30 in Seoul is 23:30 UTC of the day before.
    std::tm utc{};
    // tm_year counts from 1900 and tm_mon from 0, so these stand for December 2026.
    utc.tm_year = 126;
    utc.tm_mon = 11;
    utc.tm_mday = 31;
    utc.tm_hour = 23;
    utc.tm_min = 30;
    EXPECT_EQ(int64_t(timegm(&utc)), g.m_tTime);
}

TEST_F(FixedZone, TwoDigitYears)
{
    // The century turns between 69 and 70: 00 to 69 belong to the 2000s and 70 to 99 to the 1900s.
    // The sentence hour 03 becomes 12 local, far from midnight, so the date cannot shift.
    const struct {
        const char* date;
        int year;
    } cases[] = {{"150699", 1999}, {"150600", 2000}, {"150669", 2069}, {"150670", 1970}, {"150626", 2026}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        const std::string line = std::string("G$GPRMC,030000,A,0,N,0,E,0,0,") + c.date;
        CGPSData g(line.c_str(), 0);
        const std::tm t = Local(g.m_tTime);
        EXPECT_EQ(c.year, t.tm_year + 1900);
        EXPECT_EQ(5, t.tm_mon);
        EXPECT_EQ(15, t.tm_mday);
        EXPECT_EQ(12, t.tm_hour);
    }
}

TEST(TextData, GpsLinesAreAlwaysAppended)
{
    // Four lines share time 0 and are all stored, so the once-a-second rule for samples does not
    // apply to GPS. An invalid fix, a cut sentence and a bare tag each add a record, and readers
    // must check m_bValid.
    CTextData d;
    Handle(d, kSeoulLine, 0);
    Handle(d, "G$GPRMC,023000,V,3733.9629,N,12658.6776,E,10.0,90.0,251226", 0);
    Handle(d, "G$GPRMC,023000,A,3733.9629,N", 0);
    Handle(d, "GxGPRMC", 0);
    EXPECT_EQ(4u, d.GPSCount());
    CGPSData last;
    ASSERT_TRUE(d.LastGPS(&last));
    EXPECT_EQ(0, last.m_bValid);
    EXPECT_EQ(0, last.m_nHour) << "a line cut after its tag is still a record";
    EXPECT_EQ(0u, d.GSensorCount());
}

TEST(TextData, PacketWithoutTerminator)
{
    // The line ends where the packet ends, even when no NUL follows in memory.
    std::string buf = std::string(kSeoulLine) + "9999";
    CTextData d;
    // Thirteen characters follow the last comma before the date, so dropping 11 leaves "25". The
    // next bytes in memory are "1226"; reading past the given length would give month 12 instead
    // of 0.
    HandleTextLine(d, buf.data(), int(std::string(kSeoulLine).size()) - 11, 0);  // cut inside the date
    CGPSData g;
    ASSERT_TRUE(d.LastGPS(&g));
    EXPECT_EQ(25, g.m_nDay);
    EXPECT_EQ(0, g.m_nMonth);
}

TEST(TextData, ClearEmptiesBothArrays)
{
    CTextData d;
    Handle(d, kSeoulLine, 3000);
    Handle(d, MLine(1, 2, 3), 3000);
    // The same time is accepted twice because 3 exceeds both 0 and 1 stored samples.
    Handle(d, MLine(1, 2, 3), 3000);
    EXPECT_EQ(1u, d.GPSCount());
    EXPECT_EQ(2u, d.GSensorCount());
    d.Clear();
    EXPECT_EQ(0u, d.GPSCount());
    EXPECT_EQ(0u, d.GSensorCount());
    // On an empty array the answer is false even with a null target.
    EXPECT_FALSE(d.LastGPS(nullptr));
    EXPECT_TRUE(d.GSensorCopy().empty());
    EXPECT_EQ(0u, d.m_arrGPS.capacity()) << "storage released";
    EXPECT_EQ(0u, d.m_arrGSensor.capacity());
    // One second is enough again only because the count went back to 0; with the two old samples
    // kept, this line would be dropped.
    Handle(d, MLine(1, 2, 3), 1000);
    EXPECT_EQ(1u, d.GSensorCount()) << "counting starts again after emptying";
}

TEST(TextData, PlaybackAppendsWhileUiReads)
{
    CTextData d;
    std::thread player([&] {
        for (int i = 0; i < 20000; ++i) {
            Handle(d, MLine(0x80, 0x80, 0x80), i);
            if (i % 10 == 0)
                Handle(d, kSeoulLine, i);
        }
    });
    size_t seen = 0;
    for (int i = 0; i < 2000; ++i) {
        const auto s = d.GSensorCopy();
        // Nothing clears the data during the run, so a copy smaller than an earlier one would mean
        // a torn read.
        EXPECT_GE(s.size(), seen);
        seen = s.size();
        CGPSData g;
        if (d.LastGPS(&g)) {
            EXPECT_EQ(11, g.m_nHour);
        }
    }
    player.join();
    // The last line comes at 19999 ms, so whole seconds reach 19 and the first sample waits for
    // 1000 ms. GPS lines come at each tenth step: 20000 / 10 = 2000.
    EXPECT_EQ(19u, d.GSensorCount());
    EXPECT_EQ(2000u, d.GPSCount());
}
