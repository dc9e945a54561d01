// The frames of an export, checked one by one against the card's own: every picture of each
// channel and every sound chunk of a recording's AVI export, of a trip's and of a stream-copied
// MP4 clip, byte for byte, in the same number, with the same key frames, for one- and
// two-channel recordings and for damaged ones.
//
// The card's side is read by the viewer's own card reader. FFmpeg's reading of the card's file is
// no measure of it: FFmpeg takes such a file (its text chunks among the others) for a
// non-interleaved AVI and reads it by its index, whose lengths include the pad byte, so that each
// picture of odd length comes out one zero byte longer than its chunk. The export, without text
// chunks, FFmpeg reads chunk by chunk; its packets are checked here too.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/CCardRecordingReader.h"
#include "media/MediaTypes.h"
#include "platform/CardLib.h"
#include "tests/cli/ProgramRun.h"
#include "tests/support/FilesIn.h"
#include "tests/support/RecordingDamage.h"
#include "tests/support/SmallCard.h"

namespace fs = std::filesystem;

namespace {

const std::string kViewer = std::string(BBV_TEST_BINARY_DIR) + "/blackbox-viewer";
// The small demo card's morning drive: a two-channel recording, then a one-channel one.
const char kDual[] = "REC_20261225_091500_D.avi";
const char kSingle[] = "REC_20261225_091504_S.avi";
const char kTripAvi[] = "TRIP_20261225_091500-091507.avi";

using damage::Bytes;

struct Picture {
    bool key = false;
    bool passedOver = false;  // the card reader could not hand it on
    Bytes bytes;
};

// What one recording holds, channel by channel.
struct Frames {
    std::vector<Picture> pictures[2];  // front, rear
    std::vector<Bytes> sound;
};

Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A recording as the card reader gives it, with the export's packet buffer.
Frames CardFrames(const std::string& card, const std::string& name)
{
    Frames out;
    CardLib_SetCardFolder(card);
    CCardRecordingReader reader;
    if (reader.Open(name) != RecordingFailure::None) {
        CardLib_SetCardFolder(std::string());
        return out;  // nothing of it can be read
    }
    std::vector<uint8_t> buffer(kPacketBufferSize);
    for (;;) {
        const CardFrame f = reader.Read(buffer.data(), static_cast<int>(buffer.size()));
        if (f.IsEnd())
            break;
        if (!f.IsFrame())
            continue;
        if (f.IsPassedOver() || (f.IsPicture() && f.size >= kPacketBufferSize)) {
            if (f.channel < 2) {
                Picture p;
                p.passedOver = true;
                out.pictures[f.channel].push_back(p);
            }
            continue;
        }
        if (f.IsPicture() && f.channel < 2)
            out.pictures[f.channel].push_back({f.kind == CardFrameKind::Key, false, Bytes(f.data, f.data + f.size)});
        else if (f.kind == CardFrameKind::Sound)
            out.sound.emplace_back(f.data, f.data + f.size);
    }
    CardLib_SetCardFolder(std::string());
    return out;
}

// The chunks of an exported AVI file, as its bytes hold them (a chunk's length without its pad
// byte); key flags stay unset (the file's index marks every chunk).
Frames AviChunks(const std::string& path)
{
    Frames out;
    const Bytes file = FileBytes(path);
    damage::AviLayout layout;
    EXPECT_TRUE(damage::ReadAviLayout(file, &layout)) << path;
    for (const damage::AviLayout::Chunk& c : layout.chunks) {
        const std::string tag(c.tag, 4);
        Bytes payload(file.begin() + static_cast<std::ptrdiff_t>(c.at + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(c.at + 8 + c.size));
        if (tag.compare(2, 2, "dc") == 0)
            out.pictures[tag.compare(0, 2, "00") == 0 ? 0 : 1].push_back({false, false, std::move(payload)});
        else if (tag.compare(2, 2, "wb") == 0)
            out.sound.push_back(std::move(payload));
    }
    return out;
}

// The video packets of a file as FFmpeg reads them, by video stream (front first), with their
// key flags.
std::vector<std::vector<Picture>> FfmpegPictures(const std::string& path)
{
    std::vector<std::vector<Picture>> out;
    av_log_set_level(AV_LOG_ERROR);  // not its notes on the text stream it has no decoder for
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "FFmpeg cannot open " << path;
        return out;
    }
    std::vector<int> slot(ctx->nb_streams, -1);
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                slot[i] = static_cast<int>(out.size());
                out.emplace_back();
            }
        }
        AVPacket* pkt = av_packet_alloc();
        while (av_read_frame(ctx, pkt) >= 0) {
            const int s = slot[static_cast<size_t>(pkt->stream_index)];
            if (s >= 0)
                out[static_cast<size_t>(s)].push_back(
                    {(pkt->flags & AV_PKT_FLAG_KEY) != 0, false, Bytes(pkt->data, pkt->data + pkt->size)});
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    } else {
        ADD_FAILURE() << "FFmpeg finds no streams in " << path;
    }
    avformat_close_input(&ctx);
    return out;
}

