// Reading recording names into list rows, and their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "mainwnd/CRecordingBrowser.h"

namespace {

// One input name with the texts its list row should show; the name itself is expected back
// unchanged. In the cases below `rear` is "0" where the fourth field starts with D or d, and empty
// for S or a missing field.
struct RowCase {
    const char* name;
    const char* type;
    const char* date;
    const char* rear;
};

TEST(RecordingRow, NamesBecomeRowTexts)
{
    // A date cut from "20140301" gives "2014", "03" and "01". With only "2014" the month and day
    // groups both fall back on its last two characters, hence "2014.14.14", and the time "12"
    // gives "12:12:12". A missing field leaves just the separators, so the date text is not empty
    // even for an empty name.
    const RowCase cases[] = {
        {"REC_20140301_120000_D.avi", "REC", "2014.03.01 12:00:00", "0"},
        {"EVENT_20140301_115959_S.avi", "EVT", "2014.03.01 11:59:59", ""},
        {"parking_20201231_235959_d.avi", "PAK", "2020.12.31 23:59:59", "0"},
        {"Manual_20000101_000000_D.avi", "MAN", "2000.01.01 00:00:00", "0"},
        {"OTHER_20140301_120000_D.avi", "OTHER", "2014.03.01 12:00:00", "0"},
        // No underscores: the whole name is the kind word, the other fields are empty.
        {"recording.avi", "recording.avi", ".. ::", ""},
        {"", "", ".. ::", ""},
        // Short fields give the trailing characters of each group's prefix.
        {"REC_2014_12_D", "REC", "2014.14.14 12:12:12", "0"},
        {"REC_20140301", "REC", "2014.03.01 ::", ""},
        {"_20140301_120000_", "", "2014.03.01 12:00:00", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRow row = CRecordingBrowser::MakeRow(c.name);
        EXPECT_EQ(row.type, c.type);
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.date, c.date);
        EXPECT_EQ(row.rear, c.rear);
    }
}

TEST(RecordingRow, FieldsAreSplitAtEveryUnderscore)
{
    // "a_b__d" splits into "a", "b", "" and "d". Index 4 is past the last field and gives an empty
    // text too, so a caller can't tell an empty field from a missing one.
    EXPECT_EQ(CRecordingBrowser::NameField("a_b__d", 0), "a");
    EXPECT_EQ(CRecordingBrowser::NameField("a_b__d", 1), "b");
    EXPECT_EQ(CRecordingBrowser::NameField("a_b__d", 2), "");
    EXPECT_EQ(CRecordingBrowser::NameField("a_b__d", 3), "d");
    EXPECT_EQ(CRecordingBrowser::NameField("a_b__d", 4), "");
}

TEST(RecordingOrder, NewestFirstByDateText)
{
    // True means that the first name goes above the second: 12:00:00 is newer than 11:59:59
    // although the kind words would sort the other way round. The comparison has to be strict,
    // false for equal keys, because std::sort below relies on it.
    EXPECT_TRUE(CRecordingBrowser::CompareRecordingNames("REC_20140301_120000_D.avi",
                                                         "EVENT_20140301_115959_S.avi"));
    EXPECT_FALSE(CRecordingBrowser::CompareRecordingNames("EVENT_20140301_115959_S.avi",
                                                          "REC_20140301_120000_D.avi"));
    // Equal keys: neither comes first.
    EXPECT_FALSE(CRecordingBrowser::CompareRecordingNames("REC_20140301_120000_D.avi",
                                                          "EVENT_20140301_120000_S.avi"));
    // A malformed name sorts by the text it produces (".. ::" is below any digit).
    EXPECT_TRUE(CRecordingBrowser::CompareRecordingNames("REC_19990101_000000", "noname"));

    // The names start out of order and with mixed kinds, so a sort by the plain name would give a
    // different result: 2015 comes first, then 12:00 before 11:59 of the same day, and the name
    // without a date ends last.
    std::vector<std::string> names = {"REC_20140301_115900_D.avi", "noname.avi",
                                      "EVENT_20150101_000000_S.avi", "REC_20140301_120000_D.avi"};
    std::sort(names.begin(), names.end(), CRecordingBrowser::CompareRecordingNames);
    EXPECT_EQ(names, (std::vector<std::string>{"EVENT_20150101_000000_S.avi", "REC_20140301_120000_D.avi",
                                               "REC_20140301_115900_D.avi", "noname.avi"}));
}

}  // namespace

