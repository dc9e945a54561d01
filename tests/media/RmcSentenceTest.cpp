// RMC sentences as GNSS receivers write them (and as damage leaves them), each through every
// step a GPS line takes: the line-kind test, the window's text handler, the one rule for a
// usable fix, and the sentence reader the export uses for the damage, the position and the
// sentence's own time. The checksums here were worked out by hand, not by the code under test.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "media/CTextData.h"
#include "media/GpsFix.h"
#include "media/RmcSentence.h"
#include "media/TextLineHandler.h"

namespace {

struct SentenceCase {
    const char* what;
    std::string line;   // the telemetry line as the camera stores it ('G' + the sentence)
    bool gpsLine;       // IsGpsTextLine: a GPS record is made of it
    bool fix;           // IsValidFix of that record: the window and the export take it
    double lat, lon;    // when fix: decimal degrees
    const char* fault;  // "" a sound sentence; else what the damage report says (a part of it)
    const char* time;   // the sentence's own time as the export writes it ("" none)
};

const SentenceCase kCases[] = {
    // Every talker, one position (Seoul).
    {"GPS", "G$GPRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*5F", true, true, 37.566048333,
     126.97796, "", "2026-12-25T02:30:00Z"},
    {"multi-constellation", "G$GNRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*41", true, true,
     37.566048333, 126.97796, "", "2026-12-25T02:30:00Z"},
    {"GLONASS", "G$GLRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*43", true, true, 37.566048333,
     126.97796, "", "2026-12-25T02:30:00Z"},
    {"Galileo", "G$GARMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*4E", true, true, 37.566048333,
     126.97796, "", "2026-12-25T02:30:00Z"},
    {"BeiDou GB", "G$GBRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*4D", true, true, 37.566048333,
     126.97796, "", "2026-12-25T02:30:00Z"},
    {"BeiDou BD", "G$BDRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*4E", true, true, 37.566048333,
     126.97796, "", "2026-12-25T02:30:00Z"},
    {"QZSS", "G$GQRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*5E", true, true, 37.566048333,
     126.97796, "", "2026-12-25T02:30:00Z"},
    {"lower-case checksum digits", "G$GARMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*4e", true,
     true, 37.566048333, 126.97796, "", "2026-12-25T02:30:00Z"},
    {"line end after the checksum", "G$GQRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*5e\r\n", true,
     true, 37.566048333, 126.97796, "", "2026-12-25T02:30:00Z"},
    {"no checksum at all", "G$GPRMC,023000,A,3733.9629,N,12658.6776,E,10.0,90.0,251226", true, true, 37.566048333,
     126.97796, "", "2026-12-25T02:30:00Z"},
    // Not an RMC sentence of a talker.
    {"another sentence", "G$GPGGA,023000.00,3733.9629,N,12658.6776,E,1,08,0.9,545.4,M,46.9,M,,*47", false, false, 0,
     0, "", ""},
    {"lower-case talker", "G$gpRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*5F", false, false, 0, 0,
     "", ""},
    {"digit talker", "G$G1RMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*5F", false, false, 0, 0, "",
     ""},
    // Checksums that do not match, or are no checksum.
    {"one digit changed", "G$GPRMC,023000.00,A,3733.9629,N,12658.6777,E,10.0,90.0,251226,,,A*5F", true, false, 0, 0,
     "its checksum is 5F but its text gives 5E", ""},
    {"the other talker's checksum", "G$GNRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*5F", true,
     false, 0, 0, "its checksum is 5F but its text gives 41", ""},
    {"one checksum digit", "G$GPRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*5", true, false, 0, 0,
     "its checksum \"5\" is not two hexadecimal digits", ""},
    {"not hexadecimal", "G$GPRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*G1", true, false, 0, 0,
     "is not two hexadecimal digits", ""},
    {"text after the checksum", "G$GPRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*5F,1", true, false,
     0, 0, "text follows its checksum", ""},
    // Cut and garbled lines a receiver really wrote.
    {"garbled, wrong checksum", "G$GPRMC,000344.03,A,4808.9992,N,4,02.3*05", true, false, 0, 0,
     "its checksum is 05 but its text gives 60", ""},
    {"garbled, checksum right", "G$GPRMC,000344.03,A,4808.9992,N,4,02.3*60", true, false, 0, 0,
     "it ends before its date (cut short after 7 fields)", ""},
    {"cut, spaces after", "G$GPRMC,000346.03,A,4808" + std::string(40, ' '), true, false, 0, 0,
     "it ends before its date (cut short after 4 fields)", ""},
    {"cut after the longitude", "G$GPRMC,120000,A,3733.9629,N,12658.6776,E*3A", true, false, 0, 0,
     "it ends before its date", ""},
    {"the same cut without a checksum", "G$GPRMC,120000,A,3733.9629,N,12658.6776,E", true, false, 0, 0,
     "it ends before its date", ""},
    {"only the tag", "G$GPRMC", true, false, 0, 0, "it ends before its date", ""},
    {"a whole sentence", "G$GPRMC,000345.03,A,4808.9992,N,01134.8012,E,0.02,,311216,,,A*46", true, true, 48.149986667,
     11.58002, "", "2016-12-31T00:03:45.030Z"},
    // Hemispheres.
    {"south and west", "G$GPRMC,120000,A,3352.0000,S,15112.0000,W,1.0,0.0,251226,,,A*7C", true, true, -33.866666667,
     -151.2, "", "2026-12-25T12:00:00Z"},
    {"no latitude hemisphere", "G$GPRMC,120000,A,3733.9629,,12658.6776,E,10.0,90.0,251226,,,A*3D", true, false, 0, 0,
     "its latitude's hemisphere \"\" is neither N nor S", ""},
    {"latitude hemisphere X", "G$GPRMC,120000,A,3733.9629,X,12658.6776,E,10.0,90.0,251226,,,A*65", true, false, 0, 0,
     "its latitude's hemisphere \"X\" is neither N nor S", ""},
    {"valid without a position", "G$GPRMC,120000,A,,,,,10.0,90.0,251226,,,A*40", true, false, 0, 0,
     "its status says valid but it has no latitude", ""},
    // Degrees and minutes: 2+2 digits of latitude, 3+2 of longitude, minutes below 60.
    {"latitude 1+2 digits", "G$GPRMC,120000,A,373.9629,N,12658.6776,E,10.0,90.0,251226,,,A*40", true, false, 0, 0,
     "its latitude \"373.9629\" is not of the form ddmm.mmmm", ""},
    {"longitude 2+2 digits", "G$GPRMC,120000,A,3733.9629,N,2658.6776,E,10.0,90.0,251226,,,A*42", true, false, 0, 0,
     "its longitude \"2658.6776\" is not of the form dddmm.mmmm", ""},
    {"60 minutes", "G$GPRMC,120000,A,3760.0000,N,12658.6776,E,10.0,90.0,251226,,,A*71", true, false, 0, 0,
     "its latitude \"3760.0000\" has 60 minutes", ""},
    // The numbers are numbers.
    {"speed nan", "G$GPRMC,120000,A,3733.9629,N,12658.6776,E,nan,90.0,251226,,,A*0D", true, false, 0, 0,
     "its speed \"nan\" is not a number", ""},
    {"negative course", "G$GPRMC,120000,A,3733.9629,N,12658.6776,E,10.0,-5,251226,,,A*7C", true, false, 0, 0,
     "its course \"-5\" is not a number", ""},
    {"short date", "G$GPRMC,120000,A,3733.9629,N,12658.6776,E,10.0,90.0,2512,,,A*77", true, false, 0, 0,
     "its date \"2512\" is not of the form ddmmyy", ""},
    {"letter in the time", "G$GPRMC,12000x,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*3B", true, false, 0, 0,
     "its time \"12000x\" is not of the form hhmmss", ""},
    {"a comma for the dollar", "G,GPRMC,023000.00,A,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*5F", true, false, 0,
     0, "its time \"GPRMC\" is not of the form hhmmss", ""},
    {"status X", "G$GPRMC,120000,X,3733.9629,N,12658.6776,E,10.0,90.0,251226,,,A*6A", true, false, 0, 0,
     "its status \"X\" is neither A nor V", ""},
    // No fix yet: sound, and no position.
    {"no fix, date known", "G$GPRMC,120000,V,,,,,,,251226,,,N*50", true, false, 0, 0, "", "2026-12-25T12:00:00Z"},
    {"no fix, nothing known", "G$GNRMC,,V,,,,,,,,,,N*4D", true, false, 0, 0, "", ""},
    // The date line: 180 E and 180 W are the same meridian; past it there is nothing.
    {"180 E", "G$GPRMC,120000,A,0000.0000,N,18000.0000,E,1.0,0.0,251226,,,A*7B", true, true, 0, 180, "",
     "2026-12-25T12:00:00Z"},
    {"180 W", "G$GPRMC,120000,A,0000.0000,N,18000.0000,W,1.0,0.0,251226,,,A*69", true, true, 0, -180, "",
     "2026-12-25T12:00:00Z"},
    {"past 180 E", "G$GPRMC,120000,A,0000.0000,N,18000.0001,E,1.0,0.0,251226,,,A*7A", true, false, 0, 0, "",
     "2026-12-25T12:00:00Z"},
    // A leap second keeps its point and its time.
    {"leap second", "G$GNRMC,235960.00,A,4808.9992,N,01134.8012,E,0.02,,311216,,,A,V*28", true, true, 48.149986667,
     11.58002, "", "2016-12-31T23:59:60Z"},
};

class RmcSentences : public ::testing::TestWithParam<SentenceCase> {};

TEST_P(RmcSentences, OneVerdictForTheWindowAndTheExport)
{
    const SentenceCase& c = GetParam();
    const std::string& line = c.line;
    ASSERT_EQ(IsGpsTextLine(line.data(), line.size()), c.gpsLine) << line;

    // The window: the text handler makes the record; the rule decides whether it is shown.
    CTextData data;
    HandleTextLine(data, line.data(), static_cast<int>(line.size()), 1000);
    CGPSData record;
    ASSERT_EQ(data.LastGPS(&record), c.gpsLine) << line;
    if (!c.gpsLine)
        return;
    EXPECT_EQ(IsValidFix(record), c.fix) << line;
    if (c.fix) {
        EXPECT_NEAR(record.GetLatitudeDegrees(), c.lat, 1e-8) << line;
        EXPECT_NEAR(record.GetLongitudeDegrees(), c.lon, 1e-8) << line;
    }

    // The export: the same verdict, with the damage named and the sentence's own time.
    const RmcSentence s = ReadRmcSentence(line.data(), line.size());
    std::string why;
    EXPECT_EQ(IsSoundRmcSentence(line.data(), line.size(), &why), *c.fault == '\0') << line;
    EXPECT_EQ(why, s.fault) << line;
    if (*c.fault)
        EXPECT_NE(s.fault.find(c.fault), std::string::npos) << line << "\n" << s.fault;
    else
        EXPECT_EQ(s.fault, "") << line;
    EXPECT_EQ(s.hasTime && s.fault.empty() ? FormatSentenceTime(s) : std::string(), c.time) << line;
}

INSTANTIATE_TEST_SUITE_P(Receivers, RmcSentences, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SentenceCase>& i) {
                             std::string name;
                             for (const char* p = i.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(RmcSentences, ALeapSecondKeepsItsSecondInTheRecord)
{
    // The window's record keeps 23:59:60 as the sentence says (UTC + 9 for the hour field).
    const CGPSData leap("G$GNRMC,235960.00,A,4808.9992,N,01134.8012,E,0.02,,311216,,,A,V*28", 0);
    EXPECT_EQ(leap.m_nHour, 32);
    EXPECT_EQ(leap.m_nMinute, 59);
    EXPECT_EQ(leap.m_nSecond, 60);
    // In the export it sorts between the day's last second and the next day, and a fraction
    // of it is written too.
    const std::string before = "G$GNRMC,235959.50,A,4808.9992,N,01134.8012,E,0.02,,311216,,,A,V";
    const std::string half = "G$GNRMC,235960.50,A,4808.9992,N,01134.8012,E,0.02,,311216,,,A,V";
    const std::string after = "G$GNRMC,000000.00,A,4808.9992,N,01134.8012,E,0.02,,010117,,,A,V";
    const RmcSentence b = ReadRmcSentence(before.data(), before.size());
    const RmcSentence l = ReadRmcSentence(half.data(), half.size());
    const RmcSentence a = ReadRmcSentence(after.data(), after.size());
    ASSERT_TRUE(b.hasTime && l.hasTime && a.hasTime);
    EXPECT_TRUE(l.leapSecond);
    EXPECT_LT(b.utcMs, l.utcMs);
    EXPECT_LT(l.utcMs, a.utcMs);
    EXPECT_EQ(FormatSentenceTime(l), "2016-12-31T23:59:60.500Z");
    // Any other second 60 is no time.
    const std::string noon = "G$GNRMC,120060.00,A,4808.9992,N,01134.8012,E,0.02,,311216,,,A,V";
    const RmcSentence n = ReadRmcSentence(noon.data(), noon.size());
    EXPECT_FALSE(n.hasTime);
    EXPECT_EQ(n.timeProblem, "its time 120060 does not exist");
}

}  // namespace
