// `--list trips`: one line per trip, newest first, with its figures and its members' names; a
// damaged member named on stderr with exit 3; usage and card errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/cli/CommandCapture.h"
#include "tests/support/SmallCard.h"
#include "demo/DemoCard.h"
#include "cli/TripListCommand.h"

namespace {

// Runs the trip listing command in process against a small generated card and checks its exit
// status, stdout and stderr. The card is written once for the suite and shared through a static
// pointer, so a test that needs a damaged card must alter a copy. Each test also gets a scratch
// folder of its own, which is handed to the capture helper and removed afterwards. Output is
// checked by splitting it first into lines and then into tab-separated fields: start, end, length,
// member count, distance, then one field per member name.
class TripListCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_card = new std::string(ScratchDir("trip_list_card"));
        for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
            std::filesystem::create_directories(*s_card + "/" + sub);
        // A drive of three short recordings (the middle one of one channel) with an event inside,
        // a parking recording after it, and a drive of its own an hour later.
        const struct {
            // Picks the folder through DemoKindFolder: here 1 is a drive recording, 0 the event
            // and 2 the parking recording.
            int kind;
            const char* stamp;
            bool dual;
            // The stamp of the drive's first recording, or empty for a recording that starts on
            // its own. The event carries one too, as it falls inside the drive.
            const char* driveStart;
        } specs[] = {{1, "20260101_100000", true, ""},
                     {1, "20260101_100003", false, "20260101_100000"},
                     {1, "20260101_100006", true, "20260101_100000"},
                     {0, "20260101_100004", true, "20260101_100000"},
                     {2, "20260101_100010", true, ""},
                     {1, "20260101_110000", true, ""}};
        // Every recording lasts 3 seconds, so the stamps 10:00:00, 10:00:03 and 10:00:06 follow on
        // without a gap. The expected times below rest on this: changing the length or a stamp
        // changes them.
        for (const auto& s : specs) {
            DemoRecordingSpec spec;
            spec.kind = s.kind;
            spec.stamp = s.stamp;
            spec.dual = s.dual;
            spec.seconds = 3;
            spec.fps = 10;
            spec.frontWidth = spec.rearWidth = 160;
            spec.frontHeight = spec.rearHeight = 90;
            spec.minBytes = 0;
            spec.driveStart = s.driveStart;
            std::string error;
            ASSERT_TRUE(WriteDemoRecording(*s_card + "/" + DemoKindFolder(s.kind) + "/" + DemoRecordingFileName(spec),
                                           spec, &error))
                << error;
        }
    }
    static void TearDownTestSuite()
    {
        // The folder goes first, since its path is held by the string deleted next.
        std::filesystem::remove_all(*s_card);
        delete s_card;
    }
    void SetUp() override
    {
        m_scratch = ScratchDir("trip_list_out");
        std::filesystem::create_directories(m_scratch);
    }
    void TearDown() override { std::filesystem::remove_all(m_scratch); }

    // Owned by the suite: allocated in SetUpTestSuite and freed in TearDownTestSuite, so it is
    // valid only between the two.
    static std::string* s_card;
    std::string m_scratch;
};

std::string* TripListCommand::s_card = nullptr;

// Keeps empty parts, so n separators give n + 1 parts: "a\nb\n" gives "a", "b" and "", and an
// empty line gives one empty part. The result is therefore never empty.
std::vector<std::string> Split(const std::string& line, char by)
{
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t next = line.find(by, at);
        out.push_back(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            return out;
        // After a separator at the very end this equals the length, where substr still yields an
        // empty string instead of throwing.
        at = next + 1;
    }
}