// Listing a card folder: the size filter and the probe of entries of unknown size.
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "device/CardIdentity.h"
#include "device/ClockOffsetStore.h"
#include "platform/CardLib.h"
#include "platform/Profile.h"
#include "demo/DemoCard.h"
#include <unistd.h>

#include "platform/CCardFolder.h"

namespace {

namespace fs = std::filesystem;

// Builds a card as a temporary folder with the four kind folders and lists it through the card
// library. The process id in the folder's name keeps test processes running at the same time
// apart.
class CardListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("bbv-browser-" + std::to_string(getpid()));
        // A folder left by an earlier run that had the same process id would add its files to the
        // expected rows.
        fs::remove_all(m_dir);
        for (const char* kind : {"REC", "EVENT", "PARKING", "MANUAL"})
            fs::create_directories(m_dir / kind);
    }
    void TearDown() override
    {
        // With an error code the removal reports a failure without throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    void MakeFile(const char* kind, const char* name, uintmax_t size)
    {
        // The file gets its size without any data being written, so its content reads as zeros:
        // enough for the size filter, but no playable recording. Size 0 makes an entry of unknown
        // size. The assertion leaves only this helper; the calling test goes on.
        const fs::path p = m_dir / kind / name;
        std::FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        fs::resize_file(p, size);
    }
    std::vector<RecordingRow> Rows(int kind)
    {
        // The card folder is set for the library as a whole, not for a handle, so it comes before
        // the handle is made. The card byte from CardLib_GetCard is what BuildRows needs, and it
        // stays 0 when no card is found.
        CardLib_SetCardFolder(m_dir.string());
        HCARDLIB h = CardLib_Create();
        char card = 0;
        CardLib_GetCard(h, &card);
        EXPECT_NE(card, 0);
        std::vector<RecordingRow> rows = CRecordingBrowser::BuildRows(h, card, kind);
        CardLib_Destroy(h);
        return rows;
    }
    // Runs blackbox-viewer --card m_dir ARGS; its standard output into *out, its exit code back.
    int RunList(const std::string& bin, const std::string& args, std::string* out)
    {
        // The command goes through the shell, hence the quotes round the folder. Error output is
        // dropped, so that *out holds nothing but the rows.
        const std::string cmd = bin + " --card '" + m_dir.string() + "' " + args + " 2>/dev/null";
        std::FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            return -1;
        // Output is appended, so the caller passes an empty string. It is read to its end before
        // pclose, which waits for the program and gives the status the exit code is taken from.
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out->append(buf, n);
        return WEXITSTATUS(pclose(p));
    }

    fs::path m_dir;
};

TEST_F(CardListing, SizeFilterAndKinds)
{
    MakeFile("REC", "REC_20140301_120000_D.avi", 524288);           // exactly the limit: listed
    MakeFile("REC", "REC_20140301_110000_D.avi", 100000);           // too small: not listed
    MakeFile("REC", "REC_20140301_100000_S.avi", 524287);           // one byte short
    MakeFile("REC", "REC_20140301_090000_S.avi", 0);                // unknown size, unreadable: listed
    MakeFile("EVENT", "EVENT_20140301_115959_S.avi", 3u << 20);
    MakeFile("PARKING", "PARKING_20140302_000000_D.avi", 1u << 20);

    // The limit is 524288 bytes and is inclusive. Of the four files one passes by its size and one
    // because its size of 0 counts as unknown, which leaves two rows, the newer one first.
    std::vector<RecordingRow> rec = Rows(CARD_KIND_REGULAR);
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].name, "REC_20140301_120000_D.avi");
    EXPECT_EQ(rec[1].name, "REC_20140301_090000_S.avi");

    // All kinds come as one list ordered by date, not grouped by folder: the parking recording of
    // 2 March precedes the REC and EVENT ones of 1 March. The two files that are too small stay
    // out here as well.
    std::vector<RecordingRow> all = Rows(kKindAll);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].name, "PARKING_20140302_000000_D.avi");
    EXPECT_EQ(all[1].name, "REC_20140301_120000_D.avi");
    EXPECT_EQ(all[1].type, "REC");
    EXPECT_EQ(all[1].rear, "0");
    EXPECT_EQ(all[2].name, "EVENT_20140301_115959_S.avi");
    EXPECT_EQ(all[2].type, "EVT");
    EXPECT_EQ(all[2].date, "2014.03.01 11:59:59");
    EXPECT_EQ(all[2].rear, "");

    // The MANUAL folder exists but is empty. 5 and -1 are no kinds, and they give an empty list as
    // well, not an error.
    EXPECT_TRUE(Rows(CARD_KIND_MANUAL).empty());
    EXPECT_TRUE(Rows(5).empty());
    EXPECT_TRUE(Rows(-1).empty());
}

