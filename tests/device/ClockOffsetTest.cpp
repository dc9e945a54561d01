// The camera clock offset: its text form, the name's time shown corrected, the proposal from a
// recording's GPS time in the local time zone (TZ set per case), and its keeping per card.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "device/CardIdentity.h"
#include "device/ClockOffset.h"
#include "device/ClockOffsetStore.h"
#include "device/RecordingClock.h"
#include "platform/Profile.h"
#include "tests/platform/CardFixture.h"

namespace {

using cardtest::MakeFolder;
using cardtest::RemoveTree;
using cardtest::TempDir;

// Sets an environment variable for the scope, and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not survive a change to the environment. tzset then makes the C library take up a new TZ
    // at once, as localtime_r need not look at the variable itself.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
        ::tzset();
    }
    ~ScopedEnv()
    {
        // A variable that was unset is removed again, not set to empty text: an empty TZ means
        // UTC, while an unset one means the system's zone.
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
        ::tzset();
    }

private:
    // Borrowed, not copied: the name has to outlive the object, as the string literals passed here
    // do.
    const char* m_name;
    // Tells a variable that was unset from one that was set to empty text, which m_old alone
    // cannot do.
    bool m_had = false;
    std::string m_old;
};

// Seconds of the time in a recording's name, counted without any zone. A name that does not parse
// fails the test but does not stop it, so the caller goes on with the value left in s.
int64_t Civil(const char* name)
{
    int64_t s = 0;
    EXPECT_TRUE(NameCivilTime(name, &s)) << name;
    return s;
}

// UTC milliseconds of a "YYYYMMDD_HHMMSS" stamp.
int64_t UtcMs(const std::string& stamp)
{
    // The prefix gives the bare stamp the shape of a recording name, so the same parser reads it.
    // Its zoneless seconds are taken as UTC here, which lets both sides of a comparison share one
    // scale.
    return Civil(("X_" + stamp).c_str()) * 1000;
}

TEST(ClockOffsetTest, TextForm)
{
    // The limit is 48 hours either way, 48 * 60 = 2880 minutes, so +48:01 is refused. The sign is
    // required, the hour may have one digit, the minutes need two digits below 60, and nothing may
    // follow them.
    const struct {
        const char* text;
        bool ok;
        int minutes;
    } cases[] = {
        {"+09:00", true, 540},  {"-01:00", true, -60},  {"+00:00", true, 0},     {"-00:30", true, -30},
        {"+5:45", true, 345},   {"+48:00", true, 2880}, {"+48:01", false, 0},    {"09:00", false, 0},
        {"+9", false, 0},       {"+09:60", false, 0},   {"+09:0", false, 0},     {"+009:00", false, 0},
        {"+09:00 ", false, 0},  {"", false, 0},         {"+ 9:00", false, 0},    {"+0x:00", false, 0},
    };
    for (const auto& c : cases) {
        // A start value beyond the 2880 limit: a parse that reports success without storing a
        // result cannot match an expected value by chance.
        int minutes = 12345;
        EXPECT_EQ(ParseClockOffset(c.text, &minutes), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(minutes, c.minutes) << c.text;
            // The round trip compares minutes and not text, since more than one text can stand for
            // the same offset, such as +5:45 with its single hour digit.
            int again = 0;
            ASSERT_TRUE(ParseClockOffset(FormatClockOffset(minutes), &again)) << c.text;
            EXPECT_EQ(again, minutes) << c.text;
        }
    }
    EXPECT_EQ(FormatClockOffset(540), "+09:00");
    // The hour part of -30 is zero and carries no sign, so the minus has to come from the whole
    // value.
    EXPECT_EQ(FormatClockOffset(-30), "-00:30");
    EXPECT_EQ(FormatClockOffset(0), "+00:00");
}

