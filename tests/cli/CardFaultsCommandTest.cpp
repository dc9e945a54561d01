// The command-line modes over a card that misbehaves (tests/support/CardFaults.h): a good
// recording read in short, interrupted pieces is checked, exported and played as whole; one with
// a region that cannot be read keeps everything around it and names the ranges; one cut short
// of the front frames its header announces is partial everywhere; text past the last picture
// does not hold play. Each run is a child process with a time limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/CAVIExtractor.h"
#include "tests/platform/CardFixture.h"
#include "tests/support/CardFaults.h"
#include "tests/support/FilesIn.h"
#include "tests/cli/CommandCapture.h"
#include "tests/support/SmallCard.h"
#include "cli/CardCheck.h"
#include "cli/ExportCommand.h"
#include "cli/HeadlessPlay.h"
#include "tests/support/RecordingDamage.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kLimitSeconds = 120;
#else
constexpr int kLimitSeconds = 40;
#endif

// Runs a command in a child (the fault layer set in the parent goes with it), killed by the time
// limit: a read that holds play counts as a failure, not as a test that never ends.
CommandRun RunInChild(int (*command)(const std::vector<std::string>&), const std::vector<std::string>& args,
                      const std::string& scratch)
{
    CommandRun r;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(kLimitSeconds);
        const int out = ::open((scratch + "/child.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = ::open((scratch + "/child.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(out, 1);
        ::dup2(err, 2);
        const int status = command(args);
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = SlurpText(scratch + "/child.out");
    r.err = SlurpText(scratch + "/child.err");
    return r;
}

using cardtest::ReadAll;
using cardtest::WriteAll;

std::map<std::string, long> Fields(const std::string& line)
{
    std::map<std::string, long> f;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        if (const size_t eq = word.find('='); eq != std::string::npos)
            f[word.substr(0, eq)] = std::atol(word.c_str() + eq + 1);
    return f;
}

class CardFaultsCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = ScratchDir("bbv_cardfaults");
        std::string path;
        // Pictures large enough that 40 % of the file is still a recording the list shows
        // (512 KiB or more).
        for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
            fs::create_directories(s_dir + "/source/" + sub);
        DemoRecordingSpec spec;
        spec.kind = 1;
        spec.stamp = "20140301_120000";
        spec.dual = true;
        spec.seconds = 6;
        spec.frontWidth = 1280;
        spec.frontHeight = 720;
        spec.rearWidth = 640;
        spec.rearHeight = 360;
        s_name = DemoRecordingFileName(spec);
        path = s_dir + "/source/REC/" + s_name;
        std::string error;
        if (!WriteDemoRecording(path, spec, &error))
            s_name.clear();
        s_source = ReadAll(path);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    void SetUp() override
    {
        ASSERT_FALSE(s_name.empty());
        m_card = s_dir + "/card";
        m_out = s_dir + "/out";
        fs::remove_all(m_card);
        fs::remove_all(m_out);
        for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
            fs::create_directories(m_card + "/" + sub);
    }
    void Put(const damage::Bytes& b) { WriteAll(m_card + "/REC/" + s_name, b); }
    std::string Partial() const { return s_name.substr(0, s_name.size() - 4) + ".partial.avi"; }
    CommandRun Check() { return RunInChild(&RunCheckCommand, {"--card", m_card, "--check"}, s_dir); }
    CommandRun Export()
    {
        fs::remove_all(m_out);
        return RunInChild(&RunExportCommand, {"--card", m_card, "--export", s_name, "--to", m_out}, s_dir);
    }
    CommandRun Play() { return RunInChild(&RunHeadlessPlay, {"--card", m_card, "--play", s_name, "--headless"}, s_dir); }

    static std::string s_dir, s_name;
    static damage::Bytes s_source;
    std::string m_card, m_out;
};
std::string CardFaultsCommandTest::s_dir, CardFaultsCommandTest::s_name;
damage::Bytes CardFaultsCommandTest::s_source;

constexpr int kFrames = 180;  // 6 s at 30 fps

TEST_F(CardFaultsCommandTest, ShortAndInterruptedReadsCheckExportAndPlayWhole)
{
    Put(s_source);
    const CommandRun clean = Export();
    ASSERT_EQ(clean.status, 0) << clean.err;
    const damage::Bytes whole = ReadAll(m_out + "/" + s_name);
    const struct {
        const char* what;
        size_t shortTo;
        int interruptEvery;
    } faults[] = {{"seven bytes a read", 7, 0}, {"a sector less one, every third read interrupted", 511, 3}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        cardfaults::Faults spec;
        spec.shortTo = f.shortTo;
        spec.interruptEvery = f.interruptEvery;
        cardfaults::Scope scope(spec);
        const CommandRun check = Check();
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_NE(check.out.find(s_name + "\tok\t"), std::string::npos) << check.out;
        const CommandRun exported = Export();
        EXPECT_EQ(exported.status, 0) << exported.err;
        EXPECT_TRUE(ReadAll(m_out + "/" + s_name) == whole) << "the same file as without faults";
        const CommandRun played = Play();
        EXPECT_EQ(played.status, 0) << played.err;
        EXPECT_EQ(Fields(played.out)["shown_front"], kFrames) << played.out;
    }
}

TEST_F(CardFaultsCommandTest, AnUnreadableRegionKeepsTheReadableRestAndIsNamed)
{
    damage::AviLayout l;
    ASSERT_TRUE(damage::ReadAviLayout(s_source, &l));
    const uint64_t begin = (s_source.size() * 2 / 5) / 512 * 512;
    const uint64_t end = begin + 10240;
    const std::string range = std::to_string(begin) + "-" + std::to_string(end - 1);
    int before = 0;  // front frames wholly before the region
    for (size_t i : l.front)
        before += l.chunks[i].at + 8 + l.chunks[i].size <= begin;
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "indexed" : "without an index (walked)");
        Put(indexed ? s_source : damage::Truncated(s_source, static_cast<size_t>(l.idx1At)));
        cardfaults::Faults spec;
        spec.failing = {{begin, end}};
        cardfaults::Scope scope(spec);

        const CommandRun check = Check();
        EXPECT_EQ(check.status, 1);
        EXPECT_NE(check.out.find(s_name + "\tpartial (bytes " + range + " could not be read"), std::string::npos)
            << check.out;

        const CommandRun exported = Export();
        EXPECT_EQ(exported.status, 1);
        EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{Partial()}) << exported.err;
        EXPECT_NE(exported.err.find("bytes " + range + " could not be read"), std::string::npos) << exported.err;
        EXPECT_NE(exported.err.find(" of " + std::to_string(kFrames) + " front frames written"), std::string::npos)
            << exported.err;
        CAVIExtractor x;
        _tagMediaInfo info;
        ASSERT_NE(x.Open((m_out + "/" + Partial()).c_str(), &info), 0);
        // The region costs its own pictures and those up to the next key frame (every 24), no
        // more: the rest after it is there.
        const int written = std::atoi(exported.err.c_str() + exported.err.find("incomplete: ") + 12);
        EXPECT_GE(written, kFrames - 24 - 3) << exported.err;
        EXPECT_LT(written, kFrames);
        EXPECT_GT(written, before + 24);

        const CommandRun played = Play();
        EXPECT_EQ(played.status, 1);
        EXPECT_NE(played.err.find("was not played whole: bytes " + range + " could not be read"), std::string::npos)
            << played.err;
        EXPECT_GE(Fields(played.out)["shown_front"], kFrames - 24 - 3) << "play goes on after the gap: " << played.out;
        // Indexed, the pictures lost keep their place; walked, those whose headers lay in the
        // region are not known at all.
        if (indexed)
            EXPECT_EQ(Fields(played.out)["media_ms"], kFrames * 1000 / 30) << played.out;
    }
}