// Front and rear frames of the recording open on h, read to its end.
int ReadToEnd(HCARDLIB h)
{
    std::vector<uint8_t> buffer(1 << 20);
    int frames = 0;
    for (;;) {
        // These are set anew for each frame: 255 counts as no frame kind below, and `size` is
        // passed by address with the buffer's capacity in it, so a value left from the last frame
        // must not stand in for it.
        uint8_t channel = 255, kind = 255, flag = 255;
        int size = int(buffer.size()), scratch = 0;
        // Any result other than 0 ends the count, an error as well as the end, so a recording that
        // was cut off shows as a count that is too low.
        if (CardLib_ReadFrame(h, &channel, &kind, &flag, &size, buffer.data(), &scratch) != 0)
            return frames;
        frames += kind == 0 || kind == 2;
    }
}

// Counts the frames of an undisturbed reading first, then reads the same recording with a listing
// in the middle and expects the same total.
TEST_F(CardListing, ProbingAnEntryOfUnknownSizeLeavesTheOpenRecordingPlaying)
{
    DemoRecordingSpec spec;
    spec.kind = 1;
    spec.stamp = "20140301_120000";
    spec.dual = true;
    spec.seconds = 2;
    spec.frontWidth = 160;
    spec.frontHeight = 90;
    spec.rearWidth = 160;
    spec.rearHeight = 90;
    const std::string name = DemoRecordingFileName(spec);
    std::string error;
    ASSERT_TRUE(WriteDemoRecording((m_dir / "REC" / name).string(), spec, &error)) << error;
    MakeFile("REC", "REC_20140301_090000_S.avi", 0);  // probed at each listing
    CardLib_SetCardFolder(m_dir.string());

    HCARDLIB whole = CardLib_Create();
    CardLib_OpenByName(whole, name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const int total = ReadToEnd(whole);
    CardLib_Destroy(whole);
    // More than 20 frames make sure that a good part is still unread when the listing comes after
    // the first 10.
    ASSERT_GT(total, 20);

    // The reader's handle plays the recording; a kind button lists with the same handle.
    HCARDLIB h = CardLib_Create();
    // The assertion in the loop below can leave the test early; the owner then still destroys the
    // handle.
    const std::unique_ptr<CardLibInstance, void (*)(HCARDLIB)> owner(h, &CardLib_Destroy);
    char card = 0;
    CardLib_GetCard(h, &card);
    uint8_t header[kCardHeaderSize] = {};
    uint16_t count0 = 0, count1 = 0;
    char info[kCardInfoSize] = {};
    CardLib_OpenByName(h, name.c_str(), header, &count0, &count1, nullptr, info, nullptr);
    std::vector<uint8_t> buffer(1 << 20);
    int before = 0;
    while (before < 10) {
        uint8_t channel = 255, kind = 255, flag = 255;
        int size = int(buffer.size()), scratch = 0;
        ASSERT_EQ(CardLib_ReadFrame(h, &channel, &kind, &flag, &size, buffer.data(), &scratch), 0);
        before += kind == 0 || kind == 2;
    }
    const std::vector<RecordingRow> rows = CRecordingBrowser::BuildRows(h, card, CARD_KIND_REGULAR);
    EXPECT_EQ(rows.size(), 2u);
    // Had the listing closed the recording, ReadToEnd would add nothing and the sum would stay at
    // 10. Had it started the recording again, the sum would be 10 too many.
    EXPECT_EQ(before + ReadToEnd(h), total) << "the listing ended or replaced the open recording";
}

TEST_F(CardListing, TheSizeFilterSeesSizesAsOfTheLastPoll)
{
    // The window's handle lives on between fills; the camera writes meanwhile. Names sort so
    // that the growing one is checked in the middle of the listing.
    MakeFile("REC", "REC_20140301_100000_D.avi", 1u << 20);
    MakeFile("REC", "REC_20140301_110000_D.avi", 1000);  // being written: too small for now
    MakeFile("REC", "REC_20140301_120000_D.avi", 1u << 20);
    CardLib_SetCardFolder(m_dir.string());
    HCARDLIB h = CardLib_Create();
    char card = 0;
    CardLib_GetCard(h, &card);
    ASSERT_NE(card, 0);
    // Lists with the same handle and without a poll of its own, so the sizes are refreshed only
    // where the test asks for it.
    const auto names = [&] {
        std::vector<std::string> out;
        for (const RecordingRow& r : CRecordingBrowser::BuildRows(h, card, CARD_KIND_REGULAR))
            out.push_back(r.name);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"REC_20140301_120000_D.avi", "REC_20140301_100000_D.avi"}));

    // Grown past the limit and written over in the same second (same folder time on FAT).
    fs::resize_file(m_dir / "REC" / "REC_20140301_110000_D.avi", 2u << 20);
    // 4000 bytes is below the limit, so this file has to leave the list in the same poll that
    // brings the grown one in.
    fs::resize_file(m_dir / "REC" / "REC_20140301_120000_D.avi", 4000);
    CardLib_GetCard(h, &card);  // the window's next poll
    EXPECT_EQ(names(), (std::vector<std::string>{"REC_20140301_110000_D.avi", "REC_20140301_100000_D.avi"}));

    // Grown again without a poll: an open of the file finds the change and the next fill shows it.
    fs::resize_file(m_dir / "REC" / "REC_20140301_120000_D.avi", 3u << 20);
    // The open goes through a second handle, yet the listing through `h` shows the new size: what
    // an open learns about a file is not kept per handle. The file holds only zeros, so the
    // attempt to open it is enough.
    HCARDLIB reader = CardLib_Create();
    CardLib_OpenByName(reader, "REC_20140301_120000_D.avi", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    CardLib_Destroy(reader);
    EXPECT_EQ(names(), (std::vector<std::string>{"REC_20140301_120000_D.avi", "REC_20140301_110000_D.avi",
                                                 "REC_20140301_100000_D.avi"}));
    CardLib_Destroy(h);
}