// The NAL units of an access unit in Annex B form (start codes) or, with `lengthPrefixed`, in the
// form MP4 stores (each after its 4-byte length).
std::vector<Bytes> NalUnits(const Bytes& au, bool lengthPrefixed)
{
    std::vector<Bytes> units;
    if (lengthPrefixed) {
        for (size_t at = 0; at + 4 <= au.size();) {
            const size_t n = size_t{au[at]} << 24 | size_t{au[at + 1]} << 16 | size_t{au[at + 2]} << 8 | au[at + 3];
            if (at + 4 + n > au.size()) {
                units.push_back(Bytes(au.begin() + static_cast<std::ptrdiff_t>(at), au.end()));  // a broken length
                break;
            }
            units.emplace_back(au.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               au.begin() + static_cast<std::ptrdiff_t>(at + 4 + n));
            at += 4 + n;
        }
        return units;
    }
    std::vector<size_t> starts;  // first byte after each 00 00 01
    for (size_t i = 0; i + 3 <= au.size(); ++i)
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1)
            starts.push_back(i + 3);
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : au.size();
        if (k + 1 < starts.size() && end > starts[k] && au[end - 1] == 0)
            --end;  // the zero byte of a four-byte start code
        units.emplace_back(au.begin() + static_cast<std::ptrdiff_t>(starts[k]), au.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return units;
}

std::string Where(const char* what, int channel, size_t i)
{
    return std::string(what) + (channel == 0 ? " front" : " rear") + " picture " + std::to_string(i);
}

// Pictures equal one for one, bytes and count; key flags too unless the written side has none.
void ExpectSamePictures(const std::vector<Picture>& card, const std::vector<Picture>& written, int channel,
                        const char* what, bool compareKeys)
{
    ASSERT_EQ(written.size(), card.size()) << what << (channel == 0 ? " front" : " rear") << " pictures";
    for (size_t i = 0; i < card.size(); ++i) {
        ASSERT_EQ(written[i].bytes.size(), card[i].bytes.size()) << Where(what, channel, i);
        ASSERT_TRUE(written[i].bytes == card[i].bytes) << Where(what, channel, i);
        if (compareKeys)
            ASSERT_EQ(written[i].key, card[i].key) << Where(what, channel, i);
    }
}

int Keys(const std::vector<Picture>& pictures)
{
    int n = 0;
    for (const Picture& p : pictures)
        n += p.key;
    return n;
}

class ExportFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kViewer)) << kViewer;
        m_dir = ScratchDir(std::string("export_frames_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_card = m_dir + "/card";
        m_out = m_dir + "/out";
        const CommandRun made = RunProgram({kViewer, "--make-demo-card", m_card, "--small"}, m_dir);
        ASSERT_EQ(made.status, 0) << made.err;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    CommandRun Export(const std::string& card, std::vector<std::string> args)
    {
        std::vector<std::string> argv = {kViewer, "--card", card, "--export"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"--to", m_out});
        return RunProgram(argv, m_dir);
    }

    // Every recording of the card, by file name.
    std::vector<std::string> Recordings() const
    {
        std::vector<std::string> names;
        for (const char* kind : {"EVENT", "MANUAL", "PARKING", "REC"})
            for (const std::string& f : FilesIn(m_card + "/" + kind))
                names.push_back(f);
        return names;
    }

    std::string m_dir, m_card, m_out;
};

TEST_F(ExportFramesTest, EachRecordingsExportHoldsTheCardsFramesByteForByte)
{
    const std::vector<std::string> names = Recordings();
    ASSERT_GE(names.size(), 8u);
    const CommandRun r = Export(m_card, names);
    ASSERT_EQ(r.status, 0) << r.err;
    bool sawSingle = false, sawDual = false, sawOdd = false;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Frames card = CardFrames(m_card, name);
        const bool dual = !card.pictures[1].empty();
        (dual ? sawDual : sawSingle) = true;
        ASSERT_FALSE(card.pictures[0].empty());
        const std::string path = m_out + "/" + name;
        const Frames chunks = AviChunks(path);
        const std::vector<std::vector<Picture>> ffmpeg = FfmpegPictures(path);
        ASSERT_EQ(ffmpeg.size(), dual ? 2u : 1u);
        for (int ch = 0; ch < (dual ? 2 : 1); ++ch) {
            EXPECT_GT(Keys(card.pictures[ch]), 1);
            ExpectSamePictures(card.pictures[ch], chunks.pictures[ch], ch, "the file's", false);
            ExpectSamePictures(card.pictures[ch], ffmpeg[static_cast<size_t>(ch)], ch, "FFmpeg's", true);
            for (const Picture& p : card.pictures[ch])
                sawOdd |= (p.bytes.size() & 1) != 0;
        }
        EXPECT_TRUE(chunks.pictures[1].empty() || dual);
        EXPECT_TRUE(chunks.sound == card.sound) << chunks.sound.size() << " of " << card.sound.size() << " sound chunks";
    }
    EXPECT_TRUE(sawSingle && sawDual);
    EXPECT_TRUE(sawOdd) << "no picture of odd length: the pad bytes went untried";
}

