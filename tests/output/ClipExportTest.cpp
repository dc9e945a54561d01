// MP4 clips of demo recordings, read back by FFmpeg's and GStreamer's own tools: streams,
// durations, the index before the media data, a decode without an error, a play; the copied
// H.264 byte for byte the card's; the subtitle cues and the GPX from the recording's GPS lines;
// the one-picture layouts frame-exact with the telemetry drawn in; bad requests, a cancel, a
// full disk and a damaged stretch inside the clip.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/CMorvParser.h"
#include "media/CTelemetryScan.h"
#include "output/ClipExport.h"
#include "platform/CardLib.h"
#include "tests/support/FilesIn.h"
#include "tests/support/Shell.h"
#include "tests/support/SmallCard.h"
#include "tests/support/RecordingDamage.h"

namespace fs = std::filesystem;

namespace {

// The expected figures below hang on this length: 12 s at 30 pictures a second make 360 front
// pictures, and the reasons in the bad-request test spell out "0 to 12 s" as text, so they must
// change along with it.
constexpr int kSeconds = 12;
constexpr int kFps = 30;
// At 30 pictures a second a key frame comes every 0.8 s (pictures 0, 24, 48 and so on). A clip
// that copies pictures can begin only at one of these, so it may start up to 23 pictures before
// the time asked for.
constexpr int kKeyInterval = 24;  // the demo encoder's

// "codec_type,codec_name" of each stream.
std::vector<std::string> Streams(const std::string& file)
{
    // ffprobe prints the fields in its own order, not in the order asked for, which is why the
    // tests expect "h264,video" with the codec's name in front.
    int st = 0;
    return Lines(Shell("ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 " + Quote(file), &st));
}

// Asks ffprobe for bare values without keys or wrappers and turns the first one into a number.
// Output that holds no number gives 0, and further values are ignored, so the callers select a
// single stream.
double Probe(const std::string& file, const std::string& entries, const std::string& select = "")
{
    int st = 0;
    const std::string out = Shell("ffprobe -v error " + select + " -show_entries " + entries +
                                    " -of default=nw=1:nk=1 " + Quote(file), &st);
    return std::atof(out.c_str());
}

// Top-level box types in file order.
std::vector<std::string> TopBoxes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> out;
    for (;;) {
        unsigned char h[16];
        if (!in.read(reinterpret_cast<char*>(h), 8))
            break;
        // The size is big-endian and counts the header too. The first byte is widened before the
        // shift, because shifting a byte of 0x80 or more by 24 as an int would spill into the sign
        // bit.
        uint64_t size = (uint64_t(h[0]) << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
        out.emplace_back(reinterpret_cast<char*>(h + 4), 4);
        uint64_t header = 8;
        // A size of 1 says that the real size follows the type as a 64-bit number, which makes the
        // header 16 bytes long instead of 8.
        if (size == 1) {
            if (!in.read(reinterpret_cast<char*>(h + 8), 8))
                break;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | h[i];
            header = 16;
        }
        // A size of 0 means that the box runs to the end of the file, so nothing can follow it;
        // its type is already in the list. The check also keeps the subtraction below from
        // wrapping around on a size smaller than the header.
        if (size < header)
            break;
        in.seekg(static_cast<std::streamoff>(size - header), std::ios::cur);
    }
    return out;
}

// The packet hashes (size and MD5) of one video stream as framemd5 gives them, with each access
// unit brought to one canonical Annex B form on both sides (an MP4 holds length-prefixed NAL
// units, an AVI chunk may carry a pad byte): equal hashes are equal NAL units, byte for byte.
std::vector<std::string> PacketHashes(const std::string& file, int stream)
{
    const bool mp4 = file.size() > 4 && file.compare(file.size() - 4, 4, ".mp4") == 0;
    int st = 0;
    // Only the MP4 side needs its length prefixes turned into start codes. NAL unit type 12 is
    // filler data, dropped on both sides so that padding cannot make equal pictures differ.
    const std::string out = Shell("ffmpeg -v error -i " + Quote(file) + " -map 0:v:" + std::to_string(stream) +
                                      " -c copy -bsf:v " + (mp4 ? "h264_mp4toannexb," : "") +
                                      "filter_units=remove_types=12 -f framemd5 - 2>&1",
                                  &st);
    std::vector<std::string> hashes;
    for (const std::string& l : Lines(out)) {
        if (l[0] == '#')
            continue;
        // stream, dts, pts, duration, size, hash
        const size_t cut = l.rfind(',');
        const size_t before = l.rfind(',', cut - 1);
        // Keeps the last two fields, size and hash. The timestamps are left out because a clip
        // counts its time from its own start, so they would differ from the card's even for
        // identical pictures.
        hashes.push_back(l.substr(before + 1));
    }
    return hashes;
}

// What every player must take of a clip; failures named after the file.
void ExpectPlayable(const std::string& file)
{
    // The order of the boxes matters because a player that reads from the front needs the index
    // (moov) before it can make sense of the media data (mdat).
    const std::vector<std::string> boxes = TopBoxes(file);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    EXPECT_TRUE(moov != boxes.end() && mdat != boxes.end() && moov < mdat) << file << ": moov not before mdat";
    int st = 0;
    // The question mark makes the sound optional, so a file without an audio stream would not fail
    // here. Both the exit status and the printed text are checked, since ffmpeg can report a
    // decoding error and still end with status 0.
    const std::string errors = Shell("ffmpeg -v error -i " + Quote(file) + " -map 0:v -map 0:a? -f null - 2>&1", &st);
    EXPECT_EQ(st, 0) << file;
    EXPECT_EQ(errors, "") << file;
    // The fake sinks let the whole pipeline run to its end without a screen or a sound device. A
    // file URI needs an absolute path, hence the conversion.
    const std::string played = Shell("gst-launch-1.0 -q playbin uri=file://" + Quote(fs::absolute(file).string()) +
                                       " video-sink=fakesink audio-sink=fakesink text-sink=fakesink 2>&1",
                                   &st);
    EXPECT_EQ(st, 0) << played;
}

// The GPS lines of the recording as the test reads them itself: the speed (km/h, truncated) and
// the position of each valid RMC sentence, at its offset.
struct GpsLine {
    // Milliseconds from the start of the recording, the same scale as the cue times once the
    // clip's start has been added to them.
    int64_t ms;
    bool valid;
    // Laid out exactly as the part of a cue that follows the clock, so the two can be compared as
    // strings; empty when the fix is not valid.
    std::string speedPosition;
};

std::string Fixed5(double v)
{
    char t[32];
    std::snprintf(t, sizeof t, "%.5f", v);
    return t;
}

std::vector<GpsLine> GpsLines(const std::string& name)
{
    std::vector<GpsLine> out;
    const TelemetryScanResult scan = CTelemetryScan::Scan(name);
    for (const TelemetryLine& l : scan.lines) {
        // The search leaves out the talker prefix, so GPRMC and GNRMC both match. Cutting the text
        // there makes field 0 "RMC", field 2 the status, fields 3 to 6 the position with its
        // hemispheres and field 7 the speed in knots.
        const size_t at = l.text.find("RMC,");
        if (at == std::string::npos)
            continue;
        std::vector<std::string> f;
        std::stringstream in(l.text.substr(at));
        for (std::string x; std::getline(in, x, ',');)
            f.push_back(x);
        // The field count is tested first, because a sentence cut short has no field 2 to look at.
        // Such a sentence stays in the list as one without a fix, so it still replaces an older
        // position.
        GpsLine g {l.ms, f.size() > 9 && f[2] == "A", ""};
        if (g.valid) {
            // NMEA writes degrees and minutes without a separator, two digits of degrees for the
            // latitude and three for the longitude. For example, 3723.2475 is 37 degrees and
            // 23.2475 minutes, which gives 37 + 23.2475 / 60 = 37.38746.
            const auto degrees = [](const std::string& v, int whole) {
                return std::stoi(v.substr(0, whole)) + std::stod(v.substr(whole)) / 60.0;
            };
            const double lat = degrees(f[3], 2), lon = degrees(f[5], 3);
            // One knot is 1.852 km/h, and the cast cuts the fraction off: 10.5 knots are 19.446
            // km/h and read as 19. The position is rounded to five decimals instead.
            g.speedPosition = std::to_string(static_cast<long long>(std::stod(f[7]) * 1.852)) + " km/h  " +
                              Fixed5(lat) + f[4] + " " + Fixed5(lon) + f[6];
        }
        out.push_back(g);
    }
    return out;
}

struct Cue {
    int64_t startMs, endMs;
    std::string text;
};

std::vector<Cue> Cues(const std::string& file)
{
    int st = 0;
    const std::string srt = Shell("ffmpeg -v error -i " + Quote(file) + " -map 0:s:0 -f srt - 2>&1", &st);
    std::vector<Cue> out;
    const std::vector<std::string> l = Lines(srt);
    // Each cue takes three entries: its number, its time line and one line of text. The step of
    // three relies on Lines giving no entry for the blank line between cues, and on the text
    // staying on one line.
    for (size_t i = 0; i + 2 < l.size(); i += 3) {
        int h1, m1, s1, ms1, h2, m2, s2, ms2;
        if (std::sscanf(l[i + 1].c_str(), "%d:%d:%d,%d --> %d:%d:%d,%d", &h1, &m1, &s1, &ms1, &h2, &m2, &s2, &ms2) != 8)
            break;
        // The text without the markup the SRT writer adds (the style's font).
        std::string text;
        // True from an opening angle bracket to the closing one; neither the brackets nor what
        // stands between them reaches the text.
        bool inTag = false;
        for (char ch : l[i + 2]) {
            if (ch == '<' || ch == '>')
                inTag = ch == '<';
            else if (!inTag)
                text += ch;
        }
        // Both times become plain milliseconds: 00:01:03,250 gives (0 * 60 + 1) * 60 + 3 = 63 s
        // and so 63250.
        out.push_back({((h1 * 60 + m1) * 60 + s1) * 1000LL + ms1, ((h2 * 60 + m2) * 60 + s2) * 1000LL + ms2, text});
    }
    return out;
}

// From the front picture at 8 s of the recording to its index, and whether reads there fail (a
// card that fails while the clip is read; the open, which reads the index, still works).
std::atomic<uint64_t> g_failAt{0}, g_failEnd{0};
std::atomic<bool> g_failReads{false};

// True lets a read go on, false makes it fail. The range starts at the front picture at 8 s and
// ends before the index, and a read is judged by the offset at which it begins.
bool FailLateReads(const char*, uint64_t offset, size_t)
{
    return !g_failReads.load() || offset < g_failAt.load() || offset >= g_failEnd.load();
}

// Returning false asks the export to stop: it goes on while 0 to 9 pictures are done and is
// cancelled at the tenth.
bool StopAfterTen(void*, int done, int)
{
    return done < 10;
}

// The recordings are written once for the whole suite and shared, so a test must not change the
// card. The output folder, the library handle and the parser are made anew for each test.
class ClipExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new std::string(ScratchDir("clip_export"));
        std::string path;
        s_name = new std::string(MakeSmallCard(*s_dir + "/card", kSeconds, &path));
        // The same recording with a front picture too large to be handed on, at 8 s.
        const damage::Bytes source = cardtest_ReadAll(path);
        // Front picture 8 * 30 = 240 is blown up to 2 MiB. The damage test therefore expects
        // exactly one frame passed over, at 8 s.
        const damage::Bytes broken = damage::FrontFrameResized(source, 8 * kFps, 2 * 1024 * 1024);
        std::ofstream(*s_dir + "/card/REC/REC_20140301_130000_D.avi", std::ios::binary)
            .write(reinterpret_cast<const char*>(broken.data()), static_cast<std::streamsize>(broken.size()));
        // The same recording cut after 7 s (a camera that lost power).
        damage::AviLayout layout;
        ASSERT_TRUE(damage::ReadAviLayout(source, &layout));
        // The cut falls right where front picture 210 begins, so the recording ends after 7 s and
        // loses the index that stood behind the pictures.
        const damage::Bytes cut = damage::Truncated(source, layout.chunks[layout.front[7 * kFps]].at);
        std::ofstream(*s_dir + "/card/REC/REC_20140301_150000_D.avi", std::ios::binary)
            .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
        // These offsets come from the undamaged recording and fit that file alone, so the case
        // with failing reads must use it and not one of the altered copies.
        g_failAt = layout.chunks[layout.front[8 * kFps]].at;
        g_failEnd = layout.idx1At;
        // A one-channel recording.
        DemoRecordingSpec one;
        // The stamp and the single channel decide the file name, which the tests write out as
        // REC_20140301_140000_S.avi.
        one.stamp = "20140301_140000";
        one.dual = false;
        one.seconds = 4;
        one.frontWidth = 320;
        one.frontHeight = 180;
        one.minBytes = 0;
        std::string error;
        ASSERT_TRUE(WriteDemoRecording(*s_dir + "/card/REC/" + DemoRecordingFileName(one), one, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(*s_dir);
        delete s_dir;
        delete s_name;
    }
    static damage::Bytes cardtest_ReadAll(const std::string& path)
    {
        // A file that cannot be opened gives an empty buffer rather than an error here.
        std::ifstream in(path, std::ios::binary);
        return damage::Bytes(std::istreambuf_iterator<char>(in), {});
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_name->empty());
        // Each test has a folder under its own name, emptied first, so that a listing shows what
        // this test wrote and nothing left from an earlier run.
        m_out = *s_dir + "/out_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_out);
        fs::create_directories(m_out);
        // The folder is named before the handle is created, and the handle is made current before
        // the parser starts.
        CardLib_SetCardFolder(*s_dir + "/card");
        m_h = CardLib_Create();
        char card = 0;
        CardLib_GetCard(m_h, &card);
        CardLib_SetCurrentHandle(m_h);
        m_parser.Start();
    }
    void TearDown() override
    {
        // Undoes the setup in reverse: the parser stops while its card handle still exists, and
        // the handle is no longer the current one when it is destroyed.
        m_parser.Stop();
        CardLib_SetCurrentHandle(nullptr);
        CardLib_Destroy(m_h);
        CardLib_SetCardFolder("");
    }

