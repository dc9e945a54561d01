// A recording read through a card that misbehaves (the fault layer of tests/support/CardFaults.h):
// short reads and interrupted reads are no errors; a region that cannot be read costs only the
// chunks in it, and its byte ranges are named; a file that grows while read is read whole and
// said to have changed; a FIFO named like a recording is refused without blocking; text chunks
// past the last picture can be left unread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "platform/CCardRecordingFile.h"
#include "tests/platform/CardFixture.h"
#include "tests/support/CardFaults.h"
#include "tests/support/WaitUntil.h"

namespace {

using cardtest::RecordingShape;
using Range = CCardRecordingFile::ByteRange;

size_t FindTag(const std::vector<uint8_t>& b, const char* tag)
{
    return std::string(b.begin(), b.end()).find(tag);
}

// No index, "0000" sizes: a file the camera never finished, which the open walks.
std::vector<uint8_t> Unfinished(std::vector<uint8_t> b)
{
    b.resize(FindTag(b, "idx1"));
    std::memcpy(&b[4], "0000", 4);
    std::memcpy(&b[FindTag(b, "movi") - 4], "0000", 4);
    return b;
}

struct Chunk {
    uint64_t at;  // header offset
    uint32_t size;
    char tag[5];
};

// The data list's chunks of a file of the writer's layout.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& b)
{
    std::vector<Chunk> out;
    uint64_t at = FindTag(b, "movi") + 4;
    while (at + 8 <= b.size()) {
        Chunk c{};
        std::memcpy(c.tag, &b[at], 4);
        c.at = at;
        c.size = uint32_t(b[at + 4]) | uint32_t(b[at + 5]) << 8 | uint32_t(b[at + 6]) << 16 | uint32_t(b[at + 7]) << 24;
        if (std::strcmp(c.tag, "idx1") == 0 || at + 8 + c.size > b.size())
            break;
        out.push_back(c);
        at += 8 + c.size + (c.size & 1);
    }
    return out;
}

struct Read {
    CCardRecordingFile::ReadResult end = CCardRecordingFile::READ_END;
    std::vector<std::vector<uint8_t>> frames;  // payloads handed out, in order
    int passedOver = 0;
    int front = 0;
};

Read ReadAll(CCardRecordingFile& r)
{
    Read out;
    std::vector<uint8_t> buf(1 << 20);
    CCardRecordingFile::Frame f;
    for (;;) {
        const auto got = r.ReadNext(buf.data(), int(buf.size()), &f);
        if (got == CCardRecordingFile::READ_FRAME) {
            out.frames.emplace_back(buf.begin(), buf.begin() + f.size);
            out.front += f.channel == 0 && (f.kind == CCardRecordingFile::FRAME_KEY || f.kind == CCardRecordingFile::FRAME_VIDEO);
        } else if (got == CCardRecordingFile::READ_TOO_BIG) {
            ++out.passedOver;
        } else {
            out.end = got;
            return out;
        }
    }
}

class CardReadFaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = cardtest::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(m_dir.empty());
        m_path = m_dir + "/REC_20140301_120000_D.avi";
        RecordingShape s;
        s.frames = 240;
        s.frontExtra = 700;
        ASSERT_TRUE(cardtest::WriteRecording(m_path, s));
        m_good = cardtest::ReadAll(m_path);
        m_frames = s.frames;
    }
    void TearDown() override { cardtest::RemoveTree(m_dir); }
    void Write(const std::vector<uint8_t>& b) { cardtest::WriteText(m_path, std::string(b.begin(), b.end())); }

    std::string m_dir, m_path;
    std::vector<uint8_t> m_good;
    int m_frames = 0;
};

TEST_F(CardReadFaultsTest, ShortAndInterruptedReadsReadAGoodRecordingWhole)
{
    const struct {
        const char* what;
        size_t shortTo;
        int interruptEvery;
    } faults[] = {
        {"one byte at a time", 1, 0},
        {"seven bytes at a time (less than a chunk header)", 7, 0},
        {"a sector less one", 511, 0},
        {"every second read interrupted", 0, 2},
        {"short and interrupted", 13, 3},
    };
    for (const bool walked : {false, true}) {
        Write(walked ? Unfinished(m_good) : m_good);
        CCardRecordingFile clean;
        ASSERT_TRUE(clean.Open(m_path));
        const Read want = ReadAll(clean);
        ASSERT_EQ(want.end, CCardRecordingFile::READ_END);
        ASSERT_EQ(want.front, m_frames);
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(f.what) + (walked ? ", walked" : ", indexed"));
            cardfaults::Faults spec;
            spec.shortTo = f.shortTo;
            spec.interruptEvery = f.interruptEvery;
            cardfaults::Scope scope(spec);
            CCardRecordingFile r;
            ASSERT_TRUE(r.Open(m_path)) << r.LastOpenResult();
            EXPECT_EQ(r.FrameCount(0), m_frames);
            EXPECT_EQ(r.AccCount(), clean.AccCount());
            EXPECT_EQ(r.GpsCount(), clean.GpsCount());
            const Read got = ReadAll(r);
            EXPECT_EQ(got.end, CCardRecordingFile::READ_END);
            EXPECT_EQ(got.passedOver, 0);
            EXPECT_TRUE(got.frames == want.frames) << got.frames.size() << " of " << want.frames.size();
            EXPECT_TRUE(r.UnreadableRanges().empty());
        }
    }
}

