// The files of a whole trip from the command line, run through the program as a user runs it:
// the AVI of every member's pictures in order on one time line, read back by ffprobe and ffmpeg;
// the GPX of its whole track; MP4 clips across a cut, copied and re-encoded, read back by
// ffprobe, ffmpeg and GStreamer; the names that lead to a trip and those that do not; a damaged
// or unreadable member named and the files kept as partial.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/CAVIExtractor.h"
#include "tests/support/FilesIn.h"
#include "tests/support/Shell.h"
#include "tests/cli/FfmpegProbe.h"
#include "tests/cli/ProgramRun.h"
#include "tests/support/SmallCard.h"
#include "tests/support/RecordingDamage.h"

namespace fs = std::filesystem;

namespace {

const std::string kViewer = std::string(BBV_TEST_BINARY_DIR) + "/blackbox-viewer";
// The small demo card's morning drive: a two-channel recording, then a one-channel one 4 s later,
// (and a copy of an event recording put inside it as a mark); a parking recording the night
// before.
const char kFirst[] = "REC_20261225_091500_D.avi";
const char kSecond[] = "REC_20261225_091504_S.avi";
const char kEvent[] = "EVENT_20261225_091503_D.avi";
const char kParking[] = "PARKING_20261224_231005_D.avi";
const char kTripAvi[] = "TRIP_20261225_091500-091507.avi";

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TripExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new std::string(ScratchDir("trip_export"));
        fs::create_directories(*s_dir);
        s_card = new std::string(*s_dir + "/card");
        const CommandRun made = RunProgram({kViewer, "--make-demo-card", *s_card, "--small"}, *s_dir);
        ASSERT_EQ(made.status, 0) << made.err;
        fs::copy_file(*s_card + "/EVENT/EVENT_20261225_091722_D.avi", *s_card + "/EVENT/" + kEvent);
        // The same card with the drive's second recording damaged: a front picture at half time
        // too large to be handed on.
        s_damagedCard = new std::string(*s_dir + "/damaged");
        fs::copy(*s_card, *s_damagedCard, fs::copy_options::recursive);
        const std::string source = FileBytes(*s_card + "/REC/" + kSecond);
        CAVIExtractor x;
        _tagMediaInfo info;
        ASSERT_NE(x.Open((*s_card + "/REC/" + kSecond).c_str(), &info), 0);
        const damage::Bytes broken = damage::FrontFrameResized(damage::Bytes(source.begin(), source.end()),
                                                               info.nFrameCount0 / 2, 2 * 1024 * 1024);
        std::ofstream(*s_damagedCard + "/REC/" + kSecond, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(broken.data()), static_cast<std::streamsize>(broken.size()));
        // And with it replaced by bytes that are no recording at all.
        s_unreadableCard = new std::string(*s_dir + "/unreadable");
        fs::copy(*s_card, *s_unreadableCard, fs::copy_options::recursive);
        std::ofstream(*s_unreadableCard + "/REC/" + kSecond, std::ios::binary | std::ios::trunc)
            << std::string(600 * 1024, '\0');
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(*s_dir);
        for (std::string* s : {s_dir, s_card, s_damagedCard, s_unreadableCard})
            delete s;
    }
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kViewer)) << kViewer;
        m_scratch = *s_dir + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_scratch);
        fs::create_directories(m_scratch);
        m_out = m_scratch + "/out";
    }

    CommandRun Run(const std::vector<std::string>& args, const std::string& card)
    {
        std::vector<std::string> argv = {kViewer, "--card", card};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, m_scratch);
    }

    // ffprobe's plain answer for a file, one value per line.
    std::vector<std::string> Probe(const std::string& file, const std::vector<std::string>& what)
    {
        return ProbeValues(file, what, m_scratch);
    }

    std::vector<std::string> PacketHashes(const std::string& file, const std::string& stream)
    {
        return StreamPacketHashes(file, stream, m_scratch);
    }

    void ExpectDecodes(const std::string& file)
    {
        const CommandRun decoded = RunProgram({"ffmpeg", "-v", "error", "-i", file, "-f", "null", "-"}, m_scratch);
        EXPECT_EQ(decoded.status, 0) << file;
        EXPECT_EQ(decoded.err, "") << file;
    }

    // ffprobe reads it, the index comes before the media data, FFmpeg decodes it without an error
    // and GStreamer plays it.
    void ExpectPlayableMp4(const std::string& file)
    {
        const std::string b = FileBytes(file);
        EXPECT_LT(b.find("moov"), b.find("mdat")) << file;
        ExpectDecodes(file);
        const CommandRun played = RunProgram({"gst-launch-1.0", "-q", "playbin", "uri=file://" + fs::absolute(file).string(),
                                              "video-sink=fakesink", "audio-sink=fakesink", "text-sink=fakesink"},
                                             m_scratch);
        EXPECT_EQ(played.status, 0) << played.err;
    }

    static std::string *s_dir, *s_card, *s_damagedCard, *s_unreadableCard;
    std::string m_scratch, m_out;
};