TEST_F(TripListCommand, OneLinePerTripNewestFirst)
{
    const CommandRun r = RunCaptured(RunListTripsCommand, {"--card", *s_card, "--list", "trips", "--distance"}, m_scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = Split(r.out, '\n');
    ASSERT_EQ(lines.size(), 3u) << r.out;  // two trips and the empty rest after the last newline
    EXPECT_EQ(lines[2], "");
    const std::vector<std::string> later = Split(lines[0], '\t'), drive = Split(lines[1], '\t');
    // Five fixed fields and one name; the drive below has 5 + 3 = 8. These are ASSERTs because the
    // indexing after them needs the fields to exist.
    ASSERT_EQ(later.size(), 6u) << lines[0];
    EXPECT_EQ(later[0], "2026.01.01 11:00:00");
    EXPECT_EQ(later[1], "2026.01.01 11:00:03");
    EXPECT_EQ(later[2], "00:00:03");
    EXPECT_EQ(later[3], "1");
    EXPECT_EQ(later[5], "REC_20260101_110000_D.avi");
    ASSERT_EQ(drive.size(), 8u) << lines[1];
    EXPECT_EQ(drive[0], "2026.01.01 10:00:00");
    // The last member starts at 10:00:06 and runs 3 seconds.
    EXPECT_EQ(drive[1], "2026.01.01 10:00:09");
    EXPECT_EQ(drive[2], "00:00:09");
    // The event at 10:00:04 lies within the drive's time but is not counted as a member, and the
    // parking recording adds neither a member nor a trip.
    EXPECT_EQ(drive[3], "3");
    // The demo drive moves: some metres in nine seconds, not kilometres.
    const double km = std::atof(drive[4].c_str());
    // atof stops at the blank before the unit and gives 0 for text with no number, so a "-" here
    // would fail as well.
    EXPECT_GT(km, 0.0) << drive[4];
    EXPECT_LT(km, 0.5) << drive[4];
    EXPECT_EQ(drive[4].substr(drive[4].size() - 3), " km");
    EXPECT_EQ(drive[5], "REC_20260101_100000_D.avi");
    EXPECT_EQ(drive[6], "REC_20260101_100003_S.avi");
    EXPECT_EQ(drive[7], "REC_20260101_100006_D.avi");
}

// The camera clock offset moves the times shown, not the trips: the same trips, each start and
// end by the offset given (across midnight too).
TEST_F(TripListCommand, AClockOffsetMovesTheTimesShown)
{
    // With -10:15 the later trip's start of 11:00:00 becomes 00:45:00 on the same day, while the
    // drive's end of 10:00:09 falls back to 23:45:09 on the last day of the previous year.
    const struct {
        const char* offset;
        const char* laterStart;
        const char* driveEnd;
    } cases[] = {
        {"+01:30", "2026.01.01 12:30:00", "2026.01.01 11:30:09"},
        {"-10:15", "2026.01.01 00:45:00", "2025.12.31 23:45:09"},
        {"+00:00", "2026.01.01 11:00:00", "2026.01.01 10:00:09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        const CommandRun r =
            RunCaptured(RunListTripsCommand, {"--card", *s_card, "--list", "trips", "--clock-offset", c.offset}, m_scratch);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = Split(r.out, '\n');
        ASSERT_EQ(lines.size(), 3u) << r.out;
        const std::vector<std::string> later = Split(lines[0], '\t'), drive = Split(lines[1], '\t');
        ASSERT_GE(later.size(), 2u);
        ASSERT_GE(drive.size(), 8u);
        EXPECT_EQ(later[0], c.laterStart);
        EXPECT_EQ(drive[1], c.driveEnd);
        EXPECT_EQ(drive[3], "3") << "the same trips";
        EXPECT_EQ(drive[5], "REC_20260101_100000_D.avi") << "the names stay";
    }
}

TEST_F(TripListCommand, TheDistanceIsReadOnlyWhenAsked)
{
    const CommandRun plain = RunCaptured(RunListTripsCommand, {"--card", *s_card, "--list", "trips"}, m_scratch);
    const CommandRun asked = RunCaptured(RunListTripsCommand, {"--card", *s_card, "--list", "trips", "--distance"}, m_scratch);
    EXPECT_EQ(plain.status, 0) << plain.err;
    const std::vector<std::string> a = Split(plain.out, '\n'), b = Split(asked.out, '\n');
    ASSERT_EQ(a.size(), b.size());
    // Stops before the last part, the empty one after the final newline, which has no field 4 to
    // read.
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        std::vector<std::string> x = Split(a[i], '\t'), y = Split(b[i], '\t');
        ASSERT_EQ(x.size(), y.size()) << a[i];
        EXPECT_EQ(x[4], "-") << a[i];
        EXPECT_NE(y[4], "-") << b[i];
        // Levels the one field meant to differ, so that comparing the whole vectors covers all the
        // others.
        x[4] = y[4];
        EXPECT_EQ(x, y);  // all else the same
    }
}

TEST_F(TripListCommand, ADamagedMemberIsNamedAndTheTripGoesOn)
{
    // The shared card must stay whole for the other tests, so the damage is done to a copy that
    // TearDown removes with the scratch folder.
    const std::string card = m_scratch + "/card";
    std::filesystem::copy(*s_card, card, std::filesystem::copy_options::recursive);
    // Opening with trunc cuts the file to zero bytes but keeps its name on the card. The temporary
    // stream closes at the end of this statement, before the command reads the card.
    std::ofstream(card + "/REC/REC_20260101_100003_S.avi", std::ios::trunc).flush();  // emptied
    const CommandRun r = RunCaptured(RunListTripsCommand, {"--card", card, "--list", "trips"}, m_scratch);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "REC_20260101_100003_S.avi (trip from 2026.01.01 10:00:00) is damaged: the file is empty\n");
    const std::vector<std::string> lines = Split(r.out, '\n');
    ASSERT_EQ(lines.size(), 3u) << r.out;
    // Still 5 + 3 fields: the damaged member keeps its place among the names.
    EXPECT_EQ(Split(lines[1], '\t').size(), 8u) << lines[1];
}

// Usage errors: tests/cli/CommandGrammarTest.cpp.
TEST_F(TripListCommand, CardErrors)
{
    // This folder exists but has none of the card's subfolders, which sets the second case apart
    // from the first, where the path itself is missing.
    std::filesystem::create_directories(m_scratch + "/empty");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--card", "/nonexistent/card", "--list", "trips"}, 1, "list trips: no card at /nonexistent/card (no such folder)\n"},
        {{"--card", m_scratch + "/empty", "--list", "trips"}, 1,
         "list trips: no card at " + m_scratch + "/empty (it holds none of REC/ EVENT/ PARKING/ MANUAL/ SETTING/)\n"},
    };
    for (const auto& c : cases) {
        const CommandRun r = RunCaptured(RunListTripsCommand, c.args, m_scratch);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.err, c.err);
        // The error goes to stderr alone, so a reader of stdout gets no partial listing.
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