TEST_F(CardReadFaultsTest, AnUnreadableRegionCostsOnlyTheChunksInIt)
{
    // 10 KiB at 40 % of the file, sector-aligned as a card's bad region is.
    const uint64_t begin = (m_good.size() * 2 / 5) / 512 * 512;
    const Range bad{begin, begin + 10240};
    for (const bool walked : {false, true}) {
        SCOPED_TRACE(walked ? "walked (no index): resynced on the next header" : "indexed");
        const std::vector<uint8_t> file = walked ? Unfinished(m_good) : m_good;
        Write(file);
        // What a read that skips exactly the chunks touching the region gives.
        std::vector<std::vector<uint8_t>> want;
        int lostFront = 0;
        for (const Chunk& c : Chunks(file)) {
            const bool touches = c.at < bad.end && c.at + 8 + c.size > bad.begin;
            if (touches) {
                lostFront += std::strcmp(c.tag, "00dc") == 0;
                continue;
            }
            want.emplace_back(file.begin() + long(c.at + 8), file.begin() + long(c.at + 8 + c.size));
        }
        ASSERT_GT(lostFront, 0);

        cardfaults::Faults spec;
        spec.failing = {bad};
        cardfaults::Scope scope(spec);
        CCardRecordingFile r;
        ASSERT_TRUE(r.Open(m_path));
        Read got = ReadAll(r);
        EXPECT_EQ(got.end, CCardRecordingFile::READ_END) << "the end is the recording's own";
        EXPECT_EQ(got.front, m_frames - lostFront);
        // Pictures that follow a lost one are still handed out: the caller decides what it
        // does until the next key frame. Those the read lost are passed over (indexed) or
        // not found at all (walked: their headers lay in the region).
        EXPECT_TRUE(got.frames == want) << got.frames.size() << " chunks read, " << want.size() << " expected";
        EXPECT_EQ(r.UnreadableRanges(), std::vector<Range>{bad}) << "the sectors that failed, merged";
        EXPECT_EQ(r.AnnouncedFrontFrames(), m_frames);
    }
}

TEST_F(CardReadFaultsTest, ReadsThatFailEverywherePassEveryChunkOverAndNameTheSpan)
{
    // A card whose every read after the open fails. What the open read ahead (the first
    // window) is handed out; every chunk after it is passed over, and the span from there to
    // the last chunk is named as one range. The file is far smaller than the give-up span, so
    // reading goes on to the end.
    RecordingShape s;
    s.frames = 240;
    s.frontExtra = 12000;  // about 3 MB: several windows
    ASSERT_TRUE(cardtest::WriteRecording(m_path, s));
    const std::vector<uint8_t> file = cardtest::ReadAll(m_path);
    CCardRecordingFile r;
    ASSERT_TRUE(r.Open(m_path));
    cardfaults::Faults spec;
    spec.failing = {{0, ~0ull}};
    cardfaults::Scope scope(spec);
    std::vector<uint8_t> buf(1 << 20);
    CCardRecordingFile::Frame f;
    CCardRecordingFile::ReadResult got;
    int passed = 0, read = 0;
    while ((got = r.ReadNext(buf.data(), int(buf.size()), &f)) == CCardRecordingFile::READ_TOO_BIG ||
           got == CCardRecordingFile::READ_FRAME) {
        if (got == CCardRecordingFile::READ_FRAME) {
            EXPECT_EQ(passed, 0) << "no chunk is handed out after one that failed";
            ++read;
        } else {
            ++passed;
        }
    }
    EXPECT_EQ(got, CCardRecordingFile::READ_END);
    EXPECT_GT(passed, r.ChunkCount() / 2);
    EXPECT_EQ(read + passed, r.ChunkCount());
    ASSERT_EQ(r.UnreadableRanges().size(), 1u);
    EXPECT_LE(r.UnreadableRanges()[0].end, FindTag(file, "idx1"));
    EXPECT_GE(r.UnreadableRanges()[0].end + 8, FindTag(file, "idx1")) << "up to the last chunk";
}

TEST_F(CardReadFaultsTest, AFileThatGrowsWhileReadIsReadWholeAndSaidToHaveChanged)
{
    Write(Unfinished(m_good));
    CCardRecordingFile r;
    ASSERT_TRUE(r.Open(m_path));
    const int chunks = r.ChunkCount();
    std::vector<uint8_t> buf(1 << 20);
    CCardRecordingFile::Frame f;
    ASSERT_EQ(r.ReadNext(buf.data(), int(buf.size()), &f), CCardRecordingFile::READ_FRAME);
    {
        std::ofstream more(m_path, std::ios::binary | std::ios::app);
        more.write("01wb\x04\0\0\0abcd", 12);  // the camera goes on recording
    }
    int frames = 1;
    CCardRecordingFile::ReadResult got;
    while ((got = r.ReadNext(buf.data(), int(buf.size()), &f)) == CCardRecordingFile::READ_FRAME)
        ++frames;
    EXPECT_EQ(frames, chunks) << "every chunk the open found";
    EXPECT_EQ(got, CCardRecordingFile::READ_CHANGED);
}

