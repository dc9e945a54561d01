// The telemetry export: the RMC sentence's own UTC time, XML and CSV escaping, the GPX and CSV
// texts of recordings with bad GPS records and odd G-sensor samples, the command's messages and
// exit codes, and writes that fail (file size limit, full or read-only folder) leaving no
// incomplete file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "device/CardIdentity.h"
#include "device/ClockOffsetStore.h"
#include "media/GpsFix.h"
#include "media/RmcSentence.h"
#include "platform/CardLib.h"
#include "platform/Profile.h"
#include "tests/platform/CardFixture.h"
#include "tests/support/FilesIn.h"
#include "tests/cli/CommandCapture.h"
#include "cli/CardCheck.h"
#include "media/CsvWriter.h"
#include "media/GpxWriter.h"
#include "cli/TelemetryExportCommand.h"

namespace {

using cardtest::RecordingShape;

// The telemetry line of an NMEA sentence "$...", with its checksum as a receiver writes it.
std::string WithChecksum(const std::string& sentence)
{
    // XOR of the sentence's characters as an NMEA receiver computes it. The sum is unsigned and
    // each character goes through unsigned char, so bytes above 0x7F cannot sign-extend into the
    // upper bits and print as more than two digits.
    unsigned sum = 0;
    // Starts at 1 because the "$" is not part of the checksum.
    for (size_t i = 1; i < sentence.size(); ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    char tail[8];
    // Two upper-case hex digits with a leading zero, so a sum of 5 becomes "*05".
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    // The "G" marks the text line as a GPS record and stands before the sentence, so the checksum
    // does not cover it.
    return "G" + sentence + tail;
}

// place: "latitude,N|S,longitude,E|W".
std::string Rmc(const std::string& time, const std::string& status, const std::string& place, const std::string& date,
                const std::string& knots = "10.5", const std::string& talker = "GP")
{
    // place fills four fields, so ",,," gives four empty ones: latitude, N/S, longitude and E/W.
    // The course is fixed at 90.0, and the checksum is computed last, over whatever the caller
    // passed. Sentences built here therefore match their checksum even when a field is nonsense;
    // tests of a wrong checksum spell the line out by hand.
    return WithChecksum("$" + talker + "RMC," + time + "," + status + "," + place + "," + knots + ",90.0," + date +
                        ",,,A");
}

const std::string kPlace = "3733.1234,N,12658.5678,E";

// Counts matches that do not overlap. what must not be empty: an empty string is found again at
// the same place and the loop would not end.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search goes on behind the whole match, not one character further.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Gives the file's bytes as they are, so checks can look for the CSV's "\r\n" row ends.
std::string Text(const std::string& path)
{
    const auto bytes = cardtest::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Time and position are judged separately: a sentence with status V can have a time but no
// position, and one with an impossible date keeps its position.
TEST(RmcSentenceTest, TheSentencesOwnUtcTimeOrWhyItHasNone)
{
    // A fraction of a second is written as milliseconds (.25 becomes .250) and left out when it is
    // zero. For dates such as 31 February the problem also spells the day out; month 13 has no
    // name, so there only the digits are given.
    const struct {
        std::string line;
        bool hasTime;
        // The formatted UTC time when hasTime is true, otherwise the exact wording of timeProblem.
        const char* timeOrProblem;
        bool hasPosition;
    } cases[] = {
        {Rmc("001722.00", "A", kPlace, "251226"), true, "2026-12-25T00:17:22Z", true},
        {Rmc("235959.25", "A", kPlace, "311299"), true, "1999-12-31T23:59:59.250Z", true},
        {Rmc("000000", "V", ",,,", "010170"), true, "1970-01-01T00:00:00Z", false},
        {Rmc("120000", "A", kPlace, "290224"), true, "2024-02-29T12:00:00Z", true},   // a leap day
        {Rmc("120000", "A", kPlace, "310214"), false, "its date 310214 does not exist (31 February 2014)", true},
        {Rmc("120000", "A", kPlace, "290223"), false, "its date 290223 does not exist (29 February 2023)", true},
        {Rmc("120000", "A", kPlace, "001314"), false, "its date 001314 does not exist", true},
        {Rmc("240000", "A", kPlace, "010314"), false, "its time 240000 does not exist", true},
        {Rmc("126000", "A", kPlace, "010314"), false, "its time 126000 does not exist", true},
        {Rmc("", "A", kPlace, "010314"), false, "it has no time", true},
        {Rmc("1200", "A", kPlace, "010314"), false, "its time \"1200\" is not of the form hhmmss", true},
        {Rmc("120000.x", "A", kPlace, "010314"), false, "its time \"120000.x\" is not of the form hhmmss", true},
        {Rmc("120000", "A", kPlace, ""), false, "it has no date", true},
        {Rmc("120000", "A", kPlace, "1403"), false, "its date \"1403\" is not of the form ddmmyy", true},
        {"G$GPRMC,120000,A,3733.1234,N", false, "the sentence ends before its date", false},
    };
    for (const auto& c : cases) {
        // The length is passed along with the pointer, so the reader is told where the line ends.
        const RmcSentence r = ReadRmcSentence(c.line.data(), c.line.size());
        EXPECT_EQ(r.hasTime, c.hasTime) << c.line;
        EXPECT_EQ(r.hasPosition, c.hasPosition) << c.line;
        // One comparison serves both kinds of case: utcMs is formatted only when there is a time,
        // and otherwise the problem text is compared.
        EXPECT_EQ(r.hasTime ? FormatUtcTime(r.utcMs) : r.timeProblem, c.timeOrProblem) << c.line;
    }
    // Years 70..99 are 1970..1999, 00..69 2000..2069.
    const std::string y69 = Rmc("000000", "A", kPlace, "010169"), y70 = Rmc("000000", "A", kPlace, "010170");
    // Both sides of the century boundary: 69 must land in 2069, and 70 a hundred years earlier, in
    // 1970.
    EXPECT_EQ(FormatUtcTime(ReadRmcSentence(y69.data(), y69.size()).utcMs), "2069-01-01T00:00:00Z");
    // Midnight on 1 January 1970 is the Unix epoch, so the millisecond count itself must be 0.
    EXPECT_EQ(ReadRmcSentence(y70.data(), y70.size()).utcMs, 0);
}

// XmlText has to give text an XML parser accepts for any input bytes, while CsvField only adds
// quotes where a field needs them.
TEST(TelemetryTextTest, XmlAndCsvEscaping)
{
    // EF BF BD is U+FFFD, the replacement character. One is written for each rejected byte, not
    // for each broken sequence: the three bytes of the surrogate give three. Some literals are
    // split, as in "\xFF" "b", because a hex escape would otherwise take the following b as
    // another digit.
    const struct {
        std::string in, xml;
    } xml[] = {
        {"REC_20140301_120000_D.avi", "REC_20140301_120000_D.avi"},
        {"a&b<c>\"d\"'e'", "a&amp;b&lt;c&gt;&quot;d&quot;&apos;e&apos;"},
        {"\xEB\x8F\x84\xEB\xA1\x9C", "\xEB\x8F\x84\xEB\xA1\x9C"},        // UTF-8 stays
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                                 // not UTF-8
        {"a\xC0\xAF", "a\xEF\xBF\xBD\xEF\xBF\xBD"},                         // overlong '/'
        {"a\xED\xA0\x80", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},         // a surrogate
        {"a\x01" "b\x1B", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},                 // not allowed in XML
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                           // cut short
    };
    for (const auto& c : xml)
        EXPECT_EQ(XmlText(c.in), c.xml) << c.in;

    // A field is quoted when it holds a comma, a quote, a line feed or a carriage return, and
    // quotes inside it are doubled. Other text, the empty field and XML's special characters stay
    // unchanged.
    const struct {
        const char *in, *csv;
    } csv[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"it's <fine> & ok", "it's <fine> & ok"},
    };
    for (const auto& c : csv)
        EXPECT_EQ(CsvField(c.in), c.csv) << c.in;
}

// Gives each test its own folder with an empty card in it. Make puts a recording on that card, Run
// exports from it with the command's output captured, and the tests then read the files in m_out.
class TelemetryExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running test's name is part of the folder name, which tells the tests' folders
        // apart.
        m_dir = cardtest::TempDir(std::string("telemetry_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Stops here when no folder could be made; with an empty m_dir the paths below would begin
        // at the file system's root.
        ASSERT_FALSE(m_dir.empty());
        m_card = m_dir + "/card";
        // SetUp does not create this folder; the first export into it does.
        m_out = m_dir + "/out \"x\" 'y'";  // a folder name with spaces and quotes
        // The empty entry comes first, so the card folder exists before its subfolders are made.
        for (const char* sub : {"", "/REC", "/EVENT", "/PARKING", "/MANUAL"})
            cardtest::MakeFolder(m_card + sub);
    }
    // The hooks and the card folder are global state that outlives the test. They are reset here
    // too because a failed ASSERT leaves a test before its own reset.
    void TearDown() override
    {
        SetTelemetryWriteHook(nullptr);
        CardLib_SetReadHook(nullptr);
        CardLib_SetCardFolder(std::string());
        cardtest::RemoveTree(m_dir);
    }

    // A driving recording with one GPS line a second (the given ones) and ten G-sensor lines.
    std::string Make(const std::string& name, const std::vector<std::string>& gps, RecordingShape s = {})
    {
        // 30 frames for each GPS line, with a line every 30 frames and a G-sensor sample every 3.
        // Two lines give 60 frames and 20 samples. Without GPS lines the recording still has 30
        // frames.
        s.frames = 30 * static_cast<int>(std::max<size_t>(gps.size(), 1));
        // A shape that asks for no G-sensor samples (0) keeps that; other spacings become 3, so
        // the tests can count on ten samples a GPS line.
        s.gsensorEvery = s.gsensorEvery == 0 ? 0 : 3;
        s.gpsLines = gps;
        s.gpsEvery = gps.empty() ? 0 : 30;
        // An EXPECT, as gtest's ASSERT macros cannot be used in a function that returns a value. A
        // test therefore goes on after a failed write, with the failure recorded.
        EXPECT_TRUE(cardtest::WriteRecording(m_card + "/REC/" + name, s)) << name;
        return name;
    }
    CommandRun Run(std::vector<std::string> args)
    {
        // args is a copy, so the caller's list stays as it was. A test that needs another card
        // folder has to call RunCaptured itself.
        args.insert(args.begin(), {"--card", m_card});
        return RunCaptured(&RunTelemetryExportCommand, args, m_dir);
    }

    std::string m_dir, m_card, m_out;
};

// Each case exports one recording and checks four things against each other: the exit code, the
// message on stderr, the GPX track, and the CSV, which has a row even for records the track leaves
// out.
TEST_F(TelemetryExportTest, BadGpsRecordsAreNamedAndKeptOutOfTheTrack)
{
    const std::string ok = Rmc("120000.00", "A", kPlace, "010314");
    // The numbers behind some cases: 9130.0000 is 91 + 30 / 60 = 91.5 degrees and 18030.0000 is
    // 180.5, both out of range. 12:00:05 after 12:00:00 is a gap of exactly 5 s and stays in one
    // segment; 12:00:11 after 12:00:05 is 6 s and starts a second one.
    const struct {
        const char* what;
        std::vector<std::string> gps;
        // 0 when nothing was lost, even if a note such as the clock going back is printed; 3 when
        // the files were written but a fix was left out or lost its time.
        int status;
        size_t points, segments;
        const char* message;  // on stderr ("" none)
        const char* gpxHolds;
        // The default applies to every case that does not name its own; the leap second case
        // replaces it, since that time must not be called a date or time that does not exist.
        const char* notSaid = "written at 0, 0";  // what stderr must not say
    } cases[] = {
        {"good", {ok, Rmc("120001.00", "A", kPlace, "010314")}, 0, 2, 1, "", "<time>2014-03-01T12:00:01Z</time>"},
        // A damaged sentence is no fix, whatever its status says: named, and left out.
        {"NaN latitude", {ok, Rmc("120001", "A", "nan,N,12658.5678,E", "010314")}, 3, 1, 1,
         "the GPS line at 1.066 s is damaged: its latitude \"nan\" is not of the form ddmm.mmmm; it is no fix: left "
         "out of the track of REC_20140301_120000_D.gpx",
         ""},
        {"latitude out of range", {Rmc("120000", "A", "9130.0000,N,12658.5678,E", "010314"), ok}, 3, 1, 1,
         "its latitude 91.500000 lies outside -90..90", ""},
        {"past the date line", {ok, Rmc("120001", "A", "3733.1234,N,18030.0000,E", "010314")}, 3, 1, 1,
         "its longitude 180.500000 lies past the date line (outside -180..180)", ""},
        {"west of the date line", {ok, Rmc("120001", "A", "3733.1234,N,18030.0000,W", "010314")}, 3, 1, 1,
         "its longitude -180.500000 lies past the date line", ""},
        {"valid without a position", {ok, Rmc("120001", "A", ",,,", "010314")}, 3, 1, 1,
         "the GPS line at 1.066 s is damaged: its status says valid but it has no latitude; it is no fix", ""},
        {"cut short", {ok, "G$GPRMC,120001,A,3733.1234,N,12658"}, 3, 1, 1,
         "the GPS line at 1.066 s is damaged: it ends before its date (cut short after 6 fields)", ""},
        {"cut, spaces after", {ok, "G$GPRMC,000346.03,A,4808" + std::string(40, ' ')}, 3, 1, 1,
         "the GPS line at 1.066 s is damaged: it ends before its date (cut short after 4 fields)", ""},
        {"garbled, wrong checksum", {ok, "G$GPRMC,000344.03,A,4808.9992,N,4,02.3*05"}, 3, 1, 1,
         "the GPS line at 1.066 s is damaged: its checksum is 05 but its text gives 60", ""},
        {"a checksum that does not match",
         {ok, "G$GPRMC,120001,A,3733.1234,N,12658.5678,E,10.5,90.0,010314,,,A*00"}, 3, 1, 1,
         "its checksum is 00 but its text gives", ""},
        {"a damaged line without a fix", {ok, "G$GPRMC,120001,V,,,,,,,010314,,,N*00"}, 3, 1, 1,
         "the GPS line at 1.066 s is damaged: its checksum is 00", ""},
        // Every receiver's talker.
        {"every GNSS talker",
         {Rmc("120000", "A", kPlace, "010314", "10.5", "GN"), Rmc("120001", "A", kPlace, "010314", "10.5", "GL"),
          Rmc("120002", "A", kPlace, "010314", "10.5", "GA"), Rmc("120003", "A", kPlace, "010314", "10.5", "GB"),
          Rmc("120004", "A", kPlace, "010314", "10.5", "BD"), Rmc("120005", "A", kPlace, "010314", "10.5", "GQ")},
         0, 6, 1, "", "<time>2014-03-01T12:00:05Z</time>"},
        // GPX 1.1 wants -180 <= lon < 180.
        {"180 E", {Rmc("120000", "A", "0000.0000,N,18000.0000,E", "010314")}, 0, 1, 1, "",
         "<trkpt lat=\"0.00000000\" lon=\"-180.00000000\">"},
        {"180 W", {Rmc("120000", "A", "0000.0000,S,18000.0000,W", "010314")}, 0, 1, 1, "",
         "<trkpt lat=\"0.00000000\" lon=\"-180.00000000\">"},
        // A leap second keeps its point; GPX's time cannot hold it.
        {"leap second",
         {Rmc("235959", "A", kPlace, "311216"), Rmc("235960", "A", kPlace, "311216"),
          Rmc("000000", "A", kPlace, "010117")},
         3, 3, 1,
         "the GPS fix at 1.066 s: its time 2016-12-31T23:59:60Z is a leap second, which a GPX time (XML Schema's "
         "dateTime) cannot hold; written without a time in REC_20140301_120000_D.gpx, with it in "
         "REC_20140301_120000_D.csv",
         "<time>2016-12-31T23:59:59Z</time><extensions><bbv:speed>19.45</bbv:speed></extensions></trkpt>\n      "
         "<trkpt lat=\"37.55205667\" lon=\"126.97613000\"><extensions>",
         "does not exist"},
        {"31 February", {Rmc("120000", "A", kPlace, "310214"), ok}, 3, 2, 1,
         "its date 310214 does not exist (31 February 2014); written without a time",
         "<trkpt lat=\"37.55205667\" lon=\"126.97613000\"><extensions>"},
        {"clock going back", {Rmc("120005", "A", kPlace, "010314"), ok}, 0, 2, 2,
         "the clock goes back from 2014-03-01T12:00:05Z to 2014-03-01T12:00:00Z; a new track segment starts there",
         "<time>2014-03-01T12:00:05Z</time>"},
        {"a gap of more than 5 s", {ok, Rmc("120005", "A", kPlace, "010314"), Rmc("120011", "A", kPlace, "010314")}, 0,
         3, 2, "", "<time>2014-03-01T12:00:11Z</time>"},
        {"a gap of 5 s", {ok, Rmc("120005", "A", kPlace, "010314")}, 0, 2, 1, "", ""},
        {"across midnight", {Rmc("235959", "A", kPlace, "280214"), Rmc("000000", "A", kPlace, "010314")}, 0, 2, 1, "",
         "<time>2014-02-28T23:59:59Z</time>"},
        {"no fix at all", {Rmc("120000", "V", ",,,", "010314"), Rmc("120001", "V", ",,,", "010314")}, 0, 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        // A fresh card for each case. m_out is kept, so each export after the first also has to
        // replace the files of the one before.
        cardtest::RemoveTree(m_dir + "/card");
        for (const char* sub : {"", "/REC"})
            cardtest::MakeFolder(m_card + sub);
        const std::string name = Make("REC_20140301_120000_D.avi", c.gps);
        const CommandRun r = Run({"--export-telemetry", name, "--to", m_out});
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        // An empty message means that stderr must be empty altogether, not just free of a certain
        // text.
        if (*c.message) {
            EXPECT_NE(r.err.find(std::string("export-telemetry: ") + name + ": "), std::string::npos) << c.what << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
            EXPECT_EQ(r.err.find(c.notSaid), std::string::npos) << c.what << "\n" << r.err;
        } else {
            EXPECT_EQ(r.err, "") << c.what;
        }
        // The files take the recording's name with .avi replaced by the format's extension.
        const std::string gpx = Text(m_out + "/REC_20140301_120000_D.gpx");
        EXPECT_EQ(Count(gpx, "<trkpt "), c.points) << c.what << "\n" << gpx;
        // The track holds the fixes the window takes as valid, by the one rule.
        size_t windowValid = 0;
        // Reads each line with the viewer's own parser and rule, so the test fails if the export
        // and the window ever disagree on which fixes are valid.
        for (const std::string& line : c.gps)
            windowValid += IsValidFix(CGPSData(line.c_str(), 0)) ? 1 : 0;
        EXPECT_EQ(windowValid, c.points) << c.what;
        EXPECT_EQ(Count(gpx, "<trkseg>"), c.segments) << c.what << "\n" << gpx;
        // Cases without a text to look for give "", which is found at once.
        EXPECT_NE(gpx.find(c.gpxHolds), std::string::npos) << c.what << "\n" << gpx;
        // The counts in this text are fixed because the one case without points has two GPS lines,
        // and so 2 * 10 samples.
        if (c.points == 0) {
            EXPECT_NE(r.out.find(name + ": 2 GPS fixes (0 valid), 20 G-sensor samples; no valid GPS fix: the track has "
                                        "no points"),
                      std::string::npos)
                << r.out;
        }
        // The CSV keeps every record, the bad ones marked not valid.
        const std::string csv = Text(m_out + "/REC_20140301_120000_D.csv");
        EXPECT_EQ(Count(csv, ",gps,"), c.gps.size()) << c.what;
        EXPECT_EQ(Count(csv, ",gsensor,"), 10 * c.gps.size()) << c.what;
        // Matches the end of a valid GPS row: the flag 1 and then empty x, y and z. A G-sensor row
        // cannot match, since its valid column is empty and its last three are filled.
        EXPECT_EQ(Count(csv, ",1,,,\r\n"), c.points) << c.what << "\n" << csv;
        // The full listing also shows that no temporary file stays behind.
        EXPECT_EQ(FilesIn(m_out), (std::vector<std::string>{"REC_20140301_120000_D.csv", "REC_20140301_120000_D.gpx"}));
    }
}

// Past the first 20, the problems of a recording are counted in one line, not dropped unsaid.
TEST_F(TelemetryExportTest, ProblemsBeyondTheFirstTwentyAreCounted)
{
    std::vector<std::string> gps;
    // Seconds 00 to 24, padded to two digits, so each time is well formed and the latitude of 91.5
    // degrees is the only thing wrong with a line.
    for (int i = 0; i < 25; ++i)
        gps.push_back(Rmc("1200" + std::string(i < 10 ? "0" : "") + std::to_string(i), "A", "9130.0000,N,12658.5678,E",
                          "010314"));
    const std::string name = Make("REC_20140301_120000_D.avi", gps);
    const CommandRun r = Run({"--export-telemetry", name, "--to", m_out});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(Count(r.err, "lies outside -90..90"), 20u) << r.err;
    // 25 bad fixes less the 20 listed leaves 5.
    EXPECT_NE(r.err.find("export-telemetry: " + name + ": 5 more GPS fix problems not listed\n"), std::string::npos)
        << r.err;
}

// A GPS chunk the reader cannot hand on (larger than the player's queue takes, which --check
// names) or longer than a telemetry line may be: the fix in it is lost, and said to be.
TEST_F(TelemetryExportTest, AGpsChunkTooLargeToBeHandedOnIsNamed)
{
    const std::string ok = Rmc("120000", "A", kPlace, "010314");
    const struct {
        const char* what;
        // Number of NUL bytes put behind a complete sentence. Both sizes exceed the 4096 bytes a
        // telemetry line may have, but only the first exceeds what the player's queue takes.
        size_t bytes;
        bool checkNamesIt;  // --check: too large to be played
    } cases[] = {
        {"larger than the player's queue", (1u << 20) + 100, true},
        {"longer than a telemetry line", 5000, false},
    };
    for (const auto& c : cases) {
        const std::string big = Rmc("120001", "A", kPlace, "010314") + std::string(c.bytes, '\0');
        // The large chunk sits between two ordinary ones, so the export has to carry on behind it:
        // the fixes at 12:00:00 and 12:00:02 must both be in the track.
        const std::string name = Make("REC_20140301_120000_D.avi", {ok, big, Rmc("120002", "A", kPlace, "010314")});
        const CommandRun r = Run({"--export-telemetry", name, "--to", m_out});
        EXPECT_EQ(r.status, 3) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find("export-telemetry: " + name +
                             ": the text chunk at 1.066 s was passed over (longer than 4096 bytes, the most a "
                             "telemetry line may be, or damaged): a GPS fix or G-sensor sample in it is lost\n"),
                  std::string::npos)
            << c.what << "\n" << r.err;
        EXPECT_EQ(Count(Text(m_out + "/REC_20140301_120000_D.gpx"), "<trkpt "), 2u) << c.what;

        // CheckRecording is given only a name, so the card folder has to be set first; TearDown
        // clears it again.
        CardLib_SetCardFolder(m_card);
        const CardCheckResult check = CheckRecording(name);
        // The two limits are separate: a chunk of about 5000 bytes is lost to the telemetry export
        // but is no obstacle to playing, so the check must not count it.
        EXPECT_EQ(check.passedOver, c.checkNamesIt ? 1 : 0) << c.what;
        if (c.checkNamesIt)
            EXPECT_NE(check.reason.find("1 frame passed over"), std::string::npos) << check.reason;
    }
}

// One recording with five kinds of GPS record: valid with a fraction, without a fix, with an
// impossible date, with a wrong checksum, and a leap second.
TEST_F(TelemetryExportTest, CsvRowsInFileOrder)
{
    const std::string name = Make("REC_20140301_120000_D.avi",
                                  {Rmc("120000.50", "A", kPlace, "010314", "10.5"), Rmc("120001", "V", ",,,", "010314", ""),
                                   Rmc("120002", "A", kPlace, "310214", "1"),
                                   "G$GPRMC,120003,A,3733.1234,N,12658.5678,E,10.5,90.0,010314,,,A*00",
                                   Rmc("235960.25", "A", kPlace, "311216", "1")});
    const CommandRun r = Run({"--export-telemetry", name, "--to", m_out, "--format", "csv"});
    // The impossible date and the wrong checksum are each a reason for 3.
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{"REC_20140301_120000_D.csv"});
    const std::string csv = Text(m_out + "/REC_20140301_120000_D.csv");
    // Pieces of the CSV in the order they must appear. Each row begins with "\n" so that it
    // matches only at the start of a line; otherwise "66,gps" would also be found inside
    // "1066,gps". Speeds are knots times 1.852: 10.5 gives 19.45 and 1 gives 1.85. Offsets are cut
    // to whole milliseconds, as 2 frames at 30 a second are 66.67 ms and become 66.
    const std::string lines[] = {
        "offset_ms,kind,utc_time,latitude,longitude,speed_kmh,valid,x,y,z\r\n",
        // The fixture's first sample: 128 - 0x80, 128 - 1, 128 - 0x7F.
        "\n33,gsensor,,,,,,0,127,1\r\n66,gps,2014-03-01T12:00:00.500Z,37.55205667,126.97613000,19.45,1,,,\r\n",
        "\n1066,gps,2014-03-01T12:00:01Z,,,,0,,,\r\n",
        "\n2066,gps,,37.55205667,126.97613000,1.85,1,,,\r\n",
        // A damaged sentence: no values, not valid.
        "\n3066,gps,,,,,0,,,\r\n",
        // A leap second as it is.
        "\n4066,gps,2016-12-31T23:59:60.250Z,37.55205667,126.97613000,1.85,1,,,\r\n",
    };
    size_t at = 0;
    for (const std::string& l : lines) {
        // Searching from the end of the last match, not from the start of the text, is what checks
        // the order.
        const size_t found = csv.find(l, at);
        ASSERT_NE(found, std::string::npos) << l << "\n" << csv;
        at = found + l.size() - 1;  // the next row starts after this one's "\n"
    }
    // The loop would accept the header anywhere; it has to be the very first thing in the file.
    EXPECT_EQ(csv.compare(0, lines[0].size(), lines[0]), 0);
    // The header, 5 GPS rows and 5 * 10 G-sensor rows. The last row ends with a line break too.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 5 + 50);
    // Only the GPX cannot hold a leap second: the CSV alone says nothing of it.
    EXPECT_EQ(r.err.find("leap second"), std::string::npos) << r.err;
}

// The raw name is used for the files on disk and the escaped one inside the GPX.
TEST_F(TelemetryExportTest, NamesWithQuotesAreEscapedInBothFiles)
{
    const std::string name = Make("REC_\"q\"&'a'<b>_D.avi", {Rmc("120000", "A", kPlace, "010314")});
    const CommandRun r = Run({"--export-telemetry", name, "--to", m_out});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string base = m_out + "/REC_\"q\"&'a'<b>_D";
    EXPECT_NE(Text(base + ".gpx").find("<name>REC_&quot;q&quot;&amp;&apos;a&apos;&lt;b&gt;_D.avi</name>"),
              std::string::npos)
        << Text(base + ".gpx");
    EXPECT_NE(Text(base + ".csv").find("\r\n66,gps,2014-03-01T12:00:00Z,"), std::string::npos) << Text(base + ".csv");
    // A name the card reader would cut at its space is refused, as by --export.
    ASSERT_TRUE(cardtest::WriteRecording(m_card + "/REC/REC 1.avi", RecordingShape{30}));
    // The recording itself is sound, so its name is the only reason for the refusal.
    const CommandRun spaced = Run({"--export-telemetry", "REC 1.avi", "--to", m_out});
    EXPECT_EQ(spaced.status, 1);
    EXPECT_NE(spaced.err.find("export-telemetry: REC 1.avi cannot be read: its name holds a comma or space"),
              std::string::npos)
        << spaced.err;
}

// Both oddities are only notes: the export still writes its files and exits with 0.
TEST_F(TelemetryExportTest, GSensorSamplesAllTheSameOrMissingAreNamed)
{
    const std::vector<std::string> gps = {Rmc("120000", "A", kPlace, "010314")};
    RecordingShape same;
    same.gsensorSame = true;
    RecordingShape none;
    // Make leaves 0 as it is, so the recording gets no G-sensor lines.
    none.gsensorEvery = 0;
    const struct {
        const char* name;
        RecordingShape shape;
        const char* message;
        // Data rows without the header: ten samples and one GPS row make 11, and without samples
        // the GPS row is left alone.
        size_t rows;
    } cases[] = {
        {"REC_20140301_120000_D.avi", same,
         "REC_20140301_120000_D.avi: all its 10 G-sensor samples are the same (0, 16, 1): the sensor may not have "
         "worked (REC_20140301_120000_D.csv)",
         11},
        {"REC_20140301_130000_D.avi", none,
         "REC_20140301_130000_D.avi: it holds no G-sensor samples; the CSV has GPS rows only (REC_20140301_130000_D.csv)",
         1},
    };
    for (const auto& c : cases) {
        Make(c.name, gps, c.shape);
        const CommandRun r = Run({"--export-telemetry", c.name, "--to", m_out});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // "REC_20140301_120000_D" is 21 characters long, the name without its extension.
        const std::string csv = Text(m_out + "/" + std::string(c.name).substr(0, 21) + ".csv");
        EXPECT_EQ(static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n')), 1 + c.rows) << c.name;
    }
}

// printf and its relatives follow the process's locale; a comma as decimal point would make the
// GPX coordinates invalid and split CSV values into two columns.
TEST_F(TelemetryExportTest, NumbersHaveAPointInADecimalCommaLocale)
{
    // The same locale can be installed under different spellings, so several are tried.
    const char* const locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};
    // Copied into a string at once, because later setlocale calls may overwrite the text the
    // pointer leads to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    // setlocale returns null for a locale that is not installed and leaves the current one in
    // force, so skipping the test needs no restoring.
    for (const char* l : locales)
        if ((found = std::setlocale(LC_ALL, l)))
            break;
    if (!found)
        GTEST_SKIP() << "no decimal-comma locale installed";
    char probe[16];
    // Formatted while the locale is active, to prove that it really writes 1,5. With a locale that
    // uses a point the checks below would pass without testing anything.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const std::string name = Make("REC_20140301_120000_D.avi", {Rmc("120000", "A", kPlace, "010314", "10.5")});
    const CommandRun r = Run({"--export-telemetry", name, "--to", m_out});
    // Restored before the checks, so that neither they nor later tests run under the changed
    // locale.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_STREQ(probe, "1,5") << "the locale does use a decimal comma";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Text(m_out + "/REC_20140301_120000_D.gpx").find("lat=\"37.55205667\" lon=\"126.97613000\""),
              std::string::npos);
    EXPECT_NE(Text(m_out + "/REC_20140301_120000_D.csv").find(",37.55205667,126.97613000,19.45,1,"), std::string::npos);
}