std::string *TripExportTest::s_dir, *TripExportTest::s_card, *TripExportTest::s_damagedCard,
    *TripExportTest::s_unreadableCard;

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(TripExportTest, TheTripAviHoldsEveryFrontFrameOfEveryMemberInOrderOnOneTimeLine)
{
    const CommandRun r = Run({"--export", kSecond, "--trip", "--to", m_out}, *s_card);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0].rfind(std::string("export 1/1 trip from 2026/12/25 09:15:00: ") + kTripAvi + ", 2 recordings, ", 0),
              0u)
        << lines[0];
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{kTripAvi});
    const std::string avi = m_out + "/" + kTripAvi;

    // Each member's pictures as its own export writes them.
    const std::string single = m_scratch + "/single";
    ASSERT_EQ(Run({"--export", kFirst, kSecond, "--to", single}, *s_card).status, 0);
    std::vector<std::string> members;
    double seconds = 0;
    size_t frames = 0;
    for (const char* name : {kFirst, kSecond}) {
        const std::string path = *s_card + "/REC/" + name;
        const std::vector<std::string> hashes = PacketHashes(single + "/" + name, "0:v:0");
        members.insert(members.end(), hashes.begin(), hashes.end());
        CAVIExtractor x;
        _tagMediaInfo info;
        ASSERT_NE(x.Open(path.c_str(), &info), 0);
        frames += info.nFrameCount0;
        seconds += static_cast<double>(info.nFrameCount0) / info.nFps0;
    }
    EXPECT_EQ(members.size(), frames);
    EXPECT_EQ(PacketHashes(avi, "0:v:0"), members);
    // Both channels (the one-channel member's time held by empty rear chunks) and the sound last
    // the sum of the members' lengths.
    const std::vector<std::string> streams = Probe(avi, {"-show_entries", "stream=codec_type,nb_frames"});
    ASSERT_GE(streams.size(), 3u);
    EXPECT_EQ(streams[0], "video," + std::to_string(frames));
    EXPECT_EQ(streams[1], "video," + std::to_string(frames));
    EXPECT_NEAR(std::atof(Probe(avi, {"-show_entries", "format=duration"})[0].c_str()), seconds, 1e-6);
    const CommandRun sound =
        RunProgram({"ffmpeg", "-nostats", "-i", avi, "-map", "0:a", "-f", "null", "-"}, m_scratch);
    const size_t at = sound.err.rfind("time=");
    ASSERT_NE(at, std::string::npos) << sound.err;
    const std::string t = sound.err.substr(at + 5, 11);  // HH:MM:SS.ff
    EXPECT_NEAR(std::atoi(t.substr(3, 2).c_str()) * 60 + std::atof(t.substr(6).c_str()), seconds, 0.05) << t;
    ExpectDecodes(avi);
}

