// The card library's listings kept between calls: what a card poll and a call that finds a file
// changed make the listing show, and how many directory scans each operation costs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/CCardFolder.h"
#include "platform/CardLib.h"
#include "tests/platform/CardFixture.h"

namespace {

using cardtest::RecordingShape;

// Equality covers name and size, so comparing two listings also checks their order and catches a
// recording whose length changed under an unchanged name. A replacement of equal size compares
// equal and has to be told apart by its frame rate.
struct Listed {
    std::string name;
    uint64_t size;
    bool operator==(const Listed& o) const { return name == o.name && size == o.size; }
};

std::ostream& operator<<(std::ostream& os, const Listed& l) { return os << l.name << " " << l.size; }

// What the browser asks for: count, then the list.
std::vector<Listed> List(HCARDLIB h, int kind)
{
    const unsigned count = CardLib_GetCount(h, 1, kind);
    // One spare slot keeps the buffers non-empty when the count is 0. Names lie at a fixed stride
    // of kCardNameSize and are read up to their first NUL.
    std::vector<char> names(kCardNameSize * (count + 1), 0);
    std::vector<uint64_t> sizes(count + 1, 0);
    std::vector<uint32_t> indexes(count + 2, 0);
    const int n = CardLib_GetList(h, 1, kind, count, names.data(), sizes.data(), indexes.data());
    std::vector<Listed> out;
    // The returned number bounds the loop, not the count asked for, so a shorter list gives fewer
    // entries and a negative result gives an empty one.
    for (int i = 0; i < n; ++i)
        out.push_back({std::string(names.data() + i * kCardNameSize), sizes[i]});
    return out;
}

// Front frame count of an open by name (0 when nothing opened), and its front frame rate.
int OpenByName(HCARDLIB h, const std::string& name, int* fps = nullptr)
{
    // Everything starts at zero, so an open that writes nothing reads as 0 frames at rate 0, which
    // is what the removed case expects.
    uint8_t header[kCardHeaderSize] = {};
    uint16_t count0 = 0, count1 = 0;
    char buffer[256] = {}, info[kCardInfoSize] = {}, scratch[40] = {};
    CardLib_OpenByName(h, name.c_str(), header, &count0, &count1, buffer, info, scratch);
    if (fps)
        *fps = header[3];
    return count0;
}

// What the card reader does to open a recording by name and start reading it.
int OpenAndStart(HCARDLIB h, int kind, const std::string& name, int* fps = nullptr)
{
    const int frames = OpenByName(h, name, fps);
    // The position is looked up after the open, so it comes from the listing as the open left it.
    // This runs even when the open gave 0 frames.
    CardLib_StartRead(h, kind, 0, CardLib_GetPositionByName(h, kind, name.c_str()));
    return frames;
}

// Measured from the file on disk at the time of the call, so expected sizes must be taken after a
// change has been applied.
uint64_t FileSize(const std::string& path) { return cardtest::ReadAll(path).size(); }

// Each test gets a folder with two regular recordings of 24 and 48 frames and one event of 24,
// already polled once. The card folder is set without a handle, so TearDown has to reset it for
// whatever runs next. Tests also call TearDown and SetUp themselves to start a case afresh.
class CardListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = cardtest::TempDir(std::string("listing_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(m_dir.empty());
        cardtest::MakeFolder(m_dir + "/REC");
        cardtest::MakeFolder(m_dir + "/EVENT");
        ASSERT_TRUE(cardtest::WriteRecording(Rec("REC_20140301_100000_D.avi"), RecordingShape{24}));
        ASSERT_TRUE(cardtest::WriteRecording(Rec("REC_20140301_110000_D.avi"), RecordingShape{48}));
        ASSERT_TRUE(cardtest::WriteRecording(m_dir + "/EVENT/EVENT_20140301_120000_S.avi", RecordingShape{24, 30, false}));
        CardLib_SetCardFolder(m_dir);
        m_h = CardLib_Create();
        Poll();
    }
    void TearDown() override
    {
        CardLib_Destroy(m_h);
        CardLib_SetCardFolder("");
        cardtest::RemoveTree(m_dir);
    }
    std::string Rec(const std::string& name) const { return m_dir + "/REC/" + name; }
    void Poll()
    {
        // Starting from 0 makes a poll that leaves the value untouched fail the assertion.
        char card = 0;
        CardLib_GetCard(m_h, &card);
        ASSERT_NE(card, 0);
    }
    // Names must be given in listing order and are looked up under REC only, so this does not
    // serve events.
    std::vector<Listed> Expected(const std::vector<std::string>& names) const
    {
        std::vector<Listed> out;
        for (const auto& n : names)
            out.push_back({n, FileSize(Rec(n))});
        return out;
    }

    std::string m_dir;
    HCARDLIB m_h = nullptr;
};

// A change made to the folder between two polls, and the listing after the next poll.
struct FolderChange {
    const char* what;
    // Receives the REC folder, not a file. A plain function pointer is enough because the lambdas
    // capture nothing.
    void (*apply)(const std::string& rec);
    std::vector<std::string> after;
};

// In the last three changes the names stay as they were, so only the sizes show whether the
// listing was read again. A recording cut to nothing stays listed, with size 0.
const FolderChange kChanges[] = {
    {"a recording added",
     [](const std::string& rec) { cardtest::WriteRecording(rec + "/REC_20140301_120000_D.avi", RecordingShape{24}); },
     {"REC_20140301_100000_D.avi", "REC_20140301_110000_D.avi", "REC_20140301_120000_D.avi"}},
    {"a recording removed", [](const std::string& rec) { ::unlink((rec + "/REC_20140301_100000_D.avi").c_str()); },
     {"REC_20140301_110000_D.avi"}},
    {"a recording rewritten longer",
     [](const std::string& rec) { cardtest::WriteRecording(rec + "/REC_20140301_100000_D.avi", RecordingShape{96}); },
     {"REC_20140301_100000_D.avi", "REC_20140301_110000_D.avi"}},
    {"a recording that grows as it is written",
     [](const std::string& rec) {
         // Append mode leaves the existing content in place, so the file grows by exactly the 4
         // bytes of JUNK.
         std::FILE* f = std::fopen((rec + "/REC_20140301_110000_D.avi").c_str(), "ab");
         std::fputs("JUNK", f);
         std::fclose(f);
     },
     {"REC_20140301_100000_D.avi", "REC_20140301_110000_D.avi"}},
    {"a recording cut to nothing", [](const std::string& rec) { ::truncate((rec + "/REC_20140301_110000_D.avi").c_str(), 0); },
     {"REC_20140301_100000_D.avi", "REC_20140301_110000_D.avi"}},
};

TEST_F(CardListingTest, ThePollShowsWhatChangedSinceTheLastOne)
{
    for (const FolderChange& c : kChanges) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once, so the old handle and folder go first. The
        // SetUp of the last pass is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        // Listing before the change matters: it leaves a kept listing that the poll must then
        // replace.
        ASSERT_EQ(List(m_h, CARD_KIND_REGULAR), Expected({"REC_20140301_100000_D.avi", "REC_20140301_110000_D.avi"}));
        c.apply(m_dir + "/REC");
        Poll();
        EXPECT_EQ(List(m_h, CARD_KIND_REGULAR), Expected(c.after));
        // Another handle of the process sees the same listing.
        HCARDLIB other = CardLib_Create();
        EXPECT_EQ(List(other, CARD_KIND_REGULAR), Expected(c.after));
        CardLib_Destroy(other);
    }
}