    // Fills in what a test leaves open: the suite's two-channel recording and the proposed file
    // name in the test's folder. A negative end means the end of the recording, so the name is
    // built with 12 s in its place.
    ClipOutcome Export(ClipRequest r, ClipProgress progress = nullptr)
    {
        if (r.name.empty())
            r.name = *s_name;
        if (r.finalPath.empty())
            r.finalPath = m_out + "/" + ClipFileName(r.name, r.from, r.until < 0 ? kSeconds : r.until);
        // Stays 1 for the whole call, so an export started here can be cancelled only through the
        // progress callback.
        std::atomic<int> run{1};
        return ExportClip(m_parser, r, run, nullptr, progress);
    }

    static std::string* s_dir;
    static std::string* s_name;
    std::string m_out;
    HCARDLIB m_h = nullptr;
    CMorvParser m_parser;
};

std::string* ClipExportTest::s_dir = nullptr;
std::string* ClipExportTest::s_name = nullptr;

TEST_F(ClipExportTest, CopiedClipsHoldTheCardsPicturesFromTheKeyFrameBeforeTheStart)
{
    const struct {
        ClipLayout layout;
        double from, until;
        std::vector<std::string> streams;
    } cases[] = {
        {ClipLayout::Tracks, 5.3, 9.0, {"h264,video", "h264,video", "aac,audio", "mov_text,subtitle"}},
        {ClipLayout::Front, 0, -1, {"h264,video", "aac,audio", "mov_text,subtitle"}},
        {ClipLayout::Rear, 3.2, 6.5, {"h264,video", "aac,audio", "mov_text,subtitle"}},
    };
    const std::string card = *s_dir + "/card/REC/" + *s_name;
    // Index 0 holds the front camera's pictures and index 1 the rear's, matching the channel
    // numbers used in the comparison below.
    const std::vector<std::string> cardHashes[2] = {PacketHashes(card, 0), PacketHashes(card, 1)};
    ASSERT_EQ(cardHashes[0].size(), static_cast<size_t>(kSeconds * kFps));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        ClipRequest r;
        r.layout = c.layout;
        r.from = c.from;
        r.until = c.until;
        const ClipOutcome o = Export(r);
        ASSERT_EQ(o.kind, ClipOutcome::Saved) << o.reason;
        EXPECT_EQ(o.duration, kSeconds);
        const double until = c.until < 0 ? kSeconds : c.until;
        // The key frame at or before the start, and the last picture before the end.
        const int first = static_cast<int>(std::floor(c.from * kFps)) / kKeyInterval * kKeyInterval;
        // For 5.3 to 9 s the start falls on picture 159, and 159 / 24 * 24 in whole numbers is
        // 144, the key frame at 4.8 s. The end gives 270 - 1 = 269, so the clip holds 126
        // pictures. From 3.2 s, picture 96 is itself a key frame and nothing is added in front.
        const int last = static_cast<int>(std::ceil(until * kFps)) - 1;
        EXPECT_NEAR(o.start, first / double(kFps), 1e-6);
        EXPECT_EQ(o.frames, last - first + 1);
        EXPECT_EQ(Streams(o.path), c.streams);
        // The tolerance is a little more than one picture, which lasts 0.033 s.
        EXPECT_NEAR(Probe(o.path, "stream=duration", "-select_streams v:0"), (last + 1 - first) / double(kFps), 0.04);
        EXPECT_NEAR(Probe(o.path, "stream=duration", "-select_streams a:0"), until - first / double(kFps), 0.15);
        ExpectPlayable(o.path);
        // Front first and the default; the rear second.
        EXPECT_EQ(Probe(o.path, "stream_disposition=default", "-select_streams v:0"), 1);
        if (c.layout == ClipLayout::Tracks)
            EXPECT_EQ(Probe(o.path, "stream_disposition=default", "-select_streams v:1"), 0);
        const int tracks = c.layout == ClipLayout::Tracks ? 2 : 1;
        for (int t = 0; t < tracks; ++t) {
            // A rear-only clip has a single track, which must match the card's second stream; with
            // both tracks the numbers agree.
            const int channel = c.layout == ClipLayout::Rear ? 1 : t;
            const std::vector<std::string> got = PacketHashes(o.path, t);
            const std::vector<std::string> want(cardHashes[channel].begin() + first,
                                                cardHashes[channel].begin() + last + 1);
            EXPECT_EQ(got, want) << "track " << t;
        }
    }
}