TEST_F(CardFaultsCommandTest, ARecordingShorterThanItsHeaderSaysIsPartialEverywhere)
{
    damage::AviLayout l;
    ASSERT_TRUE(damage::ReadAviLayout(s_source, &l));
    // Cut at 40 % of its front frames: the header still announces all of them.
    const size_t cut = static_cast<size_t>(l.chunks[l.front[kFrames * 2 / 5]].at);
    Put(damage::Truncated(s_source, cut));
    const std::string shortBy = "cut short: " + std::to_string(kFrames * 2 / 5) + " of " + std::to_string(kFrames) +
                                " front frames";
    const CommandRun check = Check();
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find(s_name + "\tpartial (" + shortBy + ")"), std::string::npos) << check.out;

    const CommandRun exported = Export();
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{Partial()});
    EXPECT_NE(exported.err.find("is incomplete: " + std::to_string(kFrames * 2 / 5) + " of " +
                                std::to_string(kFrames) + " front frames written (" + shortBy + ")"),
              std::string::npos)
        << exported.err;
    // Every chunk that is there is in the partial file.
    EXPECT_TRUE(damage::VideoAndAudioChunks(ReadAll(m_out + "/" + Partial())) ==
                damage::VideoAndAudioChunks(damage::Truncated(s_source, cut)));

    const CommandRun played = Play();
    EXPECT_EQ(played.status, 1);
    EXPECT_NE(played.err.find("was not played whole: " + shortBy), std::string::npos) << played.err;
    EXPECT_EQ(Fields(played.out)["shown_front"], kFrames * 2 / 5);
    EXPECT_EQ(Fields(played.out)["media_ms"], kFrames * 2 / 5 * 1000 / 30) << "the position reached";
}