TEST_F(CardListingTest, ACallThatFindsAFileChangedReadsTheListingAgain)
{
    const std::string early = "REC_20140301_100000_D.avi";
    const std::string later = "REC_20140301_110000_D.avi";
    const struct {
        const char* what;
        void (*apply)(const std::string& path);
        int frames, fps;  // what the open of `early` gives afterwards
        bool listed;
    } cases[] = {
        {"rewritten longer", [](const std::string& p) { cardtest::WriteRecording(p, RecordingShape{96}); }, 96, 30, true},
        {"replaced by one of the same size",
         [](const std::string& p) {
             // Built beside the target and renamed over it, so the path leads to a different file
             // of equal size. Only the rate of 15 instead of 30 reveals the swap.
             cardtest::WriteRecording(p + ".new", RecordingShape{24, 15});
             std::rename((p + ".new").c_str(), p.c_str());
         },
         24, 15, true},
        {"removed", [](const std::string& p) { ::unlink(p.c_str()); }, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_EQ(List(m_h, CARD_KIND_REGULAR).size(), 2u);
        const uint64_t sizeBefore = FileSize(Rec(early));
        c.apply(Rec(early));
        // No poll: the open finds the change itself.
        int fps = -1;
        EXPECT_EQ(OpenAndStart(m_h, CARD_KIND_REGULAR, early, &fps), c.frames);
        EXPECT_EQ(fps, c.fps);
        int fronts = 0;
        // The bound turns a read that never ends into a wrong count instead of a hang. For the
        // removed case the count must be 0; 48 would mean reading had started on the later
        // recording.
        for (int i = 0; i < 1000; ++i) {
            uint8_t channel = 255, kind = 255, flag = 255;
            static uint8_t buf[1 << 20];
            // Passed by pointer along with the buffer, so the capacity is set again for each
            // frame.
            int size = sizeof buf, scratch = 0;
            if (CardLib_ReadFrame(m_h, &channel, &kind, &flag, &size, buf, &scratch) != 0)
                break;
            fronts += (kind == 0 || kind == 2) && channel == 0;
        }
        EXPECT_EQ(fronts, c.frames) << "reading starts on the recording opened";
        // And the listing says so before the next poll.
        const std::vector<Listed> now = List(m_h, CARD_KIND_REGULAR);
        if (c.listed) {
            ASSERT_EQ(now, Expected({early, later}));
            // The same-size replacement keeps 24 frames and its old size, so only the 96-frame
            // rewrite can be checked for a new one.
            if (c.frames != 24) {
                EXPECT_NE(now[0].size, sizeBefore);
            }
        } else {
            EXPECT_EQ(now, Expected({later}));
        }
    }

    // A file added since the listing was read is found by name, and listed from then on.
    TearDown();
    SetUp();
    ASSERT_EQ(List(m_h, CARD_KIND_REGULAR).size(), 2u);
    // This name sorts before the other two, so both move down one position, and its 72 frames
    // cannot be mistaken for their 24 or 48.
    ASSERT_TRUE(cardtest::WriteRecording(Rec("REC_20140301_090000_D.avi"), RecordingShape{72}));
    EXPECT_EQ(OpenAndStart(m_h, CARD_KIND_REGULAR, "REC_20140301_090000_D.avi"), 72);
    EXPECT_EQ(List(m_h, CARD_KIND_REGULAR), Expected({"REC_20140301_090000_D.avi", early, later}));
}

// The expectations form one sequence: each scan count depends on what the steps before it left
// read or made stale, so they cannot be reordered freely.
TEST_F(CardListingTest, DirectoryScansPerOperation)
{
    // Zero-size entries beside the recordings: the browser probes each with an open by index.
    for (int i = 0; i < 20; ++i) {
        char name[64];
        // The later date puts these 20 entries after the two real recordings, at positions 2 to
        // 21.
        std::snprintf(name, sizeof name, "REC_20140302_%06d_D.avi", i);
        cardtest::WriteText(Rec(name), "");
    }
    Poll();
    // The counter belongs to the class, not to a handle, so the cost of an operation is the
    // difference around it.
    const auto scans = [](auto&& operation) {
        const uint64_t before = CCardFolder::DirectoryScans();
        operation();
        return CCardFolder::DirectoryScans() - before;
    };
    const auto browse = [&] {
        const std::vector<Listed> list = List(m_h, CARD_KIND_REGULAR);
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].size != 0)
                continue;
            uint8_t header[kCardHeaderSize] = {};
            uint16_t c0 = 0, c1 = 0;
            char buffer[256] = {}, info[kCardInfoSize] = {}, scratch[40] = {};
            // The listing index doubles as the position to open, so the probes rely on the list
            // just read still being current.
            CardLib_OpenByIndex(m_h, list[i].name.c_str(), static_cast<int>(i), header, &c0, &c1, buffer, info, scratch);
        }
        EXPECT_EQ(list.size(), 22u);
    };
    const auto play = [&] { EXPECT_EQ(OpenAndStart(m_h, CARD_KIND_REGULAR, "REC_20140301_110000_D.avi"), 48); };
    const auto playOtherKind = [&] { EXPECT_EQ(OpenAndStart(m_h, CARD_KIND_EVENT, "EVENT_20140301_120000_S.avi"), 24); };

    EXPECT_EQ(scans(browse), 1u) << "count, list and every probe share one reading of the folder";
    EXPECT_EQ(scans(browse), 0u) << "no poll since";
    EXPECT_EQ(scans(play), 0u) << "an open by name is a lookup";
    EXPECT_EQ(scans(playOtherKind), 0u) << "a kind never listed is not read for one open";
    EXPECT_EQ(scans([&] { Poll(); }), 0u) << "the poll itself reads no folder";
    EXPECT_EQ(scans(play), 0u) << "after a poll, an unchanged recording opens without a listing";
    // Nothing on the card changed here, so the poll alone is enough to make the next listing read
    // the folder again.
    EXPECT_EQ(scans(browse), 1u) << "after a poll, the listing is read again once";
    EXPECT_EQ(scans([&] { EXPECT_NE(CardLib_RecordingPath(m_h, "EVENT_20140301_120000_S.avi"), ""); }), 0u);
    // Position 21 is the last of the 22 entries. This lookup and the next cost nothing because the
    // browse above has just refreshed the listing.
    EXPECT_EQ(scans([&] { EXPECT_EQ(CardLib_GetPositionByIndex(m_h, CARD_KIND_REGULAR, 21), 21); }), 0u);
    EXPECT_EQ(scans([&] { EXPECT_EQ(CardLib_GetPositionByName(m_h, CARD_KIND_REGULAR, "REC_20140301_100000_D.avi"), 0); }), 0u);
    // A name in another case is still found, through the listings.
    EXPECT_EQ(OpenByName(m_h, "rec_20140301_110000_d.AVI"), 48);
}

