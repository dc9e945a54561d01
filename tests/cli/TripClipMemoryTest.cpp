// A two-track clip of a trip whose first recordings have no rear camera, run through the program
// as a user runs it: its peak memory does not grow with the one-channel part (the front pictures
// are written as they come rather than held until the first rear picture), and the file reads
// right in ffprobe, FFmpeg and GStreamer with the rear track beginning where the rear camera does
// and the rear pictures copied byte for byte.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "demo/DemoCard.h"
#include "tests/cli/FfmpegProbe.h"
#include "tests/cli/ProgramRun.h"
#include "tests/support/FilesIn.h"
#include "tests/support/Shell.h"
#include "tests/support/SmallCard.h"

namespace fs = std::filesystem;

namespace {

const std::string kViewer = std::string(BBV_TEST_BINARY_DIR) + "/blackbox-viewer";
constexpr int kMemberSeconds = 20;
// Each one-channel recording's front pictures: large enough that holding a few of them shows.
constexpr int kMemberBytes = 4 * 1024 * 1024;
// What the longer trip's clip may take beyond the shorter one's, though it holds five more
// one-channel recordings (20 MB of front pictures).
constexpr long kGrowthBudgetKb = 8 * 1024;

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A card with one trip: `single` one-channel recordings of kMemberSeconds each, one after the
// other from 12:00:00, then one two-channel recording. The name of the first recording, or ""
// (the reason on stderr).
std::string MakeTripCard(const std::string& card, int single)
{
    for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
        fs::create_directories(card + "/" + sub);
    std::vector<DemoRecordingSpec> specs;
    for (int i = 0; i <= single; ++i) {
        DemoRecordingSpec spec;
        spec.kind = 1;
        const int s = i * kMemberSeconds;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "20140301_12%02d%02d", s / 60, s % 60);
        spec.stamp = stamp;
        if (i > 0)
            spec.driveStart = "20140301_120000";
        spec.dual = i == single;
        spec.seconds = kMemberSeconds;
        spec.frontWidth = 320;
        spec.frontHeight = 180;
        spec.rearWidth = 160;
        spec.rearHeight = 90;
        spec.minBytes = kMemberBytes;
        specs.push_back(spec);
    }
    std::vector<std::string> errors(specs.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < specs.size(); ++i)
        workers.emplace_back([&, i] {
            if (!WriteDemoRecording(card + "/REC/" + DemoRecordingFileName(specs[i]), specs[i], &errors[i]) &&
                errors[i].empty())
                errors[i] = "failed";
        });
    for (std::thread& w : workers)
        w.join();
    for (size_t i = 0; i < specs.size(); ++i)
        if (!errors[i].empty()) {
            std::fprintf(stderr, "%s: %s\n", DemoRecordingFileName(specs[i]).c_str(), errors[i].c_str());
            return std::string();
        }
    return DemoRecordingFileName(specs.front());
}

struct MeasuredRun {
    int status = -1;
    long peakKb = 0;  // the child's own peak resident size
    std::string err;
};

// Runs argv like RunProgram, and takes the child's own peak resident size from wait4.
MeasuredRun RunMeasured(const std::vector<std::string>& argv, const std::string& scratch)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string errPath = scratch + "/measured.err";
    MeasuredRun r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Under AddressSanitizer freed blocks are held back for a while and count as resident:
        // the child frees them at once, so what it holds is what it measures.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string options = std::string(asan && *asan ? std::string(asan) + ":" : "") + "quarantine_size_mb=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(null, 1);
        ::dup2(err, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakKb = usage.ru_maxrss;
    r.err = SlurpText(errPath);
    return r;
}

class TripClipMemoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new std::string(ScratchDir("trip_clip_memory"));
        s_shortFirst = new std::string(MakeTripCard(*s_dir + "/short", 1));
        s_longFirst = new std::string(MakeTripCard(*s_dir + "/long", 6));
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(*s_dir);
        for (std::string* s : {s_dir, s_shortFirst, s_longFirst})
            delete s;
    }
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kViewer)) << kViewer;
        ASSERT_FALSE(s_shortFirst->empty() || s_longFirst->empty());
        m_scratch = *s_dir + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_scratch);
        fs::create_directories(m_scratch);
    }

    // The whole trip's two-track clip of the card `which` ("short" or "long") into OUT/which.
    MeasuredRun Clip(const std::string& which, const std::string& first)
    {
        return RunMeasured({kViewer, "--card", *s_dir + "/" + which, "--export", first, "--trip", "--format", "mp4",
                            "--layout", "tracks", "--to", m_scratch + "/" + which},
                           m_scratch);
    }
    std::string OnlyFile(const std::string& which, const std::string& ending)
    {
        for (const std::string& f : FilesIn(m_scratch + "/" + which))
            if (f.size() > ending.size() && f.compare(f.size() - ending.size(), ending.size(), ending) == 0)
                return m_scratch + "/" + which + "/" + f;
        ADD_FAILURE() << "no " << ending << " in " << which;
        return std::string();
    }
    std::vector<std::string> Probe(const std::string& file, const std::vector<std::string>& what)
    {
        return ProbeValues(file, what, m_scratch);
    }
    std::vector<std::string> PacketHashes(const std::string& file, const std::string& stream)
    {
        return StreamPacketHashes(file, stream, m_scratch);
    }

    static std::string *s_dir, *s_shortFirst, *s_longFirst;
    std::string m_scratch;
};