TEST_F(ExportFramesTest, ADamagedRecordingsExportKeepsEachFrameItHoldsUnchangedInItsPlace)
{
    // Every damage of the mangler's corpus, against the card reader's reading of the same
    // damaged copy.
    const std::vector<damage::DamagedRecording> corpus = damage::MakeDamageCorpus(FileBytes(m_card + "/REC/" + kDual), 16, 7);
    ASSERT_FALSE(corpus.empty());
    const std::string card = m_dir + "/damaged";
    int kept = 0, partial = 0, withPlaces = 0;
    for (const damage::DamagedRecording& c : corpus) {
        SCOPED_TRACE(c.label);
        fs::remove_all(card);
        fs::remove_all(m_out);
        for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
            fs::create_directories(card + "/" + sub);
        WriteBytes(card + "/REC/" + kDual, c.bytes);
        const CommandRun r = Export(card, {kDual});
        const std::vector<std::string> files = FilesIn(m_out);
        ASSERT_LE(files.size(), 1u);
        if (files.empty()) {
            EXPECT_NE(r.status, 0);
            continue;  // nothing could be read: no file
        }
        ++kept;
        const bool whole = files[0] == kDual;
        partial += !whole;
        const Frames read = CardFrames(card, kDual);
        const Frames chunks = AviChunks(m_out + "/" + files[0]);
        const bool rear = c.expect != damage::Expect::FrontAndSound;  // a rear stream declared
        int empty[2] = {0, 0};
        for (int ch = 0; ch < 2; ++ch) {
            if (ch == 1 && !rear) {
                EXPECT_TRUE(chunks.pictures[1].empty());
                continue;
            }
            // Position by position: the card's picture, or an empty chunk keeping the place of a
            // picture passed over (or of one after it, up to the channel's next key frame).
            const std::vector<Picture>& want = read.pictures[ch];
            const std::vector<Picture>& got = chunks.pictures[ch];
            ASSERT_EQ(got.size(), want.size()) << (ch == 0 ? "front" : "rear") << " pictures; " << r.err;
            int passed = 0;
            for (size_t i = 0; i < want.size(); ++i) {
                passed += want[i].passedOver;
                if (got[i].bytes.empty() && (want[i].passedOver || !want[i].bytes.empty())) {
                    ++empty[ch];
                    EXPECT_TRUE(want[i].passedOver || (passed > 0 && !want[i].key)) << Where("the file's", ch, i) << " is empty";
                } else {
                    ASSERT_FALSE(want[i].passedOver) << Where("the file's", ch, i);
                    ASSERT_TRUE(got[i].bytes == want[i].bytes) << Where("the file's", ch, i);
                }
            }
            EXPECT_EQ(empty[ch] > 0, passed > 0) << empty[ch] << " empty chunks, " << passed << " pictures passed over";
        }
        withPlaces += empty[0] + empty[1] > 0;
        // What is whole is said so, and only then; its sound is the card's.
        EXPECT_EQ(whole, r.status == 0) << r.err;
        if (whole) {
            EXPECT_EQ(empty[0] + empty[1], 0);
            EXPECT_TRUE(chunks.sound == read.sound);
        }
    }
    // The corpus went through every outcome.
    EXPECT_GT(kept, partial);
    EXPECT_GT(partial, 0);
    EXPECT_GT(withPlaces, 0);
}