TEST_F(CardListingTest, HandlesOnTwoThreadsShareTheListing)
{
    // The window thread lists and polls while a reader thread opens by name with a handle of
    // its own: both always see a whole listing, and the opens always find their recording.
    std::atomic<bool> stop{false};
    std::atomic<int> opened{0}, missed{0};
    std::thread reader([&] {
        HCARDLIB h = CardLib_Create();
        // Misses are counted rather than asserted in the loop, and any frame count other than 48
        // is one.
        while (!stop.load()) {
            (OpenByName(h, "REC_20140301_110000_D.avi") == 48 ? opened : missed)++;
        }
        CardLib_Destroy(h);
    });
    int lists = 0;
    // Stops at 200 listings or 200 successful opens, whichever comes first.
    for (; lists < 200 && opened.load() < 200; ++lists) {
        Poll();
        EXPECT_EQ(List(m_h, CARD_KIND_REGULAR), Expected({"REC_20140301_100000_D.avi", "REC_20140301_110000_D.avi"}));
    }
    // The listings may finish before the reader has done much, so wait until at least 20 opens
    // have succeeded alongside or after them.
    while (opened.load() < 20)
        std::this_thread::yield();
    stop.store(true);
    // The reader uses this function's locals by reference, so it must end before they go; joining
    // also makes the missed count final.
    reader.join();
    EXPECT_EQ(missed.load(), 0);
}

}  // namespace