// Goes through failures from simulated to real: errors from the write hook, a file size limit, a
// recording with an unreadable part, and a folder without write permission.
TEST_F(TelemetryExportTest, FailuresLeaveNoIncompleteFile)
{
    const std::string name = Make("REC_20140301_120000_D.avi", {Rmc("120000", "A", kPlace, "010314")});
    // A full folder, a read-only one, and one that fills up after the GPX.
    const struct {
        const char* what;
        // Is called with the path of the file being written and returns the errno to fail with, or
        // 0 to let the write go ahead. The third case looks for ".csv." with a second dot because
        // the data goes to a temporary file whose name continues after the extension.
        TelemetryWriteHook hook;
        const char* message;
        // What may be left in the folder. Each file stands for itself: a GPX that was finished
        // stays when the CSV after it fails.
        std::vector<std::string> files;
    } cases[] = {
        {"full", [](const std::string&) { return ENOSPC; },
         "REC_20140301_120000_D.gpx: writing failed (No space left on device); nothing was kept", {}},
        {"read-only", [](const std::string&) { return EROFS; }, "writing failed (Read-only file system)", {}},
        {"full after the GPX",
         [](const std::string& part) { return part.find(".csv.") != std::string::npos ? ENOSPC : 0; },
         "REC_20140301_120000_D.csv: writing failed (No space left on device); nothing was kept",
         {"REC_20140301_120000_D.gpx"}},
    };
    for (const auto& c : cases) {
        // Removes what the case before left, so the listing shows only this run's files.
        std::filesystem::remove_all(m_out);
        SetTelemetryWriteHook(c.hook);
        const CommandRun r = Run({"--export-telemetry", name, "--to", m_out});
        SetTelemetryWriteHook(nullptr);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(m_out), std::string::npos) << "names the folder: " << r.err;
        EXPECT_NE(r.out.find("not all files written"), std::string::npos) << r.out;
        EXPECT_EQ(FilesIn(m_out), c.files) << c.what;
    }

    // A real write failure: files may not grow past 200 bytes.
    std::filesystem::remove_all(m_out);
    cardtest::MakeFolder(m_out);
    // Empties the output buffer before the fork, so the child does not inherit pending test output
    // that could be written twice.
    std::fflush(stdout);
    // The limit holds for a whole process and, with the hard limit lowered as well, cannot be
    // raised again without privilege. A child takes it on, and the test process stays unlimited.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit in bytes. With SIGXFSZ ignored, a write beyond the limit fails with
        // EFBIG ("File too large") instead of ending the process.
        rlimit lim{200, 200};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        // Takes the child's stderr for the parent to read. The size limit covers this file as
        // well, so at most the first 200 bytes of the messages are kept.
        const int err = ::open((m_dir + "/child_err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(err, 2);
        ::_exit(RunTelemetryExportCommand({"--card", m_card, "--export-telemetry", name, "--to", m_out}));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit status means something only if the child ended by itself; one killed by a signal
    // fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(SlurpText(m_dir + "/child_err").find("writing failed (File too large)"), std::string::npos)
        << SlurpText(m_dir + "/child_err");
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{}) << "neither the files nor their temporary files";

    // A recording that cannot be read to its end gives no files.
    std::filesystem::remove_all(m_out);
    // Its headers and index can be read, the middle cannot.
    static uint64_t s_size;
    // Static, so the lambda below can use it without a capture.
    s_size = std::filesystem::file_size(m_card + "/REC/" + name);
    // The hook returns false for a read that is to fail. With a file of 3000 bytes, reads starting
    // at 1000 to 1500 fail and the rest succeed, so opening works and the error comes only while
    // the records are being read.
    CardLib_SetReadHook([](const char*, uint64_t offset, size_t) { return offset < s_size / 3 || offset > s_size / 2; });
    const CommandRun unread = Run({"--export-telemetry", name, "--to", m_out});
    CardLib_SetReadHook(nullptr);
    EXPECT_EQ(unread.status, 1);
    EXPECT_NE(unread.err.find("REC_20140301_120000_D.avi could not be read to its end (read error); nothing was written"),
              std::string::npos)
        << unread.err;
    // Stricter than a failed write: not even the records read before the error are written.
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{});

    // A folder this process may not write to (root may write anywhere).
    if (::geteuid() != 0) {
        // An empty folder with mode 0555 can be listed but not written to. The mode is set back
        // right after the run, before the checks and the clean-up.
        cardtest::MakeFolder(m_dir + "/locked");
        ::chmod((m_dir + "/locked").c_str(), 0555);
        const CommandRun locked = Run({"--export-telemetry", name, "--to", m_dir + "/locked"});
        ::chmod((m_dir + "/locked").c_str(), 0755);
        EXPECT_EQ(locked.status, 1);
        EXPECT_NE(locked.err.find("cannot write to folder " + m_dir + "/locked"), std::string::npos) << locked.err;
    }
}

