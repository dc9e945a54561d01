/*
 * Checks reading AVI files back: CAVIExtractor opens files that CAVIWriter has just written, and
 * its results are compared with the packets put in. A test builds packets, writes them to one
 * temporary path and, where it needs a bad or unusual file, loads the bytes, patches or cuts them
 * at known offsets and writes them back before opening. The calls follow the order a player needs:
 * Open, optionally SeekToTime, then ParseMedia or ReadFrame until one reports the end. Console
 * messages are captured and compared too, so their exact wording is part of what is tested.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <future>
#include <cstring>
#include <string>
#include <vector>

#include "media/CAVIExtractor.h"
#include "media/CAVIWriter.h"
#include "tests/media/AviTestUtil.h"

using namespace avitest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// One chunk to write: slot is the writer's number for the kind of data (0 front video, 1 rear
// video, 2 audio, 3 text), not the stream number in the file, which shifts with the channel count.
struct Packet {
    int slot;
    std::vector<uint8_t> bytes;
};

// Writer settings. The rear values are passed to the writer even when dual is false; a one-channel
// file must still read back 0 for the rear rate and size.
struct Options {
    bool dual = false;
    int fps0 = 30, fps1 = 15;
    int w0 = 1280, h0 = 720, w1 = 640, h1 = 360;
    int rate = 8000;
};

// Packets with recognisable contents: slot and sequence number in every byte, various lengths
// (odd ones included).
std::vector<Packet> MakePackets(bool dual, int frames)
{
    std::vector<Packet> p;
    for (int i = 0; i < frames; ++i) {
        // Lengths grow by 7, so odd frames have odd payloads (frame 1: 107 bytes) and exercise the
        // pad byte; rear lengths are odd on even frames instead (frame 0: 51).
        p.push_back({0, std::vector<uint8_t>(size_t(100 + i * 7), uint8_t(i))});
        if (dual)
            p.push_back({1, std::vector<uint8_t>(size_t(51 + i * 3), uint8_t(0x40 + i))});
        p.push_back({2, std::vector<uint8_t>(534, uint8_t(0x80 + i))});
        // Text goes with even frames only, so the pattern of chunks is not the same for each
        // frame. The payload holds 0x80 and small values to show that the bytes come back
        // unchanged, not as a string.
        if (i % 2 == 0)
            p.push_back({3, {'M', 0x80, uint8_t(i), 0x7F}});
    }
    return p;
}

// Returns void because gtest's ASSERT macros can be used only in functions that return nothing.
void WriteAvi(const std::string& path, const Options& o, const std::vector<Packet>& packets)
{
    CAVIWriter w;
    w.SetDualChannel(o.dual);
    w.SetVideoSize(0, o.w0, o.h0);
    w.SetVideoSize(1, o.w1, o.h1);
    w.SetFps(0, o.fps0);
    w.SetFps(1, o.fps1);
    w.SetSampleRate(o.rate);
    ASSERT_TRUE(w.Open(path.c_str()));
    for (const Packet& p : packets)
        ASSERT_TRUE(w.AddData(p.bytes.data(), int(p.bytes.size()), p.slot));
    // Close completes the file; the test of unfinished files leaves it out on purpose and gets
    // placeholder sizes and no index.
    ASSERT_GT(w.Close(), 0);
}

// Gives each test the path it rewrites, removed afterwards, and a buffer of kPacketBufferSize
// bytes, the capacity most calls announce to the extractor.
class AviExtractorTest : public testing::Test {
protected:
    void TearDown() override { std::remove(m_path.c_str()); }
    std::string m_path = TempPath("extract.avi");
    std::vector<unsigned char> m_buf = std::vector<unsigned char>(kPacketBufferSize);
};

}  // namespace

TEST_F(AviExtractorTest, ReadsBackEveryPacketInOrder)
{
    for (bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "two channels" : "one channel");
        Options o;
        o.dual = dual;
        const auto packets = MakePackets(dual, 25);
        WriteAvi(m_path, o, packets);

        CAVIExtractor x;
        EXPECT_TRUE(x.Start());
        _tagMediaInfo info;
        const int dataSize = x.Open(m_path.c_str(), &info);
        ASSERT_GT(dataSize, 0);
        const auto bytes = ReadAll(m_path);
        const Layout l{dual};
        // Open returns the size field of the data list itself, and leaves the read position on the
        // first chunk, so ParseMedia can follow at once without a seek.
        EXPECT_EQ(U32(bytes, l.moviList() + 4), uint32_t(dataSize));
        EXPECT_EQ(int(l.firstChunk()), x.Tell());

        EXPECT_EQ(30u, info.nFps0);
        // The writer was given 15 for the rear rate in both rounds; with one channel the reader
        // must report no rear stream at all.
        EXPECT_EQ(dual ? 15u : 0u, info.nFps1);
        EXPECT_EQ(25, info.nFrameCount0);
        EXPECT_EQ(dual ? 25u : 0u, info.nFrameCount1);
        ASSERT_EQ(25u, info.arrChunkOffsets.size());
        EXPECT_EQ(30, x.GetFps(0));
        EXPECT_EQ(dual ? 15 : 0, x.GetFps(1));
        int wh[2];
        EXPECT_EQ(wh, x.GetVideoSize(wh, 0));
        EXPECT_EQ(1280, wh[0]);
        EXPECT_EQ(720, wh[1]);
        x.GetVideoSize(wh, 1);
        EXPECT_EQ(dual ? 640 : 0, wh[0]);
        EXPECT_EQ(dual ? 360 : 0, wh[1]);
        int bits = 0, rate = 0;
        x.GetAudioFormat(&bits, &rate);
        EXPECT_EQ(16, bits);
        EXPECT_EQ(8000, rate);
        // The total counts packets of every kind, not pictures: 25 frames make 63 packets with one
        // channel (25 video, 25 audio, 13 text) and 88 with two.
        EXPECT_EQ(int(packets.size()), x.GetTotalFrames());

        // Tags by slot. Without a rear stream audio and text move down one stream number, so slot
        // 2 is 01wb in one layout and 02wb in the other. Slot 1 does not occur in the first row's
        // packets.
        const char* tags1[4] = {"00dc", "00dc", "01wb", "02tx"};
        const char* tags2[4] = {"00dc", "01dc", "02wb", "03tx"};
        size_t front = 0;
        for (size_t i = 0; i < packets.size(); ++i) {
            char tag[5] = {};
            // The size goes in as the buffer's capacity and comes out as the payload length, so it
            // must be set again before each call; otherwise a short packet would limit the next
            // one.
            int size = kPacketBufferSize;
            const int pos = x.ParseMedia(tag, m_buf.data(), &size);
            ASSERT_GT(pos, 0) << i;
            EXPECT_STREQ((dual ? tags2 : tags1)[packets[i].slot], tag) << i;
            ASSERT_EQ(int(packets[i].bytes.size()), size) << i;
            ASSERT_EQ(0, std::memcmp(packets[i].bytes.data(), m_buf.data(), size_t(size))) << i;
            if (packets[i].slot == 0) {
                // ParseMedia returns the file position of the chunk's header. The index holds the
                // same position with the top bit set, which has to be masked off before the value
                // is used as an offset.
                EXPECT_EQ(uint32_t(pos) | 0x80000000u, info.arrChunkOffsets[front]) << i;
                ++front;
            }
        }
        // The index chunk follows the data list, then the file ends.
        char tag[5] = {};
        int size = kPacketBufferSize;
        EXPECT_GT(x.ParseMedia(tag, m_buf.data(), &size), 0);
        EXPECT_STREQ("idx1", tag);
        CaptureStdout();
        size = kPacketBufferSize;
        // Reading past the end can be repeated: each call fails in the same way and prints its own
        // line.
        EXPECT_EQ(-1, x.ParseMedia(tag, m_buf.data(), &size));
        EXPECT_EQ(-1, x.ParseMedia(tag, m_buf.data(), &size));
        EXPECT_EQ("Read Header Failed\nRead Header Failed\n", GetCapturedStdout());
        x.Close();
        EXPECT_EQ(-1, x.ParseMedia(tag, m_buf.data(), &size));
    }
}

TEST_F(AviExtractorTest, ReadFrameClassifiesTags)
{
    // Chunk tags are patched in a written file; the layout stays valid.
    const struct {
        // The class comes from the last two letters, and for dc also from the number: 00 is front,
        // 01 and 07 are rear, and a number that is not digits counts as front. Other tags give
        // PT_END.
        const char* tag;
        int type;
    } cases[] = {{"00dc", PT_VIDEO_FRONT}, {"01dc", PT_VIDEO_REAR}, {"07dc", PT_VIDEO_REAR},
                 {"xxdc", PT_VIDEO_FRONT}, {"01wb", PT_AUDIO},      {"02wb", PT_AUDIO},
                 {"03tx", PT_TEXT},        {"00db", PT_END},        {"JUNK", PT_END}};
    std::vector<Packet> packets;
    for (size_t i = 0; i < std::size(cases); ++i)
        packets.push_back({0, std::vector<uint8_t>(10, uint8_t(i))});
    WriteAvi(m_path, Options{}, packets);
    auto bytes = ReadAll(m_path);
    // Each chunk takes 18 bytes, an 8-byte header and 10 bytes of payload, so chunk 2 has its tag
    // 36 bytes after the first.
    for (size_t i = 0; i < std::size(cases); ++i)
        std::memcpy(&bytes[Layout{false}.firstChunk() + 18 * i], cases[i].tag, 4);
    WriteAll(m_path, bytes);

    CAVIExtractor x;
    ASSERT_GT(x.Open(m_path.c_str(), nullptr), 0);
    for (const auto& c : cases) {
        int size = kPacketBufferSize;
        EXPECT_EQ(c.type, x.ReadFrame(m_buf.data(), &size)) << c.tag;
        // The size is filled in for unknown tags as well, and the next case reads the next chunk:
        // PT_END here does not stop the reading.
        EXPECT_EQ(10, size);
    }
    int size = kPacketBufferSize;
    EXPECT_EQ(PT_END, x.ReadFrame(m_buf.data(), &size)) << "idx1";
    CaptureStdout();
    // A failed read gives the same PT_END as an unknown chunk; only the printed lines tell the two
    // apart.
    EXPECT_EQ(PT_END, x.ReadFrame(m_buf.data(), &size));
    EXPECT_EQ("Read Header Failed\nm_aviExtractor.ParseMedia failed\n", GetCapturedStdout());
}

TEST_F(AviExtractorTest, OddLengthChunkNeedsRoomForPad)
{
    WriteAvi(m_path, Options{}, {{0, std::vector<uint8_t>(999, 0x33)}, {2, std::vector<uint8_t>(4, 1)}});
    CAVIExtractor x;
    ASSERT_GT(x.Open(m_path.c_str(), nullptr), 0);
    char tag[5];
    // A 999-byte payload is stored as 1000 bytes, so room for 999 is refused. The message shows
    // the unpadded length, hence 999 < 999.
    int size = 999;
    CaptureStdout();
    EXPECT_EQ(-1, x.ParseMedia(tag, m_buf.data(), &size));
    EXPECT_EQ("Wrong Size 999 < 999\n", GetCapturedStdout());

    // Opening again on the same object starts over at the first chunk after the refused read.
    ASSERT_GT(x.Open(m_path.c_str(), nullptr), 0);
    size = 1000;
    m_buf[999] = 0xEE;
    EXPECT_EQ(int(Layout{false}.firstChunk()), x.ParseMedia(tag, m_buf.data(), &size));
    EXPECT_EQ(999, size);
    EXPECT_EQ(0x33, m_buf[998]);
    EXPECT_NE(0xEE, m_buf[999]) << "the pad byte is read after the payload";
    size = 1000;
    // The second chunk starts 1008 bytes later: 8 of header, 999 of payload and 1 of padding. The
    // reported size leaves the pad out.
    EXPECT_EQ(int(Layout{false}.firstChunk()) + 1008, x.ParseMedia(tag, m_buf.data(), &size));
    EXPECT_STREQ("01wb", tag);
}

TEST_F(AviExtractorTest, SixtyFpsClampsGetFpsButNotSeek)
{
    Options o;
    o.fps0 = 60;
    std::vector<Packet> packets;
    for (int i = 0; i < 120; ++i) {
        packets.push_back({0, std::vector<uint8_t>(20, uint8_t(i))});
        packets.push_back({2, std::vector<uint8_t>(8, 0)});
    }
    WriteAvi(m_path, o, packets);
    CAVIExtractor x;
    _tagMediaInfo info;
    ASSERT_GT(x.Open(m_path.c_str(), &info), 0);
    // The reported rate is capped at 30, but seeking must use the stream's real 60: one second is
    // chunk 60, and counting by the reported rate would land on chunk 30.
    EXPECT_EQ(30, x.GetFps(0));
    EXPECT_EQ(30u, info.nFps0);

    // The frame is seconds times 60 with the fraction dropped: 1.99 gives 119.4, so chunk 119, the
    // last of 120; 2.0 gives 120 and is refused. -0.01 gives -0.6, which drops to 0, while -1
    // gives -60. The huge, infinite and NaN times fit no integer frame number and must be refused,
    // not converted.
    const struct {
        float seconds;
        int chunk;  // front chunk reached, -1: refused
    } cases[] = {{0.0f, 0}, {1.0f, 60}, {1.5f, 90}, {1.99f, 119}, {2.0f, -1}, {-0.01f, 0},
                 {-1.0f, -1}, {1e30f, -1}, {NAN, -1}, {INFINITY, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        if (c.chunk < 0) {
            EXPECT_EQ(-1, x.SeekToTime(c.seconds));
            continue;
        }
        ASSERT_EQ(0, x.SeekToTime(c.seconds));
        char tag[5];
        int size = kPacketBufferSize;
        // A successful seek shows in the next ParseMedia, which must deliver exactly the chunk the
        // index names.
        EXPECT_EQ(int(info.arrChunkOffsets[size_t(c.chunk)] & 0x7FFFFFFF), x.ParseMedia(tag, m_buf.data(), &size));
        EXPECT_STREQ("00dc", tag);
        EXPECT_EQ(c.chunk, m_buf[0]);
    }
}

TEST_F(AviExtractorTest, IndexLimit)
{
    // An index entry takes 16 bytes, so 131072 entries are 2097152 bytes, the largest index
    // accepted; one more makes 2097168. The packets are empty to keep the files small, and every
    // second one is front video, hence 65536 front frames.
    for (int entries : {131072, 131073}) {
        SCOPED_TRACE(entries);
        {
            CAVIWriter w;
            ASSERT_TRUE(w.Open(m_path.c_str()));
            for (int i = 0; i < entries; ++i)
                ASSERT_TRUE(w.AddData(nullptr, 0, i % 2 ? 2 : 0));
            w.Close();
        }
        CAVIExtractor x;
        _tagMediaInfo info;
        CaptureStdout();
        EXPECT_EQ(entries == 131072, x.LoadIndex(m_path.c_str(), &info));
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(entries == 131072 ? "" : "Wrong Size 2097152 < 2097168\n", out);
        EXPECT_EQ(entries == 131072 ? 65536 : 0, info.nFrameCount0);
        _tagMediaInfo info2;
        CaptureStdout();
        EXPECT_GT(x.Open(m_path.c_str(), &info2), 0) << "Open proceeds without the index";
        GetCapturedStdout();
        // Without an index the file still opens, but seeking has nothing to look up and fails.
        EXPECT_EQ(entries == 131072 ? 0 : -1, x.SeekToTime(1.0f));
    }
}

TEST_F(AviExtractorTest, ThirdVideoStreamOverwritesSecond)
{
    Options o;
    o.dual = true;
    WriteAvi(m_path, o, MakePackets(true, 3));
    auto b = ReadAll(m_path);
    // Copy the rear stream list once more with other values, and grow the sizes around it.
    std::vector<uint8_t> third(b.begin() + 212, b.begin() + 212 + 124);
    // Offsets inside the copied list: 12 bytes of list header and 8 of chunk header put the stream
    // header at 20, and its 56 bytes plus another chunk header put the video format at 84.
    PutU32(third, 20 + 24, 25000);  // rate: 25 fps
    PutU32(third, 84 + 4, 320);     // width
    PutU32(third, 84 + 8, 200);     // height
    b.insert(b.begin() + 336, third.begin(), third.end());
    // The RIFF size and the header list size both enclose the inserted 124 bytes; unless both
    // grow, the file is refused as inconsistent instead of showing a third stream.
    PutU32(b, 4, U32(b, 4) + 124);
    PutU32(b, 16, U32(b, 16) + 124);
    WriteAll(m_path, b);

    CAVIExtractor x;
    _tagMediaInfo info;
    ASSERT_GT(x.Open(m_path.c_str(), &info), 0);
    int wh[2];
    x.GetVideoSize(wh, 1);
    EXPECT_EQ(320, wh[0]);
    EXPECT_EQ(200, wh[1]);
    EXPECT_EQ(25, x.GetFps(1));
    x.GetVideoSize(wh, 0);
    EXPECT_EQ(1280, wh[0]);
    char tag[5];
    int size = kPacketBufferSize;
    // The data list now starts 124 bytes later, so finding the first chunk shows that its place is
    // taken from the file's sizes, not from a fixed offset.
    EXPECT_GT(x.ParseMedia(tag, m_buf.data(), &size), 0);
    EXPECT_STREQ("00dc", tag);
}

TEST_F(AviExtractorTest, RefusesFilesWhoseHeaderIsWrongOrLies)
{
    Options o;
    o.dual = true;
    WriteAvi(m_path, o, MakePackets(true, 4));
    const auto good = ReadAll(m_path);
    const Layout l{true};
    const size_t movi = l.moviList();
    // Each case changes one 32-bit field of a good file, so a refusal can come only from that
    // field. Several are off by the least amount: 55 or 57 where 56 is right, 41 for 40. The whole
    // file length as RIFF size is 8 too many, since that size leaves out its own 8-byte header.
    const struct {
        const char* what;
        size_t at;
        uint32_t value;  // written little-endian at `at`
    } cases[] = {
        {"no RIFF", 0, 0x46464952 + 1},
        {"no AVI form", 8, 0x20495641 + 1},
        {"main header size", 28, 55},
        {"front stream header size", 104, 57},
        {"front video format size", 168, 41},
        {"audio stream header size", l.audioList() + 16, 40},
        {"audio format size", l.audioStrf() - 4, 18},
        {"header list past the file", 16, 0x7FFFFFF0},
        {"header list past the RIFF size", 4, 400},
        {"stream list past its parent", 92, 116 + 500},
        {"stream list far past its parent", 92, 0xFFFFFFF0},
        {"RIFF size past the file", 4, uint32_t(good.size())},
        {"data list past the file", movi + 4, uint32_t(good.size())},
        {"data list smaller than its type code", movi + 4, 3},
        {"data list size 0", movi + 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = good;
        PutU32(b, c.at, c.value);
        WriteAll(m_path, b);
        CAVIExtractor x;
        EXPECT_EQ(0, x.Open(m_path.c_str(), nullptr));
        _tagMediaInfo info;
        EXPECT_FALSE(x.LoadIndex(m_path.c_str(), &info));
    }

    // Truncated copies: inside the header list, and inside the data (the RIFF size then lies).
    for (size_t cut : {size_t(0), size_t(3), size_t(11), size_t(100), movi - 1, movi + 6, movi + 50, good.size() - 1}) {
        SCOPED_TRACE(cut);
        WriteAll(m_path, std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
        CAVIExtractor x;
        EXPECT_EQ(0, x.Open(m_path.c_str(), nullptr));
    }

    CAVIExtractor x;
    EXPECT_EQ(0, x.Open("/nonexistent-dir/none.avi", nullptr));
    EXPECT_EQ(0, x.Open(nullptr, nullptr));
    WriteAll(m_path, good);
    EXPECT_GT(x.Open(m_path.c_str(), nullptr), 0) << "the unchanged file is good";
}

TEST_F(AviExtractorTest, IndexSizePastTheFileIsRefused)
{
    WriteAvi(m_path, Options{}, MakePackets(false, 4));
    auto b = ReadAll(m_path);
    // The index follows the data list: the list's start, its 8-byte header, then its stated size.
    const size_t idx1 = Layout{false}.moviList() + 8 + U32(b, Layout{false}.moviList() + 4);
    ASSERT_EQ("idx1", Tag(b, idx1));
    // Claims one 16-byte entry more than the file holds. The load must then leave the counts and
    // offsets empty, not partly filled, while plain playback still works.
    PutU32(b, idx1 + 4, U32(b, idx1 + 4) + 16);
    WriteAll(m_path, b);
    CAVIExtractor x;
    _tagMediaInfo info;
    EXPECT_FALSE(x.LoadIndex(m_path.c_str(), &info));
    EXPECT_EQ(0, info.nFrameCount0);
    EXPECT_TRUE(info.arrChunkOffsets.empty());
    EXPECT_GT(x.Open(m_path.c_str(), nullptr), 0);
    EXPECT_EQ(-1, x.SeekToTime(0.0f));
}

TEST_F(AviExtractorTest, UnfinishedFilePlaysToItsEnd)
{
    const auto packets = MakePackets(false, 6);
    {
        CAVIWriter w;
        ASSERT_TRUE(w.Open(m_path.c_str()));
        for (const Packet& p : packets)
            ASSERT_TRUE(w.AddData(p.bytes.data(), int(p.bytes.size()), p.slot));
    }  // never closed: placeholder sizes, no index
    const auto whole = ReadAll(m_path);
    // Whole, and cut in the middle of the last chunk.
    for (size_t cut : {whole.size(), whole.size() - 5}) {
        SCOPED_TRACE(cut);
        WriteAll(m_path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
        CAVIExtractor x;
        _tagMediaInfo info;
        ASSERT_GT(x.Open(m_path.c_str(), &info), 0);
        EXPECT_EQ(0, info.nFrameCount0);
        // The last packet is 534 bytes of audio. Cutting 5 bytes leaves it incomplete, so it is
        // dropped whole and 14 of the 15 packets arrive.
        const size_t expect = cut == whole.size() ? packets.size() : packets.size() - 1;
        size_t got = 0;
        for (;;) {
            char tag[5];
            int size = kPacketBufferSize;
            // Captured on every turn because the call that meets the end may print, and which one
            // that is is not known beforehand.
            CaptureStdout();
            const int r = x.ParseMedia(tag, m_buf.data(), &size);
            GetCapturedStdout();
            if (r < 0)
                break;
            // Must come before the comparison: an extra packet would otherwise index past the end
            // of the list.
            ASSERT_LT(got, packets.size());
            ASSERT_EQ(int(packets[got].bytes.size()), size);
            ++got;
        }
        EXPECT_EQ(expect, got);
    }
}

TEST_F(AviExtractorTest, ChunkPastTheFileEndIsNotDelivered)
{
    WriteAvi(m_path, Options{}, MakePackets(false, 2));
    auto b = ReadAll(m_path);
    PutU32(b, Layout{false}.firstChunk() + 4, 500000);
    WriteAll(m_path, b);
    CAVIExtractor x;
    ASSERT_GT(x.Open(m_path.c_str(), nullptr), 0);
    char tag[5];
    int size = kPacketBufferSize;
    EXPECT_EQ(-1, x.ParseMedia(tag, m_buf.data(), &size));
    size = 16;
    CaptureStdout();
    // Rounding this length up to even in 32 bits would give 0 and seem to fit any buffer.
    PutU32(b, Layout{false}.firstChunk() + 4, 0xFFFFFFFF);  // rounds up past 32 bits
    WriteAll(m_path, b);
    ASSERT_GT(x.Open(m_path.c_str(), nullptr), 0);
    // With the largest int as capacity, a signed comparison would let the length through, since it
    // reads as -1. The refusal must come before any read, as m_buf is not really that big.
    size = 0x7FFFFFFF;
    EXPECT_EQ(-1, x.ParseMedia(tag, m_buf.data(), &size));
    EXPECT_EQ("Wrong Size 2147483647 < -1\n", GetCapturedStdout());
}

TEST(AviExtractorNoFile, OperationsWithoutAFile)
{
    CAVIExtractor x;
    char buf[8];
    char tag[5];
    int size = 8;
    EXPECT_EQ(0, x.Read(buf, 8));
    EXPECT_EQ(0, x.Seek(0, SEEK_SET));
    EXPECT_EQ(0, x.Tell());
    EXPECT_EQ(-1, x.ParseMedia(tag, reinterpret_cast<unsigned char*>(buf), &size));
    EXPECT_EQ(-1, x.SeekToTime(0.0f));
    EXPECT_EQ(0, x.GetFps(0));
    // A channel number out of range gives 0, and below a size of 0, just as a missing stream does.
    EXPECT_EQ(0, x.GetFps(5));
    EXPECT_EQ(0, x.GetTotalFrames());
    EXPECT_FALSE(x.SeekReportsTime());
    // Filled with 7 so that the zero read back proves the call wrote it.
    int wh[2] = {7, 7};
    x.GetVideoSize(wh, 3);
    EXPECT_EQ(0, wh[0]);
    x.Close();
}

TEST_F(AviExtractorTest, AFifoIsRefusedWithoutWaitingForAWriter)
{
    const std::string fifo = TempPath("extract.fifo.avi");
    // A fifo left over from an interrupted run would make mkfifo fail.
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Runs on another thread because a plain open of a fifo for reading waits until someone opens
    // it for writing, which would hang the whole test.
    auto opened = std::async(std::launch::async, [&] {
        CAVIExtractor x;
        return x.Open(fifo.c_str(), nullptr);
    });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A non-blocking open for writing succeeds only while a reader has the fifo open or is
        // waiting in its open. Without this the future's destructor would wait for the thread
        // forever.
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets the blocked open return
        ADD_FAILURE() << "the open waits for a writer";
        // The write end stays open until the extractor's call has returned.
        opened.wait();
        ::close(w);
    } else {
        EXPECT_EQ(opened.get(), 0);
    }
    std::remove(fifo.c_str());
}
