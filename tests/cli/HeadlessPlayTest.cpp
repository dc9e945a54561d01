// Headless play end to end: a generated two-channel recording on a card folder played through
// the card parser, the engine, the renderer and the null sound device; the summary line, the
// saved pictures and the failures it reports: a recording that cannot be played, and one with a
// frame the packet queue cannot take (passed over: play goes on from the next key frame).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/NullAudio.h"
#include "tests/cli/CommandCapture.h"
#include "tests/support/SmallCard.h"
#include "cli/HeadlessPlay.h"
#include "tests/support/RecordingDamage.h"

namespace fs = std::filesystem;

namespace {

CommandRun Play(const std::vector<std::string>& args, const std::string& scratch)
{
    return RunCaptured(&RunHeadlessPlay, args, scratch);
}

// "key=value key=value" -> map.
std::map<std::string, double> Fields(const std::string& line)
{
    std::map<std::string, double> m;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos)
            m[word.substr(0, eq)] = std::atof(word.c_str() + eq + 1);
    }
    return m;
}

// Under a sanitizer every step runs several times slower, beside the rest of the suite: pictures
// come late by more than the bounds allow, so there only what was shown and played is checked
// (the plain build holds the timing).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kTimingExact = false;
#else
constexpr bool kTimingExact = true;
#endif

class HeadlessPlayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = ScratchDir("bbv_headless");
        std::string path;
        s_name = MakeSmallCard(s_dir + "/card", 3, &path);
        s_made = !s_name.empty();
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    void SetUp() override { ASSERT_TRUE(s_made); }

    static std::string s_dir, s_name;
    static bool s_made;
};
std::string HeadlessPlayTest::s_dir, HeadlessPlayTest::s_name;
bool HeadlessPlayTest::s_made = false;

TEST_F(HeadlessPlayTest, PlaysEveryPictureAndTheSoundAndPrintsOneLine)
{
    const std::string frames = s_dir + "/frames";
    fs::create_directories(frames);
    const CommandRun r =
        Play({"--card", s_dir + "/card", "--play", s_name, "--headless", "--save-frames", frames}, s_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "the engine's diagnostics stay off: " << r.out;
    auto f = Fields(r.out);
    for (const char* key : {"shown_front", "shown_rear", "audio_bytes", "media_ms", "wall_ms", "av_offset_mean_ms",
                            "av_offset_max_ms"})
        EXPECT_EQ(f.count(key), 1u) << key << " in " << r.out;
    EXPECT_EQ(f["shown_front"], 90);
    EXPECT_EQ(f["shown_rear"], 90);
    EXPECT_EQ(f["media_ms"], 3000);
    // 3 s of 16-bit 8 kHz sound, all of it: nothing comes before the first front key frame.
    EXPECT_EQ(f["audio_bytes"], 48000);
    // Pictures 0, 30 and 60, as the front pane showed them.
    for (const char* name : {"front_000000.jpg", "front_000030.jpg", "front_000060.jpg"}) {
        const std::string jpeg = SlurpText(frames + "/" + name);
        ASSERT_GT(jpeg.size(), 100u) << name;
        EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
    }
    EXPECT_FALSE(fs::exists(frames + "/front_000090.jpg"));
}

TEST_F(HeadlessPlayTest, TraceSetsEachWholeSecondFlashAgainstItsBeep)
{
    const std::string trace = s_dir + "/av.trace";
    setenv("BBV_AV_TRACE", trace.c_str(), 1);
    const CommandRun r = Play({"--card", s_dir + "/card", "--play", s_name, "--headless"}, s_dir);
    unsetenv("BBV_AV_TRACE");
    ASSERT_EQ(r.status, 0) << r.err;
    // One line per shown front picture.
    const std::string lines = SlurpText(trace);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 90);
    const size_t at = r.err.find("flash_beep_pairs=");
    ASSERT_NE(at, std::string::npos) << r.err;
    auto f = Fields(r.err.substr(at, r.err.find('\n', at) - at));
    EXPECT_EQ(f["flash_beep_pairs"], 3) << r.err;
    // Far looser than lip sync asks for (that is measured on a full recording): within one sound
    // packet, so that a beep paired with the wrong flash or a lost hold shows.
    if (kTimingExact) {
        EXPECT_GT(f["flash_beep_min_ms"], -240) << r.err;
        EXPECT_LT(f["flash_beep_max_ms"], 240) << r.err;
    }
}