// A recording that cannot be opened must not stop the ones named after it.
TEST_F(TelemetryExportTest, RecordingsThatCannotBeOpenedGiveNoFilesAndSayWhy)
{
    const std::string good = Make("REC_20140301_120000_D.avi", {Rmc("120000", "A", kPlace, "010314")});
    const std::string bad = "REC_20140301_130000_D.avi";
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"zero length", "", "it is empty (zero length)"},
        {"not RIFF AVI", std::string(4096, 'A'), "it is not a RIFF AVI file with a data list"},
    };
    for (const auto& c : cases) {
        // The same name is written again for each case, replacing the bytes of the one before.
        cardtest::WriteText(m_card + "/REC/" + bad, c.bytes);
        std::filesystem::remove_all(m_out);
        // The good recording after it is still exported.
        const CommandRun r = Run({"--export-telemetry", bad, good, "--to", m_out});
        // One unreadable recording is enough for 1, even though the other was exported completely.
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find("export-telemetry: " + bad + " cannot be read: " + c.reason + "; nothing was written for it"),
                  std::string::npos)
            << c.what << "\n" << r.err;
        EXPECT_EQ(FilesIn(m_out), (std::vector<std::string>{"REC_20140301_120000_D.csv", "REC_20140301_120000_D.gpx"}))
            << c.what;
    }
}