TEST_F(ClipExportTest, AOneChannelRecordingGivesOneVideoTrack)
{
    ClipRequest r;
    r.name = "REC_20140301_140000_S.avi";
    r.from = 1;
    r.until = 3;
    r.finalPath = m_out + "/one.mp4";
    const ClipOutcome o = Export(r);
    ASSERT_EQ(o.kind, ClipOutcome::Saved) << o.reason;
    EXPECT_EQ(Streams(o.path), (std::vector<std::string>{"h264,video", "aac,audio", "mov_text,subtitle"}));
    // From the key frame at 0.8 s up to the picture before 3 s.
    const std::vector<std::string> card = PacketHashes(*s_dir + "/card/REC/" + r.name, 0);
    // Guards the iterators below: with fewer than 90 hashes, begin() + 90 would point past the end
    // of the vector.
    ASSERT_GE(card.size(), static_cast<size_t>(3 * kFps));
    EXPECT_EQ(PacketHashes(o.path, 0), std::vector<std::string>(card.begin() + kKeyInterval, card.begin() + 3 * kFps));
    ExpectPlayable(o.path);
}

TEST_F(ClipExportTest, TheCreationTimeIsTheRecordingsStartPlusTheClipsOffset)
{
    // The recording's name carries a clock time without a zone, while the tag is written in UTC.
    // Fixing the zone makes the expected text the same on every machine, and tzset makes the
    // process take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    ClipRequest r;
    r.from = 5.3;
    r.until = 7;
    const ClipOutcome o = Export(r);
    ASSERT_EQ(o.kind, ClipOutcome::Saved) << o.reason;
    int st = 0;
    const std::string tag =
        Shell("ffprobe -v error -show_entries format_tags=creation_time -of default=nw=1:nk=1 " + Quote(o.path), &st);
    EXPECT_EQ(tag, "2014-03-01T12:00:04.000000Z\n");  // the key frame at 4.8 s
    unsetenv("TZ");
    tzset();
}