TEST_F(TripExportTest, NamesLeadToTheirTripOnceAndOthersAreRefused)
{
    const struct {
        std::vector<std::string> names;
        int status;
        std::vector<std::string> files;
        const char* said;  // on stderr
    } cases[] = {
        {{kFirst, kEvent}, 0, {kTripAvi}, ""},  // a member and a mark inside the trip: one file
        {{kParking}, 1, {}, " belongs to no trip"},
        {{kEvent, kParking}, 1, {kTripAvi}, " belongs to no trip"},
    };
    for (const auto& c : cases) {
        fs::remove_all(m_out);
        std::vector<std::string> args = {"--export"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        args.insert(args.end(), {"--trip", "--to", m_out});
        const CommandRun r = Run(args, *s_card);
        EXPECT_EQ(r.status, c.status) << c.names[0] << ": " << r.err;
        EXPECT_EQ(FilesIn(m_out), c.files) << c.names[0];
        if (*c.said)
            EXPECT_NE(r.err.find(std::string(kParking) + c.said), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
    }
    const CommandRun twice = Run({"--export", kFirst, "--trip", "--trip", "--to", m_out}, *s_card);
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("--trip is given twice"), std::string::npos) << twice.err;
}

TEST_F(TripExportTest, ADamagedMemberIsNamedAndTheTripKeptAsPartial)
{
    const CommandRun r = Run({"--export", kFirst, "--trip", "--to", m_out}, *s_damagedCard);
    EXPECT_EQ(r.status, 1);
    const std::string partial = std::string(kTripAvi).substr(0, std::string(kTripAvi).size() - 4) + ".partial.avi";
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{partial});
    EXPECT_NE(r.err.find("export: the trip from 2026/12/25 09:15:00 is incomplete: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string(kSecond) + ": 1 frame"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kept as " + m_out + "/" + partial), std::string::npos) << r.err;
    // What was read is there and in time: the first member whole, the rest after it.
    ExpectDecodes(m_out + "/" + partial);
    ASSERT_EQ(Run({"--export", kFirst, "--to", m_scratch + "/single"}, *s_card).status, 0);
    const std::vector<std::string> first = PacketHashes(m_scratch + "/single/" + kFirst, "0:v:0");
    std::vector<std::string> kept = PacketHashes(m_out + "/" + partial, "0:v:0");
    ASSERT_GT(kept.size(), first.size());
    kept.resize(first.size());
    EXPECT_EQ(kept, first);
}

TEST_F(TripExportTest, ATripTooLargeForOneAviFileIsRefusedBeforeAnythingIsWritten)
{
    // The second member made 2.2 GB long by a zero tail that takes no room on the disk.
    const std::string card = m_scratch + "/card";
    fs::copy(*s_card, card, fs::copy_options::recursive);
    fs::resize_file(card + "/REC/" + kSecond, 2200000000u);
    const CommandRun r = Run({"--export", kFirst, "--trip", "--to", m_out}, card);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("export: the trip from 2026/12/25 09:15:00: no file "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("more than an AVI file can (2 GiB)"), std::string::npos) << r.err;
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{});
}