// Errors found before anything is exported: stdout stays empty and no file appears.
TEST_F(TelemetryExportTest, ReportsWhatStopsIt)
{
    const std::string name = Make("REC_20140301_120000_D.avi", {Rmc("120000", "A", kPlace, "010314")});
    cardtest::MakeFolder(m_dir + "/empty");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        // Usage errors: tests/cli/CommandGrammarTest.cpp.
        {{"--export-telemetry", "REC_19990101_000000_D.avi", "--to", m_out}, 1,
         "no recording named REC_19990101_000000_D.avi on the card"},
        {{"--export-telemetry", name, "--to", m_dir + "/nofolder/sub"}, 1, "cannot write to folder"},
    };
    for (const auto& c : cases) {
        const CommandRun r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(std::string("export-telemetry: ") + c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{}) << c.message;
    }
    // Called directly because Run would put its own --card in front. The folder exists but has
    // none of a card's subfolders.
    const CommandRun noCard =
        RunCaptured(&RunTelemetryExportCommand, {"--card", m_dir + "/empty", "--export-telemetry", name, "--to", m_out},
                    m_dir);
    EXPECT_EQ(noCard.status, 1);
    EXPECT_NE(noCard.err.find("export-telemetry: no card at"), std::string::npos) << noCard.err;
}