TEST_F(HeadlessPlayTest, SeekPlaysTheRestFromThePictureAskedFor)
{
    // 2.1 s is frame 63, 15 pictures into the group of frame 48: the rest of the 90 is shown,
    // from 63 on, in both panes.
    const CommandRun r = Play({"--card", s_dir + "/card", "--play", s_name, "--headless", "--seek", "2.1"}, s_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto f = Fields(r.out);
    EXPECT_EQ(f["shown_front"], 27) << r.out;
    EXPECT_EQ(f["shown_rear"], 27) << r.out;
    if (kTimingExact) {
        // The sound from the frame on keeps with the pictures as in play from the start.
        EXPECT_GT(f["av_offset_mean_ms"], -125) << r.out;
        EXPECT_LT(f["av_offset_mean_ms"], 45) << r.out;
    }
    const size_t at = r.err.find("seek_frame=");
    ASSERT_NE(at, std::string::npos) << r.err;
    auto e = Fields(r.err.substr(at, r.err.find('\n', at) - at));
    EXPECT_EQ(e["seek_frame"], 63) << r.err;
    EXPECT_EQ(e["first_front_frame"], 63) << r.err;
    EXPECT_GE(e["first_front_ms"], 0) << r.err;
    EXPECT_GE(e["first_rear_ms"], e["first_front_ms"]) << r.err;
}

TEST_F(HeadlessPlayTest, PauseHoldsSoundAndPicturesTogether)
{
    // The sound handed on before the pause (the device's blocks, the packet in the feeder's
    // hand) waits with the pictures: after the pause they go on as closely together as before.
    const CommandRun r = Play({"--card", s_dir + "/card", "--play", s_name, "--headless", "--pause-at", "1"}, s_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto f = Fields(r.out);
    EXPECT_EQ(f["shown_front"], 90) << r.out;
    EXPECT_EQ(f["audio_bytes"], 48000) << "all of the sound played: " << r.out;
    const size_t at = r.err.find("av_offset_min_ms=");
    ASSERT_NE(at, std::string::npos) << r.err;
    auto e = Fields(r.err.substr(at, r.err.find('\n', at) - at));
    if (kTimingExact) {
        EXPECT_GT(f["av_offset_mean_ms"], -125) << r.out;
        EXPECT_LT(f["av_offset_mean_ms"], 45) << r.out;
        EXPECT_GT(e["av_offset_min_ms"], -125) << r.err;
        EXPECT_LT(e["av_offset_max_ms"], 45) << r.err;
    }
    EXPECT_EQ(e["sound_passed_bytes"], e["sound_read_bytes"]) << r.err;
    EXPECT_EQ(e["sound_read_bytes"], 48000) << r.err;
}

// Through a real sound server (PulseAudio or PipeWire behind ALSA's "pulse" PCM), which starts a
// stream with a latency of its own and holds sound beyond ALSA's buffer. Runs where
// BBV_SOUND_SERVER_PCM names such a PCM (CI starts a server with a null sink).
TEST_F(HeadlessPlayTest, PlaysAllTheSoundInSyncThroughASoundServer)
{
    const char* pcm = std::getenv("BBV_SOUND_SERVER_PCM");
    if (!pcm || !*pcm)
        GTEST_SKIP() << "no sound server named (BBV_SOUND_SERVER_PCM)";
    CommandRun r;
    {
        const AudioDeviceScope server(std::string("alsa:") + pcm);
        r = Play({"--card", s_dir + "/card", "--play", s_name, "--headless"}, s_dir);
    }
    ASSERT_EQ(r.status, 0) << r.err;
    auto f = Fields(r.out);
    EXPECT_EQ(f["shown_front"], 90) << r.out;
    EXPECT_EQ(f["audio_bytes"], 48000) << "all of the sound played: " << r.out;
    // The server's start (pictures wait for the sound to flow) is in the mean; the rest keeps
    // the sound as close to the pictures as on the null device.
    EXPECT_GT(f["av_offset_mean_ms"], -125) << r.out;
    EXPECT_LT(f["av_offset_mean_ms"], 45) << r.out;
}

struct SpeedCase {
    const char* speed;
    double factor;
    bool sound;  // from 1/2x to 2x the sound plays at that tempo; beyond it is silent
};

TEST_F(HeadlessPlayTest, PlaysAtTheSpeedAskedForWithItsSoundAtThatTempoOrSilent)
{
    const SpeedCase cases[] = {{"1.5", 1.5, true}, {"4", 4, false}};
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(std::string("--speed ") + c.speed);
        const CommandRun r =
            Play({"--card", s_dir + "/card", "--play", s_name, "--headless", "--speed", c.speed}, s_dir);
        ASSERT_EQ(r.status, 0) << r.err;
        auto f = Fields(r.out);
        EXPECT_EQ(f["shown_front"], 90) << r.out;
        EXPECT_EQ(f["shown_rear"], 90) << r.out;
        EXPECT_DOUBLE_EQ(f["speed"], c.factor) << r.out;
        const size_t at = r.err.find("play: speed=");
        ASSERT_NE(at, std::string::npos) << r.err;
        auto e = Fields(r.err.substr(at, r.err.find('\n', at) - at));
        if (c.sound) {
            // All of the sound, counted in recorded bytes: the filter's last window is played
            // out at the end, within a few milliseconds of its rounding.
            EXPECT_NEAR(f["audio_bytes"], 48000, 16 * 20) << r.out;
            EXPECT_GT(e["sound_device_ms"], 3000 / c.factor * 0.9) << r.err;
        } else {
            EXPECT_EQ(f["audio_bytes"], 0) << r.out;
        }
        if (kTimingExact) {
            EXPECT_NEAR(f["pace"], c.factor, c.factor * 0.1) << r.out;
            EXPECT_NEAR(f["wall_ms"], 3000 / c.factor, 3000 / c.factor * 0.15 + 150) << r.out;
            if (c.sound) {
                EXPECT_GT(f["av_offset_mean_ms"], -125) << r.out;
                EXPECT_LT(f["av_offset_mean_ms"], 45) << r.out;
                // Continuous: the device played from its first byte to its last without a gap.
                EXPECT_NEAR(e["sound_wall_ms"], e["sound_device_ms"], 60) << r.err;
            }
        }
    }
}

struct Failure {
    std::vector<std::string> args;  // "CARD" stands for the test card
    int status;
    const char* message;
};

TEST_F(HeadlessPlayTest, ReportsWhatStopsIt)
{
    const Failure cases[] = {
        {{"--card", "CARD", "--play", "REC_20990101_000000_D.avi", "--headless"}, 1, "no recording named"},
        {{"--card", "/nonexistent/card", "--play", "x.avi", "--headless"}, 1, "no card"},
        // Usage errors: tests/cli/CommandGrammarTest.cpp.
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        for (auto& a : args)
            if (a == "CARD")
                a = s_dir + "/card";
        const CommandRun r = Play(args, s_dir);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
}

TEST_F(HeadlessPlayTest, RecordingThatCannotBePlayedFailsWithTheReason)
{
    const std::string card = s_dir + "/unreadable";
    for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
        fs::create_directories(card + "/" + sub);
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"zero length", "", "the file is empty"},
        {"not RIFF AVI", std::string(4096, 'A'), "not a recording"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(card + "/REC/" + s_name, std::ios::binary | std::ios::trunc) << c.bytes;
        const CommandRun r = Play({"--card", card, "--play", s_name, "--headless"}, s_dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "") << "no summary of a play that did not happen";
        EXPECT_NE(r.err.find("play: " + s_name + " cannot be played: " + c.reason), std::string::npos) << r.err;
    }
    fs::remove_all(card);
}

TEST_F(HeadlessPlayTest, FrameThatCannotPassTheQueueIsPassedOverAndPlayGoesOn)
{
    std::ifstream in(s_dir + "/card/REC/" + s_name, std::ios::binary);
    const damage::Bytes source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string card = s_dir + "/big";
    for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
        fs::create_directories(card + "/" + sub);
    const struct {
        const char* what;
        int frame;
        size_t bytes;
        int shown;  // the 90 pictures less the one passed over and those up to the next key frame
    } cases[] = {
        {"a picture of exactly the queue's capacity", 30, 1u << 20, 90 - 18},
        {"a key frame larger than 1 MiB", 48, (1u << 20) + 100, 90 - 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const damage::Bytes b = damage::FrontFrameResized(source, c.frame, c.bytes);
        ASSERT_GT(b.size(), source.size());
        std::ofstream(card + "/REC/" + s_name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        const CommandRun r = Play({"--card", card, "--play", s_name, "--headless"}, s_dir);
        EXPECT_EQ(r.status, 1) << "a recording not played whole is not reported as played";
        EXPECT_NE(r.err.find("play: " + s_name + " was not played whole: 1 frame was passed over (too large to be handed on, or damaged)"),
                  std::string::npos)
            << r.err;
        const auto f = Fields(r.out);
        ASSERT_EQ(f.count("shown_front"), 1u) << r.out;
        EXPECT_EQ(f.at("shown_front"), c.shown) << "play went on to the end";
        EXPECT_EQ(f.at("shown_rear"), 90);
        EXPECT_GE(f.at("media_ms"), 2900) << r.out;
        if (kTimingExact) {
            // The pictures after the gap keep their time: the last one is held in its place
            // (as in the undamaged play), not shown those 18 or 24 pictures early.
            EXPECT_GT(f.at("av_offset_mean_ms"), -125) << r.out;
            EXPECT_LT(f.at("av_offset_mean_ms"), 45) << r.out;
            EXPECT_LT(f.at("av_offset_max_ms"), 200) << r.out;
        }
    }
    fs::remove_all(card);
}

// A bad card region: a stretch of the data list reads as zeros while the index still lists its
// chunks. The pictures and sound in it are lost; the sound lost becomes silence, so all the
// recording's sound plays and what follows the gap stays in time (it played 0.2 s of sound
// less, and every flash after the gap that much after its beep).
TEST_F(HeadlessPlayTest, SoundLostInABadRegionKeepsItsTime)
{
    std::ifstream in(s_dir + "/card/REC/" + s_name, std::ios::binary);
    damage::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    damage::AviLayout layout;
    ASSERT_TRUE(damage::ReadAviLayout(bytes, &layout));
    const size_t n = layout.chunks.size();
    // About 0.25 s to 0.55 s: no flash is lost (pictures come back at the key frame of 0.8 s,
    // before the flash at 1 s), so the flashes measure the sync after the gap.
    const size_t first = n * 8 / 100, end = n * 18 / 100;
    const uint64_t from = layout.chunks[first].at, to = layout.chunks[end].at;
    int sound = 0;
    for (size_t i = first; i < end; ++i)
        sound += std::string(layout.chunks[i].tag, 4) == "02wb";
    ASSERT_GT(sound, 0) << "the region holds sound";
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to), 0);
    const std::string card = s_dir + "/region";
    for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
        fs::create_directories(card + "/" + sub);
    std::ofstream(card + "/REC/" + s_name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    const CommandRun r = Play({"--card", card, "--play", s_name, "--headless"}, s_dir);
    EXPECT_EQ(r.status, 1) << "not played whole: " << r.err;
    EXPECT_NE(r.err.find(" passed over (too large to be handed on, or damaged)"), std::string::npos) << r.err;
    const auto f = Fields(r.out);
    ASSERT_EQ(f.count("audio_bytes"), 1u) << r.out;
    EXPECT_EQ(f.at("audio_bytes"), 48000) << "the sound lost is played as silence";
    EXPECT_LT(f.at("shown_front"), 90) << "pictures were lost";
    EXPECT_GE(f.at("media_ms"), 2900) << r.out;
    if (kTimingExact) {
        EXPECT_GT(f.at("av_offset_mean_ms"), -125) << r.out;
        EXPECT_LT(f.at("av_offset_mean_ms"), 45) << r.out;
    }
    fs::remove_all(card);
}

}  // namespace

namespace {

// A card with a drive of three demo recordings of 3 s (two-channel, one-channel, two-channel),
// an event inside it and a drive of its own later.
class HeadlessTripTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("BLACKBOX_AUDIO", "null", 1);
        s_dir = ScratchDir("bbv_headless_trip");
        for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
            fs::create_directories(s_dir + "/card/" + sub);
        const struct {
            int kind;
            const char* stamp;
            bool dual;
            const char* driveStart;
        } recordings[] = {{1, "20140301_120000", true, ""},
                          {1, "20140301_120003", false, "20140301_120000"},
                          {1, "20140301_120006", true, "20140301_120000"},
                          {0, "20140301_120004", true, ""},
                          {1, "20140301_130000", true, ""}};
        for (const auto& r : recordings) {
            DemoRecordingSpec spec;
            spec.kind = r.kind;
            spec.stamp = r.stamp;
            spec.dual = r.dual;
            spec.seconds = 3;
            spec.frontWidth = 320;
            spec.frontHeight = 180;
            spec.rearWidth = 160;
            spec.rearHeight = 90;
            spec.minBytes = 0;
            spec.driveStart = r.driveStart;
            const std::string name = DemoRecordingFileName(spec);
            std::string error;
            if (!WriteDemoRecording(s_dir + "/card/" + DemoKindFolder(r.kind) + "/" + name, spec, &error)) {
                std::fprintf(stderr, "demo recording: %s\n", error.c_str());
                return;
            }
            s_names.push_back(name);
        }
        s_made = true;
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    void SetUp() override { ASSERT_TRUE(s_made); }

    static std::string s_dir;
    static std::vector<std::string> s_names;
    static bool s_made;
};
std::string HeadlessTripTest::s_dir;
std::vector<std::string> HeadlessTripTest::s_names;
bool HeadlessTripTest::s_made = false;

TEST_F(HeadlessTripTest, PlaysTheTripOfTheNameGivenAndReportsEachBoundaryAndTheWhole)
{
    // Any member names the trip: here the middle one.
    const CommandRun r = Play({"--card", s_dir + "/card", "--play", s_names[1], "--trip", "--headless"}, s_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(lines[b].rfind("boundary=" + std::to_string(b + 1) + " member=" + s_names[b + 1] + " ", 0), 0u)
            << lines[b];
        auto f = Fields(lines[b]);
        for (const char* key : {"picture_gap_ms", "sound_gap_ms", "av_min_ms", "av_max_ms"})
            EXPECT_EQ(f.count(key), 1u) << key << " in " << lines[b];
    }
    auto f = Fields(lines[2]);
    // Every member's pictures (the rear ones of the two-channel members) and all their sound.
    EXPECT_EQ(f["shown_front"], 270);
    EXPECT_EQ(f["shown_rear"], 180);
    EXPECT_EQ(f["media_ms"], 9000);
    EXPECT_EQ(f["audio_bytes"], 3 * 48000);
    EXPECT_EQ(f["members"], 3);
    EXPECT_EQ(f["boundaries"], 2);
    for (const char* key : {"boundary_picture_gap_max_ms", "boundary_sound_gap_max_ms", "boundary_av_min_ms",
                            "boundary_av_max_ms", "av_offset_mean_ms"})
        EXPECT_EQ(f.count(key), 1u) << key << " in " << lines[2];
}

TEST_F(HeadlessTripTest, ANameOutsideEveryTripOrADamagedMemberFails)
{
    {
        const CommandRun r = Play({"--card", s_dir + "/card", "--play", s_names[3], "--trip", "--headless"}, s_dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("belongs to no trip"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The last member cut short: the trip plays on to its end, and says which member was not
    // played whole and why.
    const std::string card = s_dir + "/cut";
    fs::remove_all(card);
    fs::create_directories(card);
    fs::copy(s_dir + "/card", card, fs::copy_options::recursive);
    const std::string last = card + "/REC/" + s_names[2];
    std::ifstream in(last, std::ios::binary);
    const damage::Bytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const damage::Bytes cut = damage::Truncated(whole, whole.size() / 2);
    std::ofstream(last, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(cut.data()),
                                                                   static_cast<std::streamsize>(cut.size()));
    const CommandRun r = Play({"--card", card, "--play", s_names[0], "--trip", "--headless"}, s_dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("was not played whole: " + s_names[2] + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("shown_front="), std::string::npos) << r.out;
    fs::remove_all(card);
}

}  // namespace