TEST_F(CardListing, EachKindFolderIsReadOncePerFill)
{
    // Entries of unknown size are probed one by one; none of the probes reads the folder again.
    for (int i = 0; i < 30; ++i) {
        // Counting from 100000 keeps the time field at six digits, and the names differ.
        const std::string name = "REC_20140302_" + std::to_string(100000 + i) + "_D.avi";
        MakeFile("REC", name.c_str(), 0);
    }
    MakeFile("REC", "REC_20140301_120000_D.avi", 524288);
    MakeFile("EVENT", "EVENT_20140301_115959_S.avi", 3u << 20);
    CardLib_SetCardFolder(m_dir.string());
    HCARDLIB h = CardLib_Create();
    char card = 0;
    CardLib_GetCard(h, &card);
    ASSERT_NE(card, 0);
    // The counter is not tied to this handle and runs on, so only the difference counts. It is
    // read after CardLib_GetCard to leave out any scans the poll makes.
    const uint64_t before = CCardFolder::DirectoryScans();
    // 30 entries of unknown size, one REC file exactly at the limit and one EVENT file make 32
    // rows. The empty PARKING and MANUAL folders are read too, which gives the four scans.
    EXPECT_EQ(CRecordingBrowser::BuildRows(h, card, kKindAll).size(), 32u);
    EXPECT_EQ(CCardFolder::DirectoryScans() - before, 4u) << "one reading of each kind folder";
    CardLib_Destroy(h);
}

TEST_F(CardListing, NoCardGivesNoRows)
{
    std::vector<std::string> names;
    // Without a handle and with card byte 0 the call must return and leave the list of names as it
    // was.
    CRecordingBrowser::CollectRecordings(nullptr, 0, CARD_KIND_REGULAR, names);
    EXPECT_TRUE(names.empty());
}