TEST_F(ClipExportTest, SubtitleCuesAndTheGpxFollowTheGpsLinesOfTheClip)
{
    ClipRequest r;
    r.from = 2.5;
    r.until = 9;
    const ClipOutcome o = Export(r);
    ASSERT_EQ(o.kind, ClipOutcome::Saved) << o.reason;
    // The names carry the times asked for, 2.5 and 9 s cut to whole seconds, and not the key frame
    // at 2.4 s where the pictures really begin.
    EXPECT_EQ(FilesIn(m_out), (std::vector<std::string>{"REC_20140301_120000_D_120002-120009.gpx",
                                                         "REC_20140301_120000_D_120002-120009.mp4"}));
    const std::vector<GpsLine> gps = GpsLines(*s_name);
    ASSERT_FALSE(gps.empty());
    const std::vector<Cue> cues = Cues(o.path);
    // The cues count from the clip's first picture, the GPS lines from the recording's start. This
    // is the shift between them, 2400 ms here: picture 75 goes back to key frame 72.
    const int64_t zero = std::llround(o.start * 1000);
    const int64_t length = std::llround((o.end - o.start) * 1000);
    // One cue for each second begun, rounded up: a length of 6600 ms gives 7599 / 1000 = 7 cues,
    // the last one only 600 ms long.
    ASSERT_EQ(cues.size(), static_cast<size_t>((length + 999) / 1000));
    for (size_t k = 0; k < cues.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(cues[k].startMs, static_cast<int64_t>(k) * 1000);
        EXPECT_EQ(cues[k].endMs, std::min<int64_t>((k + 1) * 1000, length));
        const int64_t at = zero + static_cast<int64_t>(k) * 1000;
        // The lines are taken to be in time order, so the last one at or before the cue's start
        // wins. A later line is not shown early, and a newest line without a fix gives "no GPS
        // fix" even when an older one had a position.
        const GpsLine* newest = nullptr;
        for (const GpsLine& g : gps)
            if (g.ms <= at)
                newest = &g;
        char clock[32];
        // Only the seconds are worked out, which is enough because the recording starts at
        // 12:00:00 and lasts 12 s. The cue starting at 2400 ms reads 12:00:02.
        std::snprintf(clock, sizeof clock, "2014/03/01 12:00:%02d", static_cast<int>(at / 1000));
        const std::string want =
            std::string(clock) + "  " + (newest && newest->valid ? newest->speedPosition : "no GPS fix");
        EXPECT_EQ(cues[k].text, want);
    }
    // The GPX: the valid fixes inside the clip, no others.
    std::ifstream in(o.gpxPath);
    const std::string gpx((std::istreambuf_iterator<char>(in)), {});
    size_t points = 0;
    for (size_t at = gpx.find("<trkpt"); at != std::string::npos; at = gpx.find("<trkpt", at + 1))
        ++points;
    size_t want = 0;
    // The clip's range includes its first millisecond and excludes its end, so a fix exactly at
    // the end does not count.
    for (const GpsLine& g : gps)
        want += g.valid && g.ms >= zero && g.ms < zero + length;
    // Without this, a recording with no valid fix in the range would let the comparison pass with
    // 0 on both sides.
    EXPECT_GT(want, 0u);
    EXPECT_EQ(points, want);
    int st = 0;
    Shell("xmllint --noout " + Quote(o.gpxPath) + " 2>&1", &st);
    EXPECT_EQ(st, 0);
}