TEST(ClockOffsetTest, NameTimeShownCorrected)
{
    // The offset is added to the name's time and may carry over a day, month or year: 23:30 on 31
    // December plus 45 minutes is 00:15 on 1 January. Names with an impossible date or time are to
    // be refused, not rolled over into the next valid one.
    const struct {
        const char* name;
        int minutes;
        const char* shown;  // null: the name holds no time
    } cases[] = {
        {"REC_20140301_120000_D.avi", 0, "2014.03.01 12:00:00"},
        {"REC_20140301_120000_D.avi", -540, "2014.03.01 03:00:00"},
        {"EVENT_20261231_233000_S.avi", 45, "2027.01.01 00:15:00"},
        {"REC_20240301_003000_D.avi", -60, "2024.02.29 23:30:00"},  // a leap day
        {"MANUAL_20140301_120000.avi", 90, "2014.03.01 13:30:00"},
        {"REC_20140230_120000_D.avi", 0, nullptr},  // 30 February
        {"REC_20140301_246000_D.avi", 0, nullptr},
        {"REC_2014031_120000_D.avi", 0, nullptr},
        {"REC_x0140301_120000_D.avi", 0, nullptr},
        {"notaname.avi", 0, nullptr},
    };
    for (const auto& c : cases) {
        int64_t s = 0;
        const bool ok = NameCivilTime(c.name, &s);
        EXPECT_EQ(ok, c.shown != nullptr) << c.name;
        if (ok) {
            // Minutes become seconds in 64 bits before they are added to the civil time.
            EXPECT_EQ(ListDateText(s + int64_t(c.minutes) * 60), c.shown) << c.name;
        }
    }
}

// A camera at UTC, one at UTC+9, one an hour off, and others, in several local zones.
TEST(ClockOffsetTest, ProposalFromGpsTime)
{
    // The camera's clock at the fix is the name's time plus fixMs, and the proposal is what brings
    // it to local time. In the first case that is 10:00:05 against 11:00:05 in Berlin, so +60. A
    // clock 90 s fast leaves 3510 s, near enough to an hour to give 60, but one 5 minutes fast
    // leaves 3300 s and gives nothing. Three days is beyond the 48 hour limit.
    const struct {
        const char* what;
        const char* tz;
        const char* name;   // the camera's clock at the recording's start
        int64_t fixMs;      // the first valid fix's offset in the recording
        const char* utc;    // its UTC time
        bool proposed;
        int minutes;
    } cases[] = {
        {"camera at UTC, viewed in Berlin in winter", "Europe/Berlin", "REC_20260115_100000_D.avi", 5000,
         "20260115_100005", true, 60},
        {"camera at UTC+9, viewed in Berlin", "Europe/Berlin", "REC_20260115_190000_D.avi", 5000, "20260115_100005",
         true, -480},
        {"camera an hour off: summer time ignored", "Europe/Berlin", "REC_20260715_100000_D.avi", 3000,
         "20260715_090003", true, 60},
        {"camera right in Berlin's summer", "Europe/Berlin", "REC_20260715_110000_D.avi", 3000, "20260715_090003",
         false, 0},
        {"camera at UTC+9 in Seoul", "Asia/Seoul", "REC_20260115_190000_D.avi", 0, "20260115_100000", false, 0},
        {"camera at UTC, viewed at UTC", "UTC", "REC_20260115_100000_D.avi", 0, "20260115_100000", false, 0},
        {"camera at UTC+9, viewed at UTC", "UTC", "REC_20260115_190000_D.avi", 0, "20260115_100000", true, -540},
        {"camera at UTC in Kathmandu", "Asia/Kathmandu", "REC_20260115_100000_D.avi", 0, "20260115_100000", true,
         345},
        {"camera at UTC+9 in New York, the day before", "America/New_York", "REC_20260116_000000_D.avi", 0,
         "20260115_150000", true, -840},
        {"drift of 90 s on top of an hour", "Europe/Berlin", "REC_20260115_100130_D.avi", 0, "20260115_100000",
         true, 60},
        {"drift of 5 minutes: no zone", "Europe/Berlin", "REC_20260115_100500_D.avi", 0, "20260115_100000", false,
         0},
        {"drift of 5 minutes alone", "Europe/Berlin", "REC_20260115_110500_D.avi", 0, "20260115_100000", false, 0},
        {"the fix late in the recording", "UTC", "REC_20260115_100000_D.avi", 59'600, "20260115_100100", false, 0},
        {"three days off", "UTC", "REC_20260118_100000_D.avi", 0, "20260115_100000", false, 0},
    };
    for (const auto& c : cases) {
        // Made anew in each pass and before the proposal is worked out, so that the case's zone is
        // in force then and is put back before the next case.
        ScopedEnv tz("TZ", c.tz);
        const ClockProposal p = ProposeClockOffset(Civil(c.name), c.fixMs, UtcMs(c.utc));
        EXPECT_EQ(p.proposed, c.proposed) << c.what << " (difference " << p.differenceSeconds << " s)";
        // The minutes are compared only where a proposal is expected; in the other cases the test
        // makes no demand on them.
        if (c.proposed) {
            EXPECT_EQ(p.offsetMinutes, c.minutes) << c.what;
        }
        // The offset proposed puts the name's time onto the local time of the fix.
        if (p.proposed) {
            const int64_t shown = Civil(c.name) + int64_t(p.offsetMinutes) * 60 + c.fixMs / 1000;
            const int64_t local = UtcMs(c.utc) / 1000 + int64_t(p.zoneMinutes) * 60;
            // Equality would be too strict, because drift stays in the result: in the 90 s case
            // the corrected name reads 11:01:30 while local time is 11:00:00.
            EXPECT_LE(std::llabs(shown - local), kClockProposalSlackSeconds) << c.what;
        }
    }
}

TEST(ClockOffsetTest, LocalTimeWithItsZone)
{
    // The clock digits of the name stay as they are and only the zone is appended. Berlin gets
    // +01:00 in January and +02:00 in July, so the zone has to be looked up for the recording's
    // date, not for today.
    const struct {
        const char* tz;
        const char* name;
        const char* text;
    } cases[] = {
        {"UTC", "REC_20140301_120000_D.avi", "2014-03-01T12:00:00+00:00"},
        {"Asia/Seoul", "REC_20140301_120000_D.avi", "2014-03-01T12:00:00+09:00"},
        {"Europe/Berlin", "REC_20260115_120000_D.avi", "2026-01-15T12:00:00+01:00"},
        {"Europe/Berlin", "REC_20260715_120000_D.avi", "2026-07-15T12:00:00+02:00"},
        {"America/St_Johns", "REC_20260115_120000_D.avi", "2026-01-15T12:00:00-03:30"},
    };
    for (const auto& c : cases) {
        ScopedEnv tz("TZ", c.tz);
        EXPECT_EQ(LocalDateTimeWithZone(Civil(c.name)), c.text) << c.tz;
    }
}

// Gives each test an empty configuration folder of its own, so stored offsets neither come from
// the user's settings nor pass from one test to the next.
class CardClockStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = TempDir("card_clock_store");
        m_env = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_dir + "/config");
    }
    void TearDown() override
    {
        // The variable is put back first, so it does not name a folder that has already been
        // removed.
        m_env.reset();
        RemoveTree(m_dir);
    }
    std::string m_dir;
    // Held by pointer because the value depends on m_dir, which is known only in SetUp, and
    // because TearDown has to end it before the folder goes.
    std::unique_ptr<ScopedEnv> m_env;
};