TEST_F(CardFaultsCommandTest, TextPastTheLastPictureDoesNotHoldPlay)
{
    damage::AviLayout l;
    ASSERT_TRUE(damage::ReadAviLayout(s_source, &l));
    // The index cut off (the walk finds every chunk), then a long run of tiny text chunks.
    damage::Bytes b = damage::Truncated(s_source, static_cast<size_t>(l.idx1At));
    const char line[] = "03tx\x02\0\0\0M1";
    for (int i = 0; i < 300000; ++i)
        b.insert(b.end(), line, line + 10);
    Put(b);
    const CommandRun played = Play();
    ASSERT_NE(played.status, 128 + SIGALRM) << "play was held past the pictures";
    EXPECT_EQ(played.status, 0) << played.err;
    const auto f = Fields(played.out);
    EXPECT_EQ(f.at("shown_front"), kFrames);
    EXPECT_EQ(f.at("media_ms"), kFrames * 1000 / 30);
}

}  // namespace

namespace {

TEST_F(CardFaultsCommandTest, AWriteThatFailsIsNamedWithTheSystemsReason)
{
    // A file size limit makes the export's writes fail as a full disk does, with the system's
    // own error: its text is in the message, and nothing is kept.
    Put(s_source);
    fs::remove_all(m_out);
    const CommandRun r = RunInChild(
        [](const std::vector<std::string>& args) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return RunExportCommand(args);
        },
        {"--card", m_card, "--export", s_name, "--to", m_out}, s_dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("failed (" + std::string(std::strerror(EFBIG)) + "); nothing was kept"), std::string::npos)
        << r.err;
    EXPECT_TRUE(FilesIn(m_out).empty()) << r.err;
}

}  // namespace

namespace {

std::atomic<int> g_readsLeft{0};
bool CardGoesAway(const char*, uint64_t, size_t) { return g_readsLeft.fetch_sub(1) > 0; }

TEST_F(CardFaultsCommandTest, PlayStoppedByACardThatWentAwaySaysWhereItStopped)
{
    Put(s_source);
    g_readsLeft = 120;  // into the first seconds
    CCardRecordingFile::SetReadHook(&CardGoesAway);
    const CommandRun played = Play();
    CCardRecordingFile::SetReadHook(nullptr);
    EXPECT_EQ(played.status, 1);
    EXPECT_NE(played.err.find("was not played whole: a read from the card failed"), std::string::npos) << played.err;
    const auto f = Fields(played.out);
    ASSERT_GT(f.at("shown_front"), 0) << played.out;
    ASSERT_LT(f.at("shown_front"), kFrames) << played.out;
    // The figures give the position reached, not the recording's length.
    EXPECT_NEAR(f.at("media_ms"), f.at("shown_front") * 1000 / 30, 100) << played.out;
}

}  // namespace

namespace {

TEST_F(CardFaultsCommandTest, TheCheckTakesTheListsViewOfWhatIsARecording)
{
    // A 4-byte file named like a recording: the window's list does not show it (under 512 KiB),
    // and the check names it as left out rather than checking it as a recording.
    Put(s_source);
    const std::string tiny = "REC_20140301_110000_D.avi";
    WriteAll(m_card + "/REC/" + tiny, damage::Bytes{'R', 'I', 'F', 'F'});
    const CommandRun check = Check();
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out.find(tiny), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(s_name + "\tok\t"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("1 recording checked: 1 ok, 0 partial, 0 unreadable; 1 file left out"), std::string::npos)
        << check.out;
    EXPECT_NE(check.err.find("left out: " + tiny + ": 4 bytes"), std::string::npos) << check.err;
    const std::string bin = std::string(BBV_TEST_BINARY_DIR) + "/blackbox-viewer";
    if (fs::exists(bin)) {
        const std::string command = "'" + bin + "' --card '" + m_card + "' --list 2>/dev/null";
        std::string listed;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
                listed.append(buf, n);
            ::pclose(p);
        }
        if (!listed.empty() && listed.rfind("usage:", 0) != 0) {  // a build without the window has no --list
            EXPECT_EQ(listed.find(tiny), std::string::npos) << listed;
            EXPECT_NE(listed.find(s_name), std::string::npos) << listed;
        }
    }
}

}  // namespace