TEST_F(ClipExportTest, OnePictureClipsAreFrameExactWithTheTelemetryDrawnIn)
{
    const struct {
        ClipLayout layout;
        bool overlay;
        int width, height;
    } cases[] = {
        {ClipLayout::SideBySide, true, 640, 180},
        {ClipLayout::PictureInPicture, true, 320, 180},
        {ClipLayout::Front, true, 320, 180},
        {ClipLayout::SideBySide, false, 640, 180},
    };
    // The bright pixels of the side-by-side clip, with the overlay (true) and without it (false).
    // Both show the same pictures, so the difference comes from the text.
    std::map<bool, double> brightText;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        ClipRequest r;
        r.layout = c.layout;
        r.overlay = c.overlay;
        r.from = 5.3;
        r.until = 8.1;
        // The layout's number alone would give both side-by-side cases the same name; the "o"
        // keeps them apart.
        r.finalPath = m_out + "/clip_" + std::to_string(static_cast<int>(c.layout)) + (c.overlay ? "o" : "") + ".mp4";
        const ClipOutcome o = Export(r);
        ASSERT_EQ(o.kind, ClipOutcome::Saved) << o.reason;
        EXPECT_TRUE(o.reencoded);
        // Exactly the pictures from 5.3 s (frame 159) up to 8.1 s (frame 243, not included).
        EXPECT_NEAR(o.start, 5.3, 1e-9);
        // 84 pictures. Since the pictures are encoded anew, the clip need not go back to the key
        // frame at 4.8 s as a copied one does.
        EXPECT_EQ(o.frames, 243 - 159);
        EXPECT_EQ(Streams(o.path), (std::vector<std::string>{"h264,video", "aac,audio", "mov_text,subtitle"}));
        EXPECT_EQ(Probe(o.path, "stream=nb_frames", "-select_streams v:0"), 243 - 159);
        EXPECT_EQ(Probe(o.path, "stream=width", "-select_streams v:0"), c.width);
        EXPECT_EQ(Probe(o.path, "stream=height", "-select_streams v:0"), c.height);
        ExpectPlayable(o.path);
        // The text's corner of the first picture: the glyphs are near white.
        int st = 0;
        const std::string corner = Shell("ffmpeg -v error -i " + Quote(o.path) +
                                           " -frames:v 1 -vf crop=120:20:0:0,format=gray -f rawvideo - 2>/dev/null",
                                       &st);
        // One grey byte for each of the 120 x 20 pixels. ffmpeg's messages are thrown away above,
        // so a failed decode shows up here as a wrong size.
        ASSERT_EQ(corner.size(), 120u * 20u);
        int bright = 0;
        // Taking each char as unsigned matters: where char is signed, a bright pixel would come
        // out negative and never reach 225.
        for (unsigned char px : corner)
            bright += px >= 225;
        if (c.layout == ClipLayout::SideBySide)
            brightText[c.overlay] = bright;
    }
    EXPECT_GT(brightText[true], brightText[false] + 100) << "no text drawn in";
}

