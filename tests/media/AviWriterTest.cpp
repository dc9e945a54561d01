/*
 * Drives the AVI writer through open, add and close, and compares the finished file, read back
 * into memory, with the positions in Layout. Slots 0 to 3 stand for front video, rear video, sound
 * and text, while the stream number in a chunk's tag depends on the channel setting. The expected
 * RIFF sizes share one sum: 4 for the form tag plus the header list, 28 for two LIST headers, the
 * movi tag and the idx1 header, then 24 bytes per chunk (header and index entry) plus the padded
 * data. FailingFs takes the disk's place where a write has to fall short.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/AviWriterApi.h"
#include "media/CAVIWriter.h"
#include "media/CFSNormal.h"
#include "tests/media/AviTestUtil.h"

using namespace avitest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The path is the same for each test in one process, so TearDown removes the file to keep one test
// from reading what another left behind.
class AviWriterTest : public testing::Test {
protected:
    void TearDown() override { std::remove(m_path.c_str()); }
    std::string m_path = TempPath("writer.avi");
};

// Index entry i of a finished file: tag, flags, offset, size.
struct Entry {
    std::string tag;
    uint32_t flags, offset, size;
};

// idx1 is the position of the "idx1" tag itself: 8 bytes of tag and size are skipped, then 16 per
// entry. An index past the end gives the marker values of Tag and U32, not a crash.
Entry IndexEntry(const std::vector<uint8_t>& b, size_t idx1, size_t i)
{
    const size_t at = idx1 + 8 + 16 * i;
    return {Tag(b, at), U32(b, at + 4), U32(b, at + 8), U32(b, at + 12)};
}

// Fails every write once `budget` bytes have been written.
class FailingFs : public VFileSystem {
public:
    explicit FailingFs(int budget) : m_budget(budget) {}
    bool Open(const char*, const char*) override
    {
        if (m_open)
            return false;
        return m_open = true;
    }
    int Write(const void*, int n) override
    {
        // The write that crosses the budget is cut short rather than refused, and later ones
        // return 0. With 42 bytes left, a write of 100 returns 42.
        const int ok = n <= m_budget ? n : m_budget;
        m_budget -= ok;
        return ok;
    }
    bool Close() override
    {
        m_open = false;
        return true;
    }
    int Seek(long, int) override { return 0; }
    bool IsOpen() override { return m_open; }

private:
    int m_budget;
    bool m_open = false;
};

}  // namespace

TEST_F(AviWriterTest, OneChannelSizesAndIndex)
{
    CAVIWriter w;
    w.SetVideoSize(0, 640, 360);
    w.SetFps(0, 30);
    ASSERT_TRUE(w.Open(m_path.c_str()));
    const std::vector<uint8_t> video(1000, 0x11), audio(4000, 0x22);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(w.AddData(video.data(), 1000, 0));
        ASSERT_TRUE(w.AddData(video.data(), 1000, 0));
        ASSERT_TRUE(w.AddData(audio.data(), 4000, 2));
    }
    const int riff = w.Close();
    EXPECT_FALSE(w.HadWriteError());
    // 150 chunks cost 24 bytes each, 3600 in all, and 50 rounds carry 1000 + 1000 + 4000 bytes,
    // 300000 in all.
    EXPECT_EQ(380 + 28 + 3600 + 300000, riff);

    const auto b = ReadAll(m_path);
    const Layout l{false};
    // The RIFF size leaves out its own tag and size field, hence the 8 bytes more in the file.
    ASSERT_EQ(size_t(riff) + 8, b.size());
    EXPECT_EQ("RIFF", Tag(b, 0));
    EXPECT_EQ(uint32_t(riff), U32(b, 4));
    EXPECT_EQ("AVI ", Tag(b, 8));
    EXPECT_EQ("LIST", Tag(b, 12));
    EXPECT_EQ(376u, U32(b, 16));
    EXPECT_EQ("hdrl", Tag(b, 20));
    EXPECT_EQ("avih", Tag(b, 24));
    EXPECT_EQ(56u, U32(b, 28));
    // 0x110 joins the AVI flags for "has an index" (0x10) and "is interleaved" (0x100).
    EXPECT_EQ(0x110u, U32(b, l.mainHeader() + 12));
    // Counts the chunks of every stream: 100 video and 50 audio.
    EXPECT_EQ(150u, U32(b, l.mainHeader() + 16));
    EXPECT_EQ(3u, U32(b, l.mainHeader() + 24));
    EXPECT_EQ(640u, U32(b, l.mainHeader() + 32));
    EXPECT_EQ(360u, U32(b, l.mainHeader() + 36));

    // Front video stream list.
    EXPECT_EQ("LIST", Tag(b, 88));
    EXPECT_EQ(116u, U32(b, 92));
    EXPECT_EQ("vids", Tag(b, l.frontStrh()));
    EXPECT_EQ("AVC1", Tag(b, l.frontStrh() + 4));
    // The rate is a fraction, rate over scale: 30000 / 1000 gives 30 frames a second.
    EXPECT_EQ(1000u, U32(b, l.frontStrh() + 20));
    EXPECT_EQ(30000u, U32(b, l.frontStrh() + 24));
    EXPECT_EQ(100u, U32(b, l.frontStrh() + 32));
    EXPECT_EQ(1000u, U32(b, l.frontStrh() + 36));
    EXPECT_EQ(640u, U16(b, l.frontStrh() + 52));
    EXPECT_EQ(360u, U16(b, l.frontStrh() + 54));
    EXPECT_EQ("strf", Tag(b, l.frontStrh() + 56));
    EXPECT_EQ(40u, U32(b, l.frontStrh() + 60));
    // The strf payload begins here with a bitmap header, whose first field is its own size; the
    // codec tag sits 16 bytes in.
    EXPECT_EQ(40u, U32(b, l.frontStrh() + 64));
    EXPECT_EQ("AVC1", Tag(b, l.frontStrh() + 64 + 16));

    // Audio stream list.
    EXPECT_EQ("LIST", Tag(b, l.audioList()));
    EXPECT_EQ(92u, U32(b, l.audioList() + 4));
    EXPECT_EQ("auds", Tag(b, l.audioStrh()));
    // For sound the same fraction is bytes per second over bytes per sample: 16000 / 2 = 8000
    // samples a second.
    EXPECT_EQ(2u, U32(b, l.audioStrh() + 20));
    EXPECT_EQ(16000u, U32(b, l.audioStrh() + 24));
    // 50 chunks at 2000 samples each. The two-channel test gets 2000 from a chunk of 6 bytes, so
    // the length follows the number of chunks, not their bytes.
    EXPECT_EQ(100000u, U32(b, l.audioStrh() + 32));
    EXPECT_EQ(2000u, U32(b, l.audioStrh() + 36));
    EXPECT_EQ(2u, U32(b, l.audioStrh() + 44));
    EXPECT_EQ(16u, U32(b, l.audioStrf() - 4));
    EXPECT_EQ(1u, U16(b, l.audioStrf()));
    EXPECT_EQ(1u, U16(b, l.audioStrf() + 2));
    EXPECT_EQ(8000u, U32(b, l.audioStrf() + 4));
    EXPECT_EQ(16000u, U32(b, l.audioStrf() + 8));
    EXPECT_EQ(2u, U16(b, l.audioStrf() + 12));
    EXPECT_EQ(16u, U16(b, l.audioStrf() + 14));

    // Text stream list without chunks.
    EXPECT_EQ("txts", Tag(b, l.textStrh()));
    EXPECT_EQ("XBLB", Tag(b, l.textStrh() + 4));
    EXPECT_EQ(100000u, U32(b, l.textStrh() + 24));
    // A text stream without chunks still has length 1; only its buffer size shows that nothing was
    // written.
    EXPECT_EQ(1u, U32(b, l.textStrh() + 32));
    EXPECT_EQ(0u, U32(b, l.textStrh() + 36));
    EXPECT_EQ("strf", Tag(b, l.textStrh() + 56));
    EXPECT_EQ(0u, U32(b, l.textStrh() + 60));

    // Data list and index.
    EXPECT_EQ("LIST", Tag(b, l.moviList()));
    EXPECT_EQ(4u + 150 * 8 + 300000, U32(b, l.moviList() + 4));
    EXPECT_EQ("movi", Tag(b, l.moviList() + 8));
    EXPECT_EQ("00dc", Tag(b, l.firstChunk()));
    EXPECT_EQ(1000u, U32(b, l.firstChunk() + 4));
    // The list size counts from the "movi" tag, 8 bytes into the list, so adding it to that place
    // leads to the index.
    const size_t idx1 = l.moviList() + 8 + U32(b, l.moviList() + 4);
    EXPECT_EQ("idx1", Tag(b, idx1));
    EXPECT_EQ(2400u, U32(b, idx1 + 4));
    EXPECT_EQ(idx1 + 8 + 2400, b.size());
    // Index offsets are relative to the "movi" tag, not to the file, so the first chunk is at 4,
    // right behind the tag.
    uint32_t offset = 4;
    for (size_t i = 0; i < 150; ++i) {
        const Entry e = IndexEntry(b, idx1, i);
        const bool isAudio = i % 3 == 2;
        ASSERT_EQ(isAudio ? "01wb" : "00dc", e.tag) << i;
        ASSERT_EQ(0x10u, e.flags);
        ASSERT_EQ(offset, e.offset) << i;
        ASSERT_EQ(isAudio ? 4000u : 1000u, e.size);
        ASSERT_EQ(e.tag, Tag(b, l.moviList() + 8 + e.offset)) << "index points at the chunk";
        offset += e.size + 8;
    }
}

TEST_F(AviWriterTest, OddLengthChunkIsPadded)
{
    CAVIWriter w;
    ASSERT_TRUE(w.Open(m_path.c_str()));
    const std::vector<uint8_t> odd(999, 0x5A);
    ASSERT_TRUE(w.AddData(odd.data(), 999, 0));
    ASSERT_TRUE(w.AddData(odd.data(), 10, 3));
    const int riff = w.Close();
    // 48 is two chunks at 24 bytes; 1010 is 999 + 1 pad byte + 10.
    EXPECT_EQ(380 + 28 + 48 + 1010, riff);

    const auto b = ReadAll(m_path);
    const Layout l{false};
    ASSERT_EQ(size_t(riff) + 8, b.size());
    // The chunk's own header keeps the true length, 999, while the index entry below holds the
    // padded 1000.
    EXPECT_EQ(999u, U32(b, l.firstChunk() + 4));
    EXPECT_EQ(0x5A, b[l.firstChunk() + 8 + 998]);
    // The second chunk starts 1008 bytes after the first: 8 + 999 + 1 pad byte.
    EXPECT_EQ("02tx", Tag(b, l.firstChunk() + 1008));
    EXPECT_EQ(10u, U32(b, l.firstChunk() + 1012));
    const size_t idx1 = l.moviList() + 8 + U32(b, l.moviList() + 4);
    ASSERT_EQ("idx1", Tag(b, idx1));
    const Entry a = IndexEntry(b, idx1, 0), t = IndexEntry(b, idx1, 1);
    EXPECT_EQ(4u, a.offset);
    EXPECT_EQ(1000u, a.size);
    EXPECT_EQ(4u + 1008, t.offset);
    EXPECT_EQ(10u, t.size);
    // Text stream statistics: one chunk of 10 bytes.
    EXPECT_EQ(1u, U32(b, l.textStrh() + 32));
    EXPECT_EQ(10u, U32(b, l.textStrh() + 36));
    // The front stream's buffer size counts the pad byte.
    EXPECT_EQ(1000u, U32(b, l.frontStrh() + 36));
}

TEST_F(AviWriterTest, AddDataAfterCloseFails)
{
    CAVIWriter w;
    ASSERT_TRUE(w.Open(m_path.c_str()));
    EXPECT_GT(w.Close(), 0);
    EXPECT_EQ(0, w.Close()) << "a second Close has no file";
    CaptureStdout();
    const char data[4] = {1, 2, 3, 4};
    EXPECT_FALSE(w.AddData(data, 4, 0));
    // The capture starts after both Close calls, so the text must come from AddData alone.
    EXPECT_EQ("[CAVIWriter] AddData : File is already closed\n", GetCapturedStdout());
}

TEST_F(AviWriterTest, OpenTwiceFailsAndKeepsFirstFile)
{
    const std::string other = TempPath("writer2.avi");
    CAVIWriter w;
    ASSERT_TRUE(w.Open(m_path.c_str()));
    const char data[4] = {1, 2, 3, 4};
    ASSERT_TRUE(w.AddData(data, 4, 0));
    CaptureStdout();
    // The refusal must leave the first file usable: the chunks added before and after it both have
    // to be in the result, which the size below shows with 2 * 24 + 2 * 4 bytes.
    EXPECT_FALSE(w.Open(other.c_str()));
    EXPECT_EQ("[CFSNormal] FP is Already Opened\n", GetCapturedStdout());
    ASSERT_TRUE(w.AddData(data, 4, 0));
    const int riff = w.Close();
    EXPECT_EQ(380 + 28 + 48 + 8, riff);
    EXPECT_EQ(size_t(riff) + 8, ReadAll(m_path).size());
    // ReadAll gives an empty vector for a missing file too, so this holds whether the second path
    // was never created or was left empty.
    EXPECT_TRUE(ReadAll(other).empty());
    std::remove(other.c_str());
}

TEST_F(AviWriterTest, PlaceholdersUntilClosedAndEmptyStreams)
{
    for (bool dual : {false, true}) {
        for (bool closed : {false, true}) {
            SCOPED_TRACE(std::string(dual ? "two channels" : "one channel") + (closed ? ", closed" : ", never closed"));
            {
                CAVIWriter w;
                w.SetDualChannel(dual);
                ASSERT_TRUE(w.Open(m_path.c_str()));
                if (closed) {
                    EXPECT_EQ(CAVIWriter::HeaderListSize(dual) + 4 + 28, w.Close());
                }
            }  // a writer destroyed without Close leaves the placeholder header
            const auto b = ReadAll(m_path);
            const Layout l{dual};
            // Without chunks the file ends where the first one would start; closing adds just the
            // 8-byte header of an empty index.
            ASSERT_EQ(l.firstChunk() + (closed ? 8 : 0), b.size());
            if (closed) {
                EXPECT_EQ(uint32_t(CAVIWriter::HeaderListSize(dual) + 4 + 28), U32(b, 4));
                EXPECT_EQ(4u, U32(b, l.moviList() + 4));
                EXPECT_EQ("idx1", Tag(b, l.firstChunk()));
                EXPECT_EQ(0u, U32(b, l.firstChunk() + 4));
            } else {
                // The placeholder is four ASCII zeros, not a zero number, so an unfinished file
                // can be told from one with size 0.
                EXPECT_EQ("0000", Tag(b, 4));
                EXPECT_EQ("0000", Tag(b, l.moviList() + 4));
            }
            EXPECT_EQ(uint32_t(CAVIWriter::HeaderListSize(dual)), U32(b, 16));
            EXPECT_EQ(0u, U32(b, l.mainHeader() + 16));
            // Video and text report length 1 even when empty, whereas the audio length below is 0.
            EXPECT_EQ(1u, U32(b, l.frontStrh() + 32));
            EXPECT_EQ(0u, U32(b, l.frontStrh() + 36));
            if (dual) {
                EXPECT_EQ("vids", Tag(b, l.rearStrh()));
                EXPECT_EQ(1u, U32(b, l.rearStrh() + 32));
                EXPECT_EQ(0u, U32(b, l.rearStrh() + 36));
            }
            EXPECT_EQ("auds", Tag(b, l.audioStrh()));
            EXPECT_EQ(0u, U32(b, l.audioStrh() + 32));
            EXPECT_EQ(2000u, U32(b, l.audioStrh() + 36));
            EXPECT_EQ("txts", Tag(b, l.textStrh()));
            EXPECT_EQ(1u, U32(b, l.textStrh() + 32));
            EXPECT_EQ(0u, U32(b, l.textStrh() + 36));
        }
    }
}

TEST_F(AviWriterTest, TwoChannelTagsAndRearList)
{
    CAVIWriter w;
    w.SetDualChannel(true);
    w.SetVideoSize(0, 1280, 720);
    w.SetVideoSize(1, 640, 360);
    w.SetVideoSize(2, 9, 9);  // ignored
    w.SetFps(0, 30);
    w.SetFps(1, 15);
    w.SetFps(-1, 99);  // ignored
    w.SetSampleRate(16000);
    ASSERT_TRUE(w.Open(m_path.c_str()));
    // The channel count decides the header's size and the stream numbers, so the rear list and the
    // four tags checked below would be wrong if this took effect.
    w.SetDualChannel(false);  // ignored while open
    // Five letters and the closing NUL make 6 bytes, an even length, so no pad byte is added and
    // the chunks lie 8 + 6 = 14 bytes apart.
    const char data[6] = "abcde";
    for (int slot = 0; slot < 4; ++slot)
        ASSERT_TRUE(w.AddData(data, 6, slot));
    const int riff = w.Close();
    // 504 is 4 + the header list of 500, which is the one-channel 376 plus 124 for the rear list.
    EXPECT_EQ(504 + 28 + 24 * 4 + 24, riff);

    const auto b = ReadAll(m_path);
    const Layout l{true};
    ASSERT_EQ(size_t(riff) + 8, b.size());
    EXPECT_EQ(500u, U32(b, 16));
    EXPECT_EQ(4u, U32(b, l.mainHeader() + 24));
    EXPECT_EQ(1280u, U32(b, l.mainHeader() + 32));
    EXPECT_EQ("vids", Tag(b, l.rearStrh()));
    EXPECT_EQ(15000u, U32(b, l.rearStrh() + 24));
    EXPECT_EQ(1u, U32(b, l.rearStrh() + 32));
    EXPECT_EQ(6u, U32(b, l.rearStrh() + 36));
    EXPECT_EQ(640u, U16(b, l.rearStrh() + 52));
    EXPECT_EQ(360u, U16(b, l.rearStrh() + 54));
    EXPECT_EQ(640u, U32(b, l.rearStrh() + 64 + 4));
    EXPECT_EQ(32000u, U32(b, l.audioStrh() + 24));
    // One audio chunk counts as 2000 samples, although it held only 6 bytes.
    EXPECT_EQ(2000u, U32(b, l.audioStrh() + 32));
    EXPECT_EQ(16000u, U32(b, l.audioStrf() + 4));
    // With a rear stream, sound and text move up by one: slot 2 is "02wb" here but "01wb" with one
    // channel.
    const char* tags[4] = {"00dc", "01dc", "02wb", "03tx"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tags[i], Tag(b, l.firstChunk() + 14 * size_t(i)));
    const size_t idx1 = l.firstChunk() + 4 * 14;
    ASSERT_EQ("idx1", Tag(b, idx1));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tags[i], IndexEntry(b, idx1, size_t(i)).tag);
}

TEST_F(AviWriterTest, RefusesBadSlotsAndLengths)
{
    CAVIWriter w;
    ASSERT_TRUE(w.Open(m_path.c_str()));
    const char data[4] = {};
    const struct {
        int slot, length;
    } bad[] = {{-1, 4}, {4, 4}, {5, 4}, {1000000, 4}, {0, -1}};
    for (const auto& c : bad) {
        // Each capture must be ended before the next begins, since GoogleTest allows one at a
        // time; the refusal's text itself is not compared.
        CaptureStdout();
        EXPECT_FALSE(w.AddData(data, c.length, c.slot)) << c.slot << " " << c.length;
        GetCapturedStdout();
    }
    EXPECT_FALSE(w.AddData(nullptr, 4, 0));
    EXPECT_TRUE(w.AddData(nullptr, 0, 0)) << "an empty chunk needs no data";
    const int riff = w.Close();
    // The empty chunk alone adds its 24 bytes of header and index entry; the refused calls leave
    // no trace in the file and do not count as write errors.
    EXPECT_EQ(380 + 28 + 24, riff);
    EXPECT_FALSE(w.HadWriteError());
    EXPECT_EQ(size_t(riff) + 8, ReadAll(m_path).size());
}

TEST(AviWriterFailure, ShortWriteIsReportedAndNotIndexed)
{
    // Budget: the 408-byte header, one full 100-byte chunk, then 50 more bytes.
    CAVIWriter w(new FailingFs(408 + 108 + 50));
    ASSERT_TRUE(w.Open("unused"));
    EXPECT_FALSE(w.HadWriteError());
    const std::vector<uint8_t> data(100, 1);
    EXPECT_TRUE(w.AddData(data.data(), 100, 0));
    CaptureStdout();
    EXPECT_FALSE(w.AddData(data.data(), 100, 0));
    EXPECT_EQ("CAVIWriter::AddDataBody error 42 != 100\n", GetCapturedStdout());
    EXPECT_TRUE(w.HadWriteError());
    // By now the budget is used up, yet Close still returns the size computed from the accepted
    // chunk, so a caller has to ask HadWriteError to learn that the file is incomplete.
    EXPECT_EQ(380 + 28 + 24 + 100, w.Close()) << "only the good chunk is counted";
    EXPECT_TRUE(w.HadWriteError());
}

TEST(AviWriterFailure, HeaderWriteFailureFailsOpen)
{
    // 100 bytes cannot hold the 408-byte header, so Open itself must fail and leave the writer
    // closed again.
    CAVIWriter w(new FailingFs(100));
    EXPECT_FALSE(w.Open("unused"));
    EXPECT_TRUE(w.HadWriteError());
    EXPECT_FALSE(w.IsOpen());
}

TEST(AviWriterFailure, UnwritableFolder)
{
    CAVIWriter w;
    EXPECT_FALSE(w.Open("/nonexistent-dir/x.avi"));
    // Close after a failed Open returns 0, the same answer as a second Close.
    EXPECT_EQ(0, w.Close());
}

TEST_F(AviWriterTest, ProcessWideFunctions)
{
    // These functions keep their state between calls for the whole process, so a file left open by
    // earlier code is closed before the settings are made.
    AviWriter::Close();
    AviWriter::SetVideoSize(0, 320, 240);
    AviWriter::SetVideoSize(1, 160, 120);
    AviWriter::SetFps(0, 30);
    AviWriter::SetFps(1, 30);
    AviWriter::SetSampleRate(8000);
    AviWriter::SetDualChannel(true);
    ASSERT_TRUE(AviWriter::Open(m_path.c_str()));
    const char data[8] = {};
    CaptureStdout();
    EXPECT_TRUE(AviWriter::AddData(data, 8, 0));
    EXPECT_TRUE(AviWriter::AddData(data, 8, 1));
    // The process-wide AddData prints a line of its own on each call, the space before the line
    // break included.
    EXPECT_EQ("aviAddData \naviAddData \n", GetCapturedStdout());
    const int riff = AviWriter::Close();
    EXPECT_FALSE(AviWriter::HadWriteError());
    // Two chunks of 8 bytes: 2 * 24 + 2 * 8 on top of the two-channel 532. The second therefore
    // starts 16 bytes after the first.
    EXPECT_EQ(504 + 28 + 48 + 16, riff);
    const auto b = ReadAll(m_path);
    EXPECT_EQ(size_t(riff) + 8, b.size());
    EXPECT_EQ("01dc", Tag(b, Layout{true}.firstChunk() + 16));
    // Puts the shared channel setting back to one channel, so that it does not carry over into
    // later users in this process.
    AviWriter::SetDualChannel(false);
}