TEST_F(CardClockStoreTest, OffsetsKeptPerCard)
{
    // The first two identities differ only in the case of one letter and must still keep separate
    // offsets. Capitals are escaped in the key, so C becomes %43 and the keys differ even where
    // letter case is ignored.
    const std::string a = "path:/media/u/Card", b = "path:/media/u/card", c = "uuid:1234-ABCD";
    int minutes = 7;
    EXPECT_EQ(ReadCardClockOffset(a, &minutes), StoredClockOffset::None);
    // A card with nothing stored leaves the caller's value alone, so a default can be set
    // beforehand.
    EXPECT_EQ(minutes, 7);
    ASSERT_TRUE(WriteCardClockOffset(a, -540));
    ASSERT_TRUE(WriteCardClockOffset(b, 60));
    ASSERT_TRUE(WriteCardClockOffset(c, 0));
    EXPECT_EQ(ReadCardClockOffset(a, &minutes), StoredClockOffset::Set);
    EXPECT_EQ(minutes, -540);
    EXPECT_EQ(ReadCardClockOffset(b, &minutes), StoredClockOffset::Set);
    EXPECT_EQ(minutes, 60);
    EXPECT_EQ(ReadCardClockOffset(c, &minutes), StoredClockOffset::Set);
    // Zero is a stored offset like another and is reported as Set, not as None. The variable held
    // 60 before this read, so the 0 did come from the store.
    EXPECT_EQ(minutes, 0);
    ASSERT_TRUE(WriteCardClockOffset(a, 30));
    EXPECT_EQ(ReadCardClockOffset(a, &minutes), StoredClockOffset::Set);
    EXPECT_EQ(minutes, 30);
    // An offset one minute past the limit is refused, and so is an empty identity, which is what
    // CardIdentityOf gives for a folder that does not exist.
    EXPECT_FALSE(WriteCardClockOffset(a, kMaxClockOffsetMinutes + 1));
    EXPECT_FALSE(WriteCardClockOffset("", 60));
    // Readable in the profile as the user would look for it.
    EXPECT_EQ(GetApplicationProfileString("CameraClock", "uuid:1234-%41%42%43%44", ""), "+00:00");
}