TEST_F(TripExportTest, TheTripGpxIsOneTrackOfEveryMembersFixes)
{
    const CommandRun r = Run({"--export-telemetry", kFirst, "--trip", "--format", "gpx", "--to", m_out}, *s_card);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string gpxName = std::string(kTripAvi).substr(0, std::string(kTripAvi).size() - 4) + ".gpx";
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{gpxName});
    EXPECT_NE(r.out.find("the trip from 2026/12/25 09:15:00: "), std::string::npos) << r.out;
    const std::string gpx = FileBytes(m_out + "/" + gpxName);
    // The GPS runs on across the cut: one segment holding the fixes of both members.
    const std::string single = m_scratch + "/single";
    ASSERT_EQ(Run({"--export-telemetry", kFirst, kSecond, "--format", "gpx", "--to", single}, *s_card).status, 0);
    size_t points = 0;
    for (const std::string& f : FilesIn(single))
        points += Count(FileBytes(single + "/" + f), "<trkpt");
    EXPECT_GT(points, 0u);
    EXPECT_EQ(Count(gpx, "<trkpt"), points);
    EXPECT_EQ(Count(gpx, "<trkseg>"), 1u);
    EXPECT_NE(gpx.find("<time>2026-12-25T09:15:00"), std::string::npos);

    // The CSV: every row of both members, their offsets on the trip's time line.
    const std::string both = m_scratch + "/both";
    ASSERT_EQ(Run({"--export-telemetry", kFirst, "--trip", "--to", both}, *s_card).status, 0);
    ASSERT_EQ(Run({"--export-telemetry", kFirst, kSecond, "--format", "csv", "--to", single}, *s_card).status, 0);
    size_t rows = 0;
    for (const std::string& f : FilesIn(single))
        if (f.substr(f.size() - 4) == ".csv")
            rows += Lines(FileBytes(single + "/" + f)).size() - 1;
    const std::vector<std::string> csv =
        Lines(FileBytes(both + "/" + gpxName.substr(0, gpxName.size() - 4) + ".csv"));
    ASSERT_EQ(csv.size() - 1, rows);
    long last = -1;
    for (size_t i = 1; i < csv.size(); ++i) {
        const long ms = std::atol(csv[i].c_str());
        EXPECT_GE(ms, last) << csv[i];
        last = ms;
    }
    EXPECT_GT(last, 4000);  // the second member's rows come after its 4 s
    EXPECT_LT(last, 7000);
}

TEST_F(TripExportTest, AnUnreadableMemberIsNamedAndTheTripsFilesKeptAsPartial)
{
    // The unreadable member is taken to last as long as the card's longest driving recording.
    const std::string stem = "TRIP_20261225_091500-091508";
    const struct {
        std::vector<std::string> args;
        std::string file;
        std::string said;
    } cases[] = {
        {{"--export", kFirst, "--trip"}, stem + ".partial.avi",
         std::string("is incomplete: ") },
        {{"--export-telemetry", kFirst, "--trip", "--format", "gpx"}, stem + ".partial.gpx",
         std::string(kSecond) + " (the trip from 2026/12/25 09:15:00) cannot be read"},
    };
    for (const auto& c : cases) {
        fs::remove_all(m_out);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--to", m_out});
        const CommandRun r = Run(args, *s_unreadableCard);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{c.file}) << c.args[0];
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(kSecond), std::string::npos) << r.err;
    }
}