TEST_F(CardListing, ListCommandPrintsTabSeparatedRows)
{
    const std::string bin = std::string(BBV_TEST_BINARY_DIR) + "/blackbox-viewer";
    if (!fs::exists(bin))
        GTEST_SKIP() << "blackbox-viewer is not built";
    MakeFile("REC", "REC_20140301_120000_D.avi", 1u << 20);
    MakeFile("EVENT", "EVENT_20140301_115959_S.avi", 1u << 20);
    // The columns are kind, date, rear and file name; an empty rear text leaves two tabs in a row.
    // Kind 2 is valid but has no recordings here, so it prints nothing and succeeds, while 7 is no
    // kind and ends with code 2.
    const struct {
        std::string args;
        std::string out;
        int rc;
    } cases[] = {
        {"--list", "REC\t2014.03.01 12:00:00\t0\tREC_20140301_120000_D.avi\n"
                   "EVT\t2014.03.01 11:59:59\t\tEVENT_20140301_115959_S.avi\n", 0},
        {"--list 0", "EVT\t2014.03.01 11:59:59\t\tEVENT_20140301_115959_S.avi\n", 0},
        {"--list 2", "", 0},
        {"--list 7", "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(RunList(bin, c.args, &out), c.rc);
        EXPECT_EQ(out, c.out);
    }
}

// The camera's clock put right in the listing: an offset given, or the one kept for the card;
// the names stay as they are.
TEST_F(CardListing, ListCommandShowsCorrectedTimes)
{
    const std::string bin = std::string(BBV_TEST_BINARY_DIR) + "/blackbox-viewer";
    if (!fs::exists(bin))
        GTEST_SKIP() << "blackbox-viewer is not built";
    MakeFile("REC", "REC_20140301_120000_D.avi", 1u << 20);
    MakeFile("EVENT", "EVENT_20140301_115959_S.avi", 1u << 20);
    // The child reads the viewer's profile from here.
    const fs::path config = m_dir.string() + "-config";
    fs::remove_all(config);
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because the pointer from getenv need not stay valid once setenv changes
    // the variable.
    const std::string keptConfig = oldConfig ? oldConfig : "";
    // The program started by RunList inherits this environment, so it reads the test's profile and
    // not the user's.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string identity = CardIdentityOf(m_dir.string());
    const std::string asWritten = "REC\t2014.03.01 12:00:00\t0\tREC_20140301_120000_D.avi\n"
                                  "EVT\t2014.03.01 11:59:59\t\tEVENT_20140301_115959_S.avi\n";
    // Noon minus 9 hours is 03:00, and plus 12 hours it is midnight of the next day, so the date
    // moves too. A stored offset applies only with --corrected-times, and an offset on the command
    // line is used in its place. A stored value that can't be read ends with code 1; a malformed,
    // too large or missing offset, or both options together, with code 2.
    const struct {
        const char* stored;  // the profile's value for the card; null: none
        std::string args;
        std::string out;
        int rc;
    } cases[] = {
        // A camera at UTC+9 seen at UTC, one at UTC seen at UTC+9, one an hour off.
        {nullptr, "--list --clock-offset -09:00",
         "REC\t2014.03.01 03:00:00\t0\tREC_20140301_120000_D.avi\n"
         "EVT\t2014.03.01 02:59:59\t\tEVENT_20140301_115959_S.avi\n", 0},
        {nullptr, "--list 0 --clock-offset +09:00", "EVT\t2014.03.01 20:59:59\t\tEVENT_20140301_115959_S.avi\n", 0},
        {nullptr, "--list 1 --clock-offset +12:00", "REC\t2014.03.02 00:00:00\t0\tREC_20140301_120000_D.avi\n", 0},
        {nullptr, "--list --corrected-times", asWritten, 0},
        {"+01:00", "--list 1 --corrected-times", "REC\t2014.03.01 13:00:00\t0\tREC_20140301_120000_D.avi\n", 0},
        {"-00:45", "--list 1 --corrected-times", "REC\t2014.03.01 11:15:00\t0\tREC_20140301_120000_D.avi\n", 0},
        {"+01:00", "--list 1", "REC\t2014.03.01 12:00:00\t0\tREC_20140301_120000_D.avi\n", 0},
        {"+01:00", "--list 1 --clock-offset +00:00", "REC\t2014.03.01 12:00:00\t0\tREC_20140301_120000_D.avi\n", 0},
        {"an hour", "--list --corrected-times", "", 1},
        {nullptr, "--list --clock-offset 9", "", 2},
        {nullptr, "--list --clock-offset +49:00", "", 2},
        {nullptr, "--list --clock-offset", "", 2},
        {nullptr, "--list --corrected-times --clock-offset +01:00", "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + " " + c.args);
        // Each case starts without a profile, otherwise an offset stored for one case would still
        // apply in the next.
        fs::remove_all(config);
        if (c.stored) {
            // The program's own profile, named after it.
            fs::create_directories(config);
            ASSERT_TRUE(WritePrivateProfileString("CameraClock", CardClockKey(identity).c_str(), c.stored,
                                                  (config / "blackbox-viewer.ini").c_str()));
        }
        std::string out;
        EXPECT_EQ(RunList(bin, c.args, &out), c.rc);
        EXPECT_EQ(out, c.out);
    }
    // Later tests in this process get the environment back as it was; a variable that was not set
    // is removed, not left empty.
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    // This folder lies beside the card folder, not in it, so TearDown does not remove it.
    fs::remove_all(config);
}

}  // namespace