TEST_F(CardClockStoreTest, KeyHoldsAnyPath)
{
    // Characters that have a meaning in a profile line or section header, and line breaks that
    // would split the entry, are written as % and two hex digits. The escaping works on bytes: Ü
    // is C3 9C in UTF-8 and gives two escapes.
    const struct {
        const char* identity;
        const char* key;
    } cases[] = {
        {"path:/media/u/card", "path:/media/u/card"},
        {"path:/a b=c;[d]", "path:/a%20b%3Dc%3B%5Bd%5D"},
        {"path:/Ü", "path:/%C3%9C"},
        {"path:/x\r\ny", "path:/x%0D%0Ay"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardClockKey(c.identity), c.key);
        ASSERT_TRUE(WriteCardClockOffset(c.identity, 90)) << c.key;
        // Starts at 0 so that the 90 can only come from the read.
        int minutes = 0;
        EXPECT_EQ(ReadCardClockOffset(c.identity, &minutes), StoredClockOffset::Set) << c.key;
        EXPECT_EQ(minutes, 90) << c.key;
    }
}

TEST_F(CardClockStoreTest, ValueThatIsNoOffset)
{
    // Written straight to the profile, since the store's own writer takes minutes and cannot
    // produce such text. The key has no character that needs escaping, so it is the one the store
    // looks up.
    ASSERT_TRUE(WriteApplicationProfileString("CameraClock", "path:/c", "nine hours"));
    int minutes = 5;
    std::string problem;
    EXPECT_EQ(ReadCardClockOffset("path:/c", &minutes, &problem), StoredClockOffset::Invalid);
    EXPECT_EQ(minutes, 5);
    // The message has to quote the bad value and name the profile's path, so that the user can
    // find the entry and correct it.
    EXPECT_NE(problem.find("nine hours"), std::string::npos) << problem;
    EXPECT_NE(problem.find(ApplicationProfilePath()), std::string::npos) << problem;
}

TEST(CardIdentityTest, FolderByItsPath)
{
    const std::string dir = TempDir("card_identity");
    MakeFolder(dir + "/card");
    ASSERT_EQ(::symlink((dir + "/card").c_str(), (dir + "/link").c_str()), 0);
    char real[PATH_MAX];
    // The expected path is resolved too, because the temporary folder may itself be reached
    // through a link.
    ASSERT_TRUE(::realpath((dir + "/card").c_str(), real));
    EXPECT_EQ(CardIdentityOf(dir + "/card"), std::string("path:") + real);
    EXPECT_EQ(CardIdentityOf(dir + "/link/"), std::string("path:") + real) << "the same folder by a link";
    EXPECT_EQ(CardIdentityOf(dir + "/card/."), std::string("path:") + real);
    // No path can be resolved here, so the identity is empty instead of being built from the text
    // given.
    EXPECT_EQ(CardIdentityOf(dir + "/missing"), "");
    EXPECT_EQ(CardIdentityOf(""), "");
    RemoveTree(dir);
}

// A volume's root is named by the udev link to its block device: the UUID first, else the label.
// A folder inside the volume is not the card's root and keeps its path.
TEST(CardIdentityTest, VolumeRootByUuidThenLabel)
{
    const std::string dir = TempDir("card_identity_volume");
    MakeFolder(dir + "/by-uuid");
    MakeFolder(dir + "/by-label");
    MakeFolder(dir + "/inside");
    struct stat root {};
    ASSERT_EQ(::stat("/", &root), 0);
    // Making a device node needs privileges that an ordinary user or a container often lacks, so
    // the test is skipped then. The node carries the device number of the root file system, which
    // is what ties it to the volume mounted at "/".
    if (::mknod((dir + "/by-label/DASHCAM").c_str(), S_IFBLK | 0600, root.st_dev) != 0)
        GTEST_SKIP() << "no block device node can be made here: " << std::strerror(errno);
    // Another device's link first: only the one naming the volume counts.
    ASSERT_EQ(::mknod((dir + "/by-uuid/0000-0001").c_str(), S_IFBLK | 0600, makedev(259, 250)), 0);
    const CardIdentityTrees trees{dir + "/by-uuid", dir + "/by-label"};
    // The UUID tree holds only a node for another device at this point, so the search has to go on
    // to the labels.
    EXPECT_EQ(CardIdentityOf("/", trees), "label:DASHCAM");
    ASSERT_EQ(::mknod((dir + "/by-uuid/1234-ABCD").c_str(), S_IFBLK | 0600, root.st_dev), 0);
    // The label node is still there, so this shows that the UUID is preferred and not merely found
    // alone.
    EXPECT_EQ(CardIdentityOf("/", trees), "uuid:1234-ABCD");
    char real[PATH_MAX];
    ASSERT_TRUE(::realpath((dir + "/inside").c_str(), real));
    struct stat inside {};
    ASSERT_EQ(::stat(real, &inside), 0);
    // The temporary folder may be on a file system of its own, such as a tmpfs. The check means
    // something only when the folder shares the root's device number and differs from it by path
    // alone.
    if (inside.st_dev == root.st_dev) {
        EXPECT_EQ(CardIdentityOf(real, trees), std::string("path:") + real);
    }
    RemoveTree(dir);
}

}  // namespace