// The reader looks at the file at each refill of its window and at the end, not at each chunk:
// a recording of several windows that is cut or rewritten while it is read ends as changed no
// later than at the refill after the change, one appended to is read whole and ends as changed.
TEST_F(CardReadFaultsTest, AChangeShowsAtTheNextRefillOfTheWindow)
{
    RecordingShape s;
    s.frames = 240;
    s.frontExtra = 20000;  // about 5 MiB: several windows
    ASSERT_TRUE(cardtest::WriteRecording(m_path, s));
    const std::vector<uint8_t> source = cardtest::ReadAll(m_path);
    const std::vector<Chunk> chunks = Chunks(source);
    ASSERT_GT(source.size(), 4 * CCardRecordingFile::kWindowBytes);
    // The chunks the open's window holds whole (it is filled from the first chunk on).
    size_t held = 0;
    while (held < chunks.size() && chunks[held].at + 8 + chunks[held].size <= chunks[0].at + CCardRecordingFile::kWindowBytes)
        ++held;
    const struct {
        const char* what;
        void (*change)(const std::string& path, size_t size);
        bool readWhole;
    } cases[] = {
        {"cut", [](const std::string& path, size_t size) { ASSERT_EQ(::truncate(path.c_str(), off_t(size / 2)), 0); },
         false},
        {"rewritten in place",
         [](const std::string& path, size_t) {
             const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         false},
        {"appended to",
         [](const std::string& path, size_t) {
             std::ofstream more(path, std::ios::binary | std::ios::app);
             more.write("01wb\x04\0\0\0abcd", 12);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(source);
        CCardRecordingFile r;
        ASSERT_TRUE(r.Open(m_path));
        ASSERT_EQ(size_t(r.ChunkCount()), chunks.size());
        std::vector<uint8_t> buf(1 << 20);
        CCardRecordingFile::Frame f;
        ASSERT_EQ(r.ReadNext(buf.data(), int(buf.size()), &f), CCardRecordingFile::READ_FRAME);
        c.change(m_path, source.size());
        size_t frames = 1;
        CCardRecordingFile::ReadResult got;
        while ((got = r.ReadNext(buf.data(), int(buf.size()), &f)) == CCardRecordingFile::READ_FRAME)
            ++frames;
        EXPECT_EQ(got, CCardRecordingFile::READ_CHANGED);
        if (c.readWhole)
            EXPECT_EQ(frames, chunks.size());
        else
            EXPECT_LE(frames, held) << "the change shows at the first refill after it";
        EXPECT_EQ(r.ReadNext(buf.data(), int(buf.size()), &f), CCardRecordingFile::READ_CHANGED) << "and it stays";
    }
}

TEST_F(CardReadFaultsTest, AFifoNamedLikeARecordingIsRefusedWithoutBlocking)
{
    const std::string fifo = m_dir + "/REC_20140301_120100_D.avi";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto open = std::async(std::launch::async, [&] {
        CCardRecordingFile r;
        return r.Open(fifo) ? CCardRecordingFile::OPEN_OK : r.LastOpenResult();
    });
    if (open.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets a blocked open return
        ADD_FAILURE() << "the open waits for a writer";
        open.wait();
        ::close(w);
        return;
    }
    EXPECT_EQ(open.get(), CCardRecordingFile::OPEN_UNREADABLE);
}

TEST_F(CardReadFaultsTest, TextPastTheLastPictureIsLeftUnreadWhenAskedTo)
{
    std::vector<uint8_t> b = Unfinished(m_good);
    for (int i = 0; i < 5000; ++i) {
        const char line[] = "03tx\x02\0\0\0M1";
        b.insert(b.end(), line, line + 10);
    }
    Write(b);
    CCardRecordingFile r;
    ASSERT_TRUE(r.Open(m_path));
    const Read all = ReadAll(r);
    r.SetEndWithPictures(true);
    r.Rewind();
    const Read pictures = ReadAll(r);
    EXPECT_EQ(all.frames.size(), pictures.frames.size() + 5000);
    EXPECT_EQ(pictures.front, m_frames);
    EXPECT_EQ(pictures.end, CCardRecordingFile::READ_END);
}

TEST_F(CardReadFaultsTest, AHeldReadWaitsUntilReleased)
{
    // The stalled card of the fault layer: the open waits in its first read until the test
    // lets it go, then reads the recording as usual.
    Write(m_good);
    cardfaults::Faults spec;
    spec.hold = true;
    cardfaults::Scope scope(spec);
    auto open = std::async(std::launch::async, [&] {
        CCardRecordingFile r;
        return r.Open(m_path) ? r.FrameCount(0) : -1;
    });
    ASSERT_TRUE(WaitUntil([] { return cardfaults::Shared().waiting.load() > 0; }));
    EXPECT_EQ(open.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    cardfaults::Release();
    EXPECT_EQ(open.get(), m_frames);
}

}  // namespace