TEST_F(ClipExportTest, BadRequestsEndWithAReasonAndNoFile)
{
    const struct {
        std::string name;
        ClipLayout layout;
        bool overlay;
        double from, until;
        ClipOutcome::Kind kind;
        // An empty text means that the wording is left open and the test asks just for some
        // reason.
        const char* reason;
    } cases[] = {
        {"", ClipLayout::Tracks, false, -1, 5, ClipOutcome::BadRequest, "the start -1 s lies outside the recording (0 to 12 s)"},
        {"", ClipLayout::Tracks, false, 12, -1, ClipOutcome::BadRequest, "the start 12 s lies outside the recording (0 to 12 s)"},
        {"", ClipLayout::Tracks, false, 2, 12.5, ClipOutcome::BadRequest, "the end 12.5 s lies outside the recording (0 to 12 s)"},
        {"", ClipLayout::Tracks, false, 6, 4, ClipOutcome::BadRequest, "the end 4 s does not come after the start 6 s"},
        {"", ClipLayout::Tracks, true, 1, 2, ClipOutcome::BadRequest,
         "the overlay is drawn into one picture: choose front, rear, side-by-side or pip"},
        {"REC_20140301_140000_S.avi", ClipLayout::SideBySide, false, 0, 2, ClipOutcome::BadRequest,
         "the recording has no rear camera"},
        {"REC_20990101_000000_D.avi", ClipLayout::Tracks, false, 0, 2, ClipOutcome::NotReadable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ClipRequest r;
        r.name = c.name;
        r.layout = c.layout;
        r.overlay = c.overlay;
        r.from = c.from;
        r.until = c.until;
        r.finalPath = m_out + "/clip.mp4";
        const ClipOutcome o = Export(r);
        EXPECT_EQ(o.kind, c.kind);
        if (*c.reason) {
            EXPECT_EQ(o.reason, c.reason);
        } else {
            EXPECT_FALSE(o.reason.empty());
        }
        // A refused request names no path and leaves the folder empty, though still there.
        EXPECT_EQ(o.path, "");
        EXPECT_TRUE(fs::is_directory(m_out) && FilesIn(m_out).empty());
    }
    ClipRequest notMp4;
    // Everything but the file's ending is left at its default, so the ending is what gets this
    // request refused.
    notMp4.finalPath = m_out + "/clip.avi";
    EXPECT_EQ(Export(notMp4).kind, ClipOutcome::BadRequest);
}

TEST_F(ClipExportTest, ACancelAndAFullDiskLeaveNoFile)
{
    ClipRequest r;
    r.from = 1;
    r.until = 10;
    const ClipOutcome cancelled = Export(r, &StopAfterTen);
    EXPECT_EQ(cancelled.kind, ClipOutcome::Cancelled);
    EXPECT_TRUE(fs::is_directory(m_out) && FilesIn(m_out).empty());

    // A disk that takes 64 KiB of a file: the clip cannot be finished.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered; the hard one stays, so the process may raise it again
    // afterwards. With SIGXFSZ ignored, a write beyond 64 KiB returns EFBIG instead of killing the
    // test.
    small.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // One layout copies the card's pictures and the other encodes new ones, and both must report
    // the failed write in the same way.
    for (ClipLayout layout : {ClipLayout::Tracks, ClipLayout::SideBySide}) {
        r.layout = layout;
        const ClipOutcome full = Export(r);
        EXPECT_EQ(full.kind, ClipOutcome::WriteFailed);
        EXPECT_EQ(full.errorNumber, EFBIG) << full.reason;
        EXPECT_NE(full.reason.find("File too large"), std::string::npos) << full.reason;
        EXPECT_TRUE(fs::is_directory(m_out) && FilesIn(m_out).empty());
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Comes after the limit is lifted: the signal's default action ends the process, so it must
    // not be back in force while the small limit still holds.
    std::signal(SIGXFSZ, previous);
}

TEST_F(ClipExportTest, ADamagedStretchInsideTheClipKeepsItAsPartial)
{
    const struct {
        const char* name;
        bool failReads;
        double from, until;
        ClipLayout layout;
        const char* reason;  // "": saved whole
    } cases[] = {
        {"REC_20140301_130000_D.avi", false, 6, 10, ClipLayout::Tracks,
         "1 frame was passed over (too large to be handed on, or damaged) at 8 s"},
        {"REC_20140301_130000_D.avi", false, 6, 10, ClipLayout::SideBySide,
         "1 frame was passed over (too large to be handed on, or damaged) at 8 s"},
        {"REC_20140301_130000_D.avi", false, 1, 7, ClipLayout::Tracks, ""},  // the damage lies after the clip
        {"REC_20140301_150000_D.avi", false, 1, 6.9, ClipLayout::Front, ""},  // a cut recording is shorter
        {"REC_20140301_120000_D.avi", true, 6, 10, ClipLayout::Tracks, "a read from the card failed at 8 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.from));
        // Every case writes under the same name and then checks the whole listing, so files from
        // the case before would spoil it.
        fs::remove_all(m_out);
        fs::create_directories(m_out);
        ClipRequest r;
        r.name = c.name;
        r.from = c.from;
        r.until = c.until;
        r.layout = c.layout;
        r.finalPath = m_out + "/clip.mp4";
        g_failReads = c.failReads;
        // The hook is in place for the export alone and is taken out before the results are
        // checked, so no later case runs into failing reads.
        CardLib_SetReadHook(c.failReads ? &FailLateReads : nullptr);
        const ClipOutcome o = Export(r);
        CardLib_SetReadHook(nullptr);
        g_failReads = false;
        // The range avoids the damage: the clip up to 7 s ends before the oversized picture at 8
        // s, and the one up to 6.9 s needs pictures up to 206 of the 210 left in the cut
        // recording.
        if (!*c.reason) {
            EXPECT_EQ(o.kind, ClipOutcome::Saved) << o.reason;
            EXPECT_EQ(FilesIn(m_out), (std::vector<std::string>{"clip.gpx", "clip.mp4"}));
            continue;
        }
        EXPECT_EQ(o.kind, ClipOutcome::KeptPartial);
        EXPECT_EQ(o.reason, c.reason);
        // A clip kept in part must not pass for a whole one, so "partial" goes in before the
        // ending, and the GPX beside it is named alike.
        EXPECT_EQ(o.path, m_out + "/clip.partial.mp4");
        EXPECT_EQ(FilesIn(m_out), (std::vector<std::string>{"clip.partial.gpx", "clip.partial.mp4"}));
        if (o.kind == ClipOutcome::KeptPartial)
            ExpectPlayable(o.path);
    }
}

TEST(ClipNames, TheProposedNameCarriesTheClipsClockTimes)
{
    EXPECT_EQ(ClipFileName("REC_20140301_120000_D.avi", 5.3, 45), "REC_20140301_120000_D_120005-120045.mp4");
    // The clock runs over midnight: 23:59:50 plus 5 s is 23:59:55, and plus 20 s is 00:00:10 of
    // the next day, whose date the name does not show.
    EXPECT_EQ(ClipFileName("EVENT_20140301_235950.avi", 5, 20), "EVENT_20140301_235950_235955-000010.mp4");
    // Without a date and time in the recording's name there is no clock to add to, so the plain
    // seconds are used.
    EXPECT_EQ(ClipFileName("clip.avi", 5, 20), "clip_5-20.mp4");
    ClipLayout l;
    EXPECT_TRUE(ParseClipLayout("pip", &l));
    EXPECT_EQ(l, ClipLayout::PictureInPicture);
    EXPECT_FALSE(ParseClipLayout("grid", &l));
}

}  // namespace