namespace {

// Builds a telemetry line with a valid NMEA checksum: the XOR of the characters between $ and *,
// both left out. XOR of bytes stays within 255, so two hex digits are enough and the tail takes
// four bytes with its NUL.
std::string Gps(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "G$" + body + tail;
}

// A scan result as the scan gives it: every line in file order, the RMC ones also as fixes.
TelemetryScanResult ScanOf(const std::string& name, const std::vector<std::pair<int64_t, std::string>>& lines)
{
    TelemetryScanResult r;
    r.name = name;
    r.opened = r.complete = true;
    // Both lists keep the order of the input, which matters because the check looks for the first
    // usable fix.
    for (const auto& [ms, text] : lines) {
        r.lines.push_back({ms, text});
        // True only when the text starts with G$, so lines of another kind, such as those starting
        // with M, stay out of the fixes.
        if (text.rfind("G$", 0) == 0)
            r.gps.push_back({ms, CGPSData(text.c_str(), 0)});
    }
    return r;
}

TEST(RecordingClockTest, FirstUsableFixWithATime)
{
    const std::string place = "3733.1234,N,12658.5678,E,10.5,90.0";
    // A fix at 10:00:02 on 15 January 2026. Placed 2000 ms into a recording, it puts the start at
    // 10:00:00 UTC, so a name saying 19:00:00 is nine hours ahead and gives -540.
    const std::string valid = Gps("GPRMC,100002.00,A," + place + ",150126,,,A");
    // A fix with status V or a wrong checksum is passed by and the one at 2000 ms is used. Without
    // a date in the fix or a time in the name there is nothing to compare. Being compared does not
    // imply a proposal: a camera that is right is compared and gets none.
    const struct {
        const char* what;
        std::string name;
        std::vector<std::pair<int64_t, std::string>> lines;
        bool compared;
        int64_t fixMs;
        bool proposed;
        int minutes;
    } cases[] = {
        {"a camera at UTC+9", "REC_20260115_190000_D.avi", {{2000, valid}}, true, 2000, true, -540},
        {"a camera at UTC", "REC_20260115_100000_D.avi", {{0, "M\x80\x80\x80"}, {2000, valid}}, true, 2000, false, 0},
        {"no fix before a status A one", "REC_20260115_100000_D.avi",
         {{1000, Gps("GPRMC,100001.00,V,,,,,,,150126,,,N")}, {2000, valid}}, true, 2000, false, 0},
        {"a damaged sentence is no fix", "REC_20260115_190000_D.avi",
         {{1000, "G$GPRMC,100001.00,A," + place + ",150126,,,A*00"}, {2000, valid}}, true, 2000, true, -540},
        {"no date in the fix", "REC_20260115_190000_D.avi", {{1000, Gps("GPRMC,100001.00,A," + place + ",,,,A")}},
         false, 0, false, 0},
        {"no fix at all", "REC_20260115_190000_D.avi", {{0, "M\x80\x80\x80"}}, false, 0, false, 0},
        {"a name without a time", "REC_D.avi", {{2000, valid}}, false, 0, false, 0},
    };
    // With UTC as the local zone the expected minutes are simply the camera's difference from GPS
    // time.
    ScopedEnv tz("TZ", "UTC");
    for (const auto& c : cases) {
        const RecordingClockCheck check = CheckRecordingClock(ScanOf(c.name, c.lines));
        EXPECT_EQ(check.compared, c.compared) << c.what;
        // Checked in the cases without a comparison too, so the fix time and the offset have to
        // stay 0 there.
        EXPECT_EQ(check.fixMs, c.fixMs) << c.what;
        EXPECT_EQ(check.proposal.proposed, c.proposed) << c.what;
        EXPECT_EQ(check.proposal.offsetMinutes, c.minutes) << c.what;
    }
}

}  // namespace