// The GPX's start time is the recording's start as the viewer shows it: the name's time with the
// offset kept for the card, in the local zone; the track keeps the fixes' own UTC times.
TEST_F(TelemetryExportTest, GpxStartTimeIsTheCorrectedLocalTime)
{
    // 03:00 UTC is 12:00 at UTC+9. The fix's time is the same in every case, whatever the zone and
    // the offset kept.
    const std::string name = Make("REC_20140301_120000_D.avi", {Rmc("030000.00", "A", kPlace, "010314")});
    const std::string config = m_dir + "/config";
    // These pointers lead into the environment, which setenv may change, so the values are copied
    // before the first change. Later the pointers serve only to tell a variable that was unset
    // from an empty one.
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const char* oldTz = std::getenv("TZ");
    const std::string keptConfig = oldConfig ? oldConfig : "", keptTz = oldTz ? oldTz : "";
    // Sends the profile into the test's own folder, so the settings of the user running the tests
    // are neither read nor changed.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The offset moves the time in the name, and the zone only supplies the suffix: 12:00 - 9 h =
    // 03:00 at UTC, 12:00 + 9 h = 21:00 with +09:00 in Seoul, 12:00 - 1 h = 11:00 with Berlin's
    // winter +01:00. A value that cannot be read as an offset leaves 12:00 as it is and is quoted
    // on stderr.
    const struct {
        const char* what;
        const char* tz;
        const char* stored;  // null: none
        const char* start;
        const char* err;     // stderr holds it ("" for nothing)
    } cases[] = {
        {"none kept: the camera's own time", "UTC", nullptr, "2014-03-01T12:00:00+00:00", ""},
        {"a camera at UTC+9 seen at UTC", "UTC", "-09:00", "2014-03-01T03:00:00+00:00", ""},
        {"a camera at UTC seen in Seoul", "Asia/Seoul", "+09:00", "2014-03-01T21:00:00+09:00", ""},
        {"a camera an hour off in Berlin", "Europe/Berlin", "-01:00", "2014-03-01T11:00:00+01:00", ""},
        {"a kept value that is no offset", "UTC", "soon", "2014-03-01T12:00:00+00:00", "\"soon\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("TZ", c.tz, 1);
        // Makes the C library take over the new TZ value before local times are computed.
        tzset();
        // Drops the offset stored by the case before; the case without one relies on finding
        // nothing.
        cardtest::RemoveTree(config);
        if (c.stored) {
            // The offset is kept under a key made from the card's identity, so it has to be stored
            // for this very card to be found by the export.
            ASSERT_TRUE(WriteApplicationProfileString("CameraClock", CardClockKey(CardIdentityOf(m_card)), c.stored));
        }
        const CommandRun r = Run({"--export-telemetry", name, "--to", m_out, "--format", "gpx"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        const std::string gpx = Text(m_out + "/REC_20140301_120000_D.gpx");
        // The text in front ties the match to the metadata's time, since a bare time element could
        // also belong to a track point.
        EXPECT_NE(gpx.find(std::string("km/h</desc><time>") + c.start + "</time></metadata>"), std::string::npos)
            << gpx;
        EXPECT_NE(gpx.find("<time>2014-03-01T03:00:00Z</time>"), std::string::npos) << "the fix's own time\n" << gpx;
    }
    // A variable that was not set before is removed, not set to "", as an empty TZ has a meaning
    // of its own.
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (oldTz)
        setenv("TZ", keptTz.c_str(), 1);
    else
        unsetenv("TZ");
    // Needed again after TZ is restored, or later tests would go on with the last case's zone.
    tzset();
}