TEST_F(TripExportTest, ClipsOfATripRunAcrossTheCut)
{
    // 2 s to 6 s of the trip: the last 2 s of the two-channel recording and the first 2 s of the
    // one-channel one.
    const std::string stem = "TRIP_20261225_091500_091502-091506";
    const struct {
        std::vector<std::string> more;
        std::vector<std::string> streams;
        int frames;  // -1: from the key frame at or before the start, so at least 120
    } cases[] = {
        {{}, {"h264,320,180", "h264,160,90", "aac", "mov_text"}, -1},
        {{"--layout", "front"}, {"h264,320,180", "aac", "mov_text"}, -1},
        {{"--layout", "side-by-side", "--overlay"}, {"h264,640,180", "aac", "mov_text"}, 120},
    };
    for (const auto& c : cases) {
        fs::remove_all(m_out);
        std::vector<std::string> args = {"--export", kSecond, "--trip", "--format", "mp4", "--from", "2", "--until", "6"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        args.insert(args.end(), {"--to", m_out});
        const std::string label = c.more.empty() ? "tracks" : c.more[1];
        const CommandRun r = Run(args, *s_card);
        ASSERT_EQ(r.status, 0) << label << ": " << r.err;
        EXPECT_EQ(r.err, "") << label;
        EXPECT_EQ(r.out.rfind("export 1/1 the trip from 2026/12/25 09:15:00: " + stem + ".mp4, ", 0), 0u) << r.out;
        EXPECT_EQ(FilesIn(m_out), (std::vector<std::string>{stem + ".gpx", stem + ".mp4"})) << label;
        const std::string mp4 = m_out + "/" + stem + ".mp4";
        std::vector<std::string> streams = Probe(mp4, {"-show_entries", "stream=codec_name,width,height"});
        for (std::string& l : streams)
            if (l.rfind("mov_text", 0) == 0 || l.rfind("aac", 0) == 0)
                l = l.substr(0, l.find(','));
        EXPECT_EQ(streams, c.streams) << label;
        // The sound lasts as long as the front pictures: none of what was read past the end.
        const std::vector<std::string> front = Probe(mp4, {"-select_streams", "v:0", "-show_entries", "stream=duration"});
        const std::vector<std::string> sound = Probe(mp4, {"-select_streams", "a:0", "-show_entries", "stream=duration"});
        ASSERT_EQ(front.size(), 1u);
        ASSERT_EQ(sound.size(), 1u);
        EXPECT_NEAR(std::atof(sound[0].c_str()), std::atof(front[0].c_str()), 0.15) << label;
        const std::vector<std::string> frames =
            Probe(mp4, {"-select_streams", "v:0", "-count_packets", "-show_entries", "stream=nb_read_packets"});
        ASSERT_EQ(frames.size(), 1u);
        if (c.frames > 0)
            EXPECT_EQ(std::atoi(frames[0].c_str()), c.frames) << label;
        else
            EXPECT_GE(std::atoi(frames[0].c_str()), 120) << label;
        ExpectPlayableMp4(mp4);
        // The GPX beside it holds the fixes of both members' stretches.
        EXPECT_GE(Count(FileBytes(m_out + "/" + stem + ".gpx"), "<trkpt"), 3u) << label;
    }
    // The copied front pictures are those of the two recordings' own clips, one after the other.
    fs::remove_all(m_out);
    ASSERT_EQ(Run({"--export", kSecond, "--trip", "--format", "mp4", "--from", "2", "--until", "6", "--to", m_out}, *s_card).status,
              0);
    const std::string single = m_scratch + "/single";
    ASSERT_EQ(Run({"--export", kFirst, "--format", "mp4", "--from", "2", "--to", single}, *s_card).status, 0);
    ASSERT_EQ(Run({"--export", kSecond, "--format", "mp4", "--until", "2", "--to", single}, *s_card).status, 0);
    std::vector<std::string> parts;
    for (const std::string& f : FilesIn(single)) {
        if (f.size() < 4 || f.substr(f.size() - 4) != ".mp4")
            continue;
        const std::vector<std::string> h = PacketHashes(single + "/" + f, "0:v:0");
        parts.insert(parts.end(), h.begin(), h.end());
    }
    EXPECT_EQ(PacketHashes(m_out + "/" + stem + ".mp4", "0:v:0"), parts);

    // The time line is the trip's: its end lies at 7 s.
    fs::remove_all(m_out);
    const CommandRun late = Run({"--export", kFirst, "--trip", "--format", "mp4", "--from", "5", "--until", "9", "--to", m_out},
                                *s_card);
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.err.find("the end 9 s lies outside the trip (0 to 7 s)"), std::string::npos) << late.err;
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{});
}

TEST_F(TripExportTest, AClipAcrossADamagedStretchIsKeptAsPartial)
{
    const CommandRun r =
        Run({"--export", kFirst, "--trip", "--format", "mp4", "--from", "2", "--until", "6", "--to", m_out}, *s_damagedCard);
    EXPECT_EQ(r.status, 1);
    const std::string stem = "TRIP_20261225_091500_091502-091506";
    EXPECT_EQ(FilesIn(m_out), (std::vector<std::string>{stem + ".partial.gpx", stem + ".partial.mp4"}));
    // The second member's picture at half its length, 5.5 s into the trip.
    EXPECT_NE(r.err.find("the trip from 2026/12/25 09:15:00 is incomplete: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string(kSecond) + ": 1 frame was passed over"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" at 5.5 s of the trip"), std::string::npos) << r.err;
    ExpectPlayableMp4(m_out + "/" + stem + ".partial.mp4");
}

}  // namespace