TEST_F(ExportFramesTest, ATripsExportHoldsEveryMembersFramesByteForByte)
{
    const CommandRun r = Export(m_card, {kSingle, "--trip"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(FilesIn(m_out), std::vector<std::string>{kTripAvi});
    const std::string path = m_out + "/" + kTripAvi;
    const Frames first = CardFrames(m_card, kDual), second = CardFrames(m_card, kSingle);
    ASSERT_FALSE(first.pictures[1].empty());
    ASSERT_TRUE(second.pictures[1].empty());
    std::vector<Picture> front = first.pictures[0];
    front.insert(front.end(), second.pictures[0].begin(), second.pictures[0].end());
    // The one-channel member's time is kept in the rear stream by empty chunks.
    std::vector<Picture> rear = first.pictures[1];
    rear.resize(rear.size() + second.pictures[0].size());
    const Frames chunks = AviChunks(path);
    ExpectSamePictures(front, chunks.pictures[0], 0, "the trip file's", false);
    ExpectSamePictures(rear, chunks.pictures[1], 1, "the trip file's", false);
    // FFmpeg passes the empty chunks by.
    const std::vector<std::vector<Picture>> ffmpeg = FfmpegPictures(path);
    ASSERT_EQ(ffmpeg.size(), 2u);
    ExpectSamePictures(front, ffmpeg[0], 0, "FFmpeg's", true);
    ExpectSamePictures(first.pictures[1], ffmpeg[1], 1, "FFmpeg's", true);
    // The members' sound, each in full, in order.
    std::vector<Bytes> sound = first.sound;
    sound.insert(sound.end(), second.sound.begin(), second.sound.end());
    ASSERT_GE(chunks.sound.size(), sound.size());
    for (size_t i = 0, at = 0; i < sound.size(); ++i) {
        while (at < chunks.sound.size() && chunks.sound[at] != sound[i])
            ++at;  // silence the writer put in for sound that ended early
        ASSERT_LT(at, chunks.sound.size()) << "sound chunk " << i << " of the members";
        ++at;
    }
}

TEST_F(ExportFramesTest, AStreamCopiedClipHoldsTheCardsPicturesUnchanged)
{
    // The MP4 file stores each NAL unit after its length instead of a start code: the units are
    // the card's, one packet per picture, with the same key frames.
    const struct {
        const char* name;
        std::vector<std::string> more;
        int channels;
        size_t first;  // the card's picture the clip starts with
    } cases[] = {
        {kDual, {}, 2, 0},
        {kSingle, {}, 1, 0},
        {kDual, {"--layout", "rear"}, 1, 0},
        {kDual, {"--from", "1.5", "--until", "3"}, 2, 24},  // from the key frame at or before 1.5 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.more.empty() ? "" : " " + c.more[0] + " " + c.more[1]));
        fs::remove_all(m_out);
        std::vector<std::string> args = {c.name, "--format", "mp4"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const CommandRun r = Export(m_card, args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string mp4;
        for (const std::string& f : FilesIn(m_out))
            if (f.size() > 4 && f.compare(f.size() - 4, 4, ".mp4") == 0)
                mp4 = m_out + "/" + f;
        ASSERT_FALSE(mp4.empty()) << r.out;
        const Frames card = CardFrames(m_card, c.name);
        const std::vector<std::vector<Picture>> clip = FfmpegPictures(mp4);
        ASSERT_EQ(clip.size(), static_cast<size_t>(c.channels));
        const bool rearOnly = c.more.size() == 2 && c.more[1] == "rear";
        for (int t = 0; t < c.channels; ++t) {
            const int ch = rearOnly ? 1 : t;
            const std::vector<Picture>& want = card.pictures[ch];
            const std::vector<Picture>& got = clip[static_cast<size_t>(t)];
            ASSERT_FALSE(got.empty());
            ASSERT_LE(c.first + got.size(), want.size());
            if (c.more.empty() || rearOnly)
                EXPECT_EQ(got.size(), want.size());
            EXPECT_TRUE(got[0].key);
            for (size_t i = 0; i < got.size(); ++i) {
                const Picture& w = want[c.first + i];
                ASSERT_TRUE(NalUnits(got[i].bytes, true) == NalUnits(w.bytes, false)) << Where("the clip's", ch, c.first + i);
                ASSERT_EQ(got[i].key, w.key) << Where("the clip's", ch, c.first + i);
            }
        }
    }

    // A trip's clip across the cut, 2 s to 6 s: the first member's front pictures from its key
    // frame at or before 2 s to its end, then the second's up to 2 s into it.
    fs::remove_all(m_out);
    const CommandRun r =
        Export(m_card, {kSingle, "--trip", "--format", "mp4", "--layout", "front", "--from", "2", "--until", "6"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> files = FilesIn(m_out);
    const auto mp4 = std::find_if(files.begin(), files.end(), [](const std::string& f) {
        return f.size() > 4 && f.compare(f.size() - 4, 4, ".mp4") == 0;
    });
    ASSERT_NE(mp4, files.end()) << r.out;
    const Frames first = CardFrames(m_card, kDual), second = CardFrames(m_card, kSingle);
    ASSERT_GE(first.pictures[0].size(), 60u);
    ASSERT_GE(second.pictures[0].size(), 60u);
    std::vector<Picture> want(first.pictures[0].begin() + 48, first.pictures[0].end());
    want.insert(want.end(), second.pictures[0].begin(), second.pictures[0].begin() + 60);
    const std::vector<std::vector<Picture>> clip = FfmpegPictures(m_out + "/" + *mp4);
    ASSERT_EQ(clip.size(), 1u);
    ASSERT_EQ(clip[0].size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_TRUE(NalUnits(clip[0][i].bytes, true) == NalUnits(want[i].bytes, false)) << Where("the trip clip's", 0, i);
        ASSERT_EQ(clip[0][i].key, want[i].key) << Where("the trip clip's", 0, i);
    }
}

}  // namespace