std::string *TripClipMemoryTest::s_dir, *TripClipMemoryTest::s_shortFirst, *TripClipMemoryTest::s_longFirst;

TEST_F(TripClipMemoryTest, PeakMemoryDoesNotGrowWithTheOneChannelPart)
{
    const MeasuredRun shorter = Clip("short", *s_shortFirst);
    ASSERT_EQ(shorter.status, 0) << shorter.err;
    const MeasuredRun longer = Clip("long", *s_longFirst);
    ASSERT_EQ(longer.status, 0) << longer.err;
    EXPECT_LT(longer.peakKb - shorter.peakKb, kGrowthBudgetKb)
        << "peak " << shorter.peakKb << " kB for one one-channel recording, " << longer.peakKb << " kB for six";
}

TEST_F(TripClipMemoryTest, TheClipReadsRightWithTheRearTrackWhereTheRearCameraBegins)
{
    const MeasuredRun made = Clip("long", *s_longFirst);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string mp4 = OnlyFile("long", ".mp4");
    ASSERT_FALSE(mp4.empty());
    EXPECT_EQ(Probe(mp4, {"-show_entries", "stream=codec_name,width,height"}),
              (std::vector<std::string>{"h264,320,180", "h264,160,90", "aac", "mov_text,N/A,N/A"}));
    const int seconds = 7 * kMemberSeconds, rearFrom = 6 * kMemberSeconds;
    const std::vector<std::string> front =
        Probe(mp4, {"-select_streams", "v:0", "-count_packets", "-show_entries", "stream=nb_read_packets,duration"});
    ASSERT_EQ(front.size(), 1u);
    EXPECT_EQ(front[0], "140.000000," + std::to_string(seconds * 30));
    const std::vector<std::string> rear =
        Probe(mp4, {"-select_streams", "v:1", "-count_packets", "-show_entries", "stream=start_time,nb_read_packets"});
    ASSERT_EQ(rear.size(), 1u);
    EXPECT_EQ(rear[0], std::to_string(rearFrom) + ".000000," + std::to_string(kMemberSeconds * 30));
    const std::vector<std::string> sound = Probe(mp4, {"-select_streams", "a:0", "-show_entries", "stream=duration"});
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_NEAR(std::atof(sound[0].c_str()), seconds, 0.1);

    // The rear pictures as the two-channel recording's own clip copies them.
    const std::string dual = "REC_20140301_120200_D.avi";
    const MeasuredRun own = RunMeasured({kViewer, "--card", *s_dir + "/long", "--export", dual, "--format", "mp4",
                                         "--to", m_scratch + "/own"},
                                        m_scratch);
    ASSERT_EQ(own.status, 0) << own.err;
    const std::vector<std::string> ownRear = PacketHashes(OnlyFile("own", ".mp4"), "0:v:1");
    EXPECT_EQ(ownRear.size(), static_cast<size_t>(kMemberSeconds * 30));
    EXPECT_EQ(PacketHashes(mp4, "0:v:1"), ownRear);

    const std::string b = FileBytes(mp4);
    EXPECT_LT(b.find("moov"), b.find("mdat"));
    const CommandRun decoded =
        RunProgram({"ffmpeg", "-v", "error", "-i", mp4, "-map", "0:v", "-map", "0:a", "-f", "null", "-"}, m_scratch);
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.err, "");

    // GStreamer plays in real time: a clip of the last one-channel recording's end and the rear
    // camera's beginning, read in the same way.
    const MeasuredRun seam = RunMeasured({kViewer, "--card", *s_dir + "/long", "--export", *s_longFirst, "--trip",
                                          "--format", "mp4", "--from", "114", "--until", "124", "--to",
                                          m_scratch + "/seam"},
                                         m_scratch);
    ASSERT_EQ(seam.status, 0) << seam.err;
    const std::string seamMp4 = OnlyFile("seam", ".mp4");
    const std::vector<std::string> seamRear = Probe(seamMp4, {"-select_streams", "v:1", "-show_entries", "stream=start_time"});
    ASSERT_EQ(seamRear.size(), 1u);
    EXPECT_NEAR(std::atof(seamRear[0].c_str()), 6.0, 0.5);  // from the key picture at or before 114 s
    const CommandRun played =
        RunProgram({"gst-launch-1.0", "-q", "playbin", "uri=file://" + fs::absolute(seamMp4).string(),
                    "video-sink=fakesink", "audio-sink=fakesink", "text-sink=fakesink"},
                   m_scratch);
    EXPECT_EQ(played.status, 0) << played.err;
}

}  // namespace
