// The command-line export: files and progress lines, the failures it reports, no finished
// looking file after a failed write, and a recording read only in part kept under a name that
// says so.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "media/CAVIExtractor.h"
#include "platform/CardLib.h"
#include "tests/platform/CardFixture.h"
#include "tests/support/FilesIn.h"
#include "tests/cli/CommandCapture.h"
#include "cli/ExportCommand.h"

namespace {

using cardtest::RecordingShape;

// Goes through the command's own entry point, so the tests check what a caller sees: exit status,
// standard output and standard error.
CommandRun Export(const std::vector<std::string>& args, const std::string& scratch)
{
    return RunCaptured(&RunExportCommand, args, scratch);
}

// F_OK asks for existence alone, so a folder counts too, and a path that cannot be reached gives
// false.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Set again before a run that uses the hook, because a finished run leaves it at or below zero, or
// part way down.
std::atomic<int> g_readsLeft{0};
// fetch_sub gives the value before the subtraction. Starting from 100, calls 1 to 100 see 100 down
// to 1 and let the read through; call 101 sees 0 and fails it, and so do the calls after it, as
// the count goes on below zero.
bool FailAfterSomeReads(const char*, uint64_t, size_t) { return g_readsLeft.fetch_sub(1) > 0; }

// Gives a test its own small card with one recording in REC and one in EVENT. The output folder is
// named but not made, so a test that does not make it also checks that the export does.
class ExportCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = cardtest::TempDir(std::string("export_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A fatal failure here keeps the test body from running; with an empty m_dir the paths
        // below would be /card and /out at the root.
        ASSERT_FALSE(m_dir.empty());
        m_card = m_dir + "/card";
        m_out = m_dir + "/out";
        cardtest::MakeFolder(m_card);
        cardtest::MakeFolder(m_card + "/REC");
        cardtest::MakeFolder(m_card + "/EVENT");
        ASSERT_TRUE(cardtest::WriteRecording(m_card + "/REC/REC_20140301_120000_D.avi", RecordingShape{72}));
        // This one has no rear pictures: the first test expects 48 front and 0 rear frames from
        // it, against 72 and 72 from the recording above.
        ASSERT_TRUE(cardtest::WriteRecording(m_card + "/EVENT/EVENT_20140301_115959_S.avi", RecordingShape{48, 30, false}));
    }
    void TearDown() override { cardtest::RemoveTree(m_dir); }

    // m_dir is also the scratch folder handed to Export. It is kept apart from m_out, whose
    // listing the tests compare name for name.
    std::string m_dir, m_card, m_out;
};

TEST_F(ExportCommandTest, ExportsEachRecordingWithAProgressLine)
{
    const CommandRun r = Export({"--card", m_card, "--export", "REC_20140301_120000_D.avi", "EVENT_20140301_115959_S.avi",
                          "--to", m_out},
                         m_dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Only the command's own lines: the writer's per-chunk diagnostics stay off standard output.
    const std::string size1 = [&] {
        char b[32];
        // The expected size comes from the file the export wrote, in millions of bytes with one
        // decimal: 2345678 bytes would read "2.3".
        std::snprintf(b, sizeof b, "%.1f", cardtest::ReadAll(m_out + "/REC_20140301_120000_D.avi").size() / 1e6);
        return std::string(b);
    }();
    // Takes the first line with its newline. Without a newline, find gives npos, npos + 1 wraps to
    // 0, and the empty string fails the comparison.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "export 1/2 REC_20140301_120000_D.avi: 72 frames, " + size1 + " MB\n");
    EXPECT_NE(r.out.find("export 2/2 EVENT_20140301_115959_S.avi: 48 frames, "), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    // The export order was REC, then EVENT; the expected list is in name order instead.
    EXPECT_EQ(FilesIn(m_out), (std::vector<std::string>{"EVENT_20140301_115959_S.avi", "REC_20140301_120000_D.avi"}))
        << "no temporary file left";

    const struct {
        const char* name;
        int front;
        unsigned rear;
    } files[] = {{"REC_20140301_120000_D.avi", 72, 72}, {"EVENT_20140301_115959_S.avi", 48, 0}};
    // Reopening the results shows that the frame counts are in the files themselves and not just
    // in the progress lines.
    for (const auto& f : files) {
        const std::string path = m_out + "/" + f.name;
        CAVIExtractor x;
        _tagMediaInfo info;
        ASSERT_NE(x.Open(path.c_str(), &info), 0) << f.name;
        EXPECT_EQ(info.nFrameCount0, f.front);
        EXPECT_EQ(info.nFrameCount1, f.rear);
    }
}

TEST_F(ExportCommandTest, ReportsWhatStopsIt)
{
    cardtest::MakeFolder(m_dir + "/empty");
    cardtest::WriteText(m_dir + "/plainfile", "x");
    // Status 1 is a request that could not be carried out, 2 one this command does not accept. The
    // third name would lead to a real file if it were joined to the folder as a path, but it must
    // match a recording's name. The last folder lies below a plain file, so it cannot be made
    // whatever the user's rights.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--card", m_dir + "/empty", "--export", "REC_20140301_120000_D.avi", "--to", m_out}, 1, "no card at"},
        {{"--card", m_card, "--export", "REC_20140301_120000_D.avi", "REC_19990101_000000_D.avi", "--to", m_out}, 1,
         "no recording named REC_19990101_000000_D.avi"},
        {{"--card", m_card, "--export", "../REC/REC_20140301_120000_D.avi", "--to", m_out}, 1, "no recording named"},
        {{"--card", m_card, "--export", "REC_20140301_120000_D.avi", "--to", m_dir + "/plainfile/sub"}, 1,
         "cannot write to folder"},
        // Usage errors: tests/cli/CommandGrammarTest.cpp; the mp4 form reaches this executable's
        // AVI export only when it is called directly.
        {{"--card", m_card, "--export", "REC_20140301_120000_D.avi", "--format", "mp4", "--to", m_out}, 2,
         "--format mp4 is written by blackbox-viewer-media"},
    };
    for (const auto& c : cases) {
        const CommandRun r = Export(c.args, m_dir);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
        // This matters most for the second case, where a good recording is named ahead of the
        // missing one: an unknown name has to stop the run before the first file is written.
        EXPECT_FALSE(Exists(m_out + "/REC_20140301_120000_D.avi")) << c.message << ": nothing exported";
    }

    // Exporting into the card's own folder would replace the recording by its copy.
    const auto before = cardtest::ReadAll(m_card + "/REC/REC_20140301_120000_D.avi");
    const CommandRun same = Export({"--card", m_card, "--export", "REC_20140301_120000_D.avi", "--to", m_card + "/REC"}, m_dir);
    EXPECT_EQ(same.status, 1);
    EXPECT_NE(same.err.find("is the recording itself"), std::string::npos) << same.err;
    // The status and message alone would not show that the recording survived, so its bytes are
    // compared with those read before the run.
    EXPECT_TRUE(cardtest::ReadAll(m_card + "/REC/REC_20140301_120000_D.avi") == before);

    // A name the card lists but the card reader would cut at its space.
    ASSERT_TRUE(cardtest::WriteRecording(m_card + "/REC/REC 1.avi", RecordingShape{24}));
    const CommandRun r = Export({"--card", m_card, "--export", "REC 1.avi", "--to", m_out}, m_dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("comma or space"), std::string::npos) << r.err;
}

TEST_F(ExportCommandTest, FailedWritesLeaveNoFile)
{
    // A child whose files may not grow past 64 KiB: the writes fail part way through.
    ASSERT_TRUE(cardtest::WriteRecording(m_card + "/REC/REC_20140301_130000_D.avi", [] {
        // The recording has to come out larger than 64 KiB, or the child would never reach its
        // limit and the export would succeed. It is written before the fork, so the limit does not
        // touch it.
        RecordingShape s;
        s.frames = 240;
        s.frontExtra = 2000;
        return s;
    }()));
    cardtest::MakeFolder(m_out);
    // Empties the buffer first, so that the child does not inherit a copy of pending test output.
    std::fflush(stdout);
    // The limit and the redirected output stay in the child. It leaves through _exit, so it
    // neither returns into the test runner nor runs TearDown, which would remove the tree the
    // parent still has to look at.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past 65536 bytes fails with EFBIG and the export can
        // report it. Left at its default, the signal would kill the child and WIFEXITED below
        // would be false.
        rlimit lim{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::_exit(RunExportCommand({"--card", m_card, "--export", "REC_20140301_130000_D.avi", "--to", m_out}));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{}) << "neither the file nor its temporary file";
}

TEST_F(ExportCommandTest, ExportsAtOnceIntoOneFolderKeepOneWholeFileAndSaySo)
{
    ASSERT_TRUE(cardtest::WriteRecording(m_card + "/REC/REC_20140301_130000_D.avi", [] {
        RecordingShape s;
        s.frames = 480;
        s.frontExtra = 4000;
        return s;
    }()));
    cardtest::MakeFolder(m_out);
    // What a killed export leaves: unlocked, so the next export into the folder removes it.
    const std::string stale = m_out + "/REC_20140301_130000_D.avi.99999.0123456789abcdef.part";
    cardtest::WriteText(stale, "left by a killed export");

    // The pipe is a starting gate: both children block reading it until the last write end is
    // closed. That is why a child closes its own copy of go[1] first; holding it, the child would
    // wait for itself forever.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::fflush(stdout);
    pid_t pids[2];
    for (int k = 0; k < 2; ++k) {
        pids[k] = ::fork();
        ASSERT_GE(pids[k], 0);
        if (pids[k] == 0) {
            ::close(go[1]);
            char c;
            // Nothing is ever written to the pipe, so 0 (end of file) is the signal to start. Exit
            // status 3 marks a broken gate, which the parent's checks accept neither as success
            // nor as a reported failure.
            if (::read(go[0], &c, 1) != 0)
                ::_exit(3);
            // One log per child, so that the parent can match a message to the exit status it
            // belongs to.
            const std::string log = m_dir + "/err" + std::to_string(k);
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            ::dup2(fd, 2);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::_exit(RunExportCommand({"--card", m_card, "--export", "REC_20140301_130000_D.avi", "--to", m_out}));
        }
    }
    ::close(go[0]);
    ::close(go[1]);  // both start now
    int done = 0;
    for (int k = 0; k < 2; ++k) {
        int status = 0;
        ASSERT_EQ(::waitpid(pids[k], &status, 0), pids[k]);
        ASSERT_TRUE(WIFEXITED(status));
        const std::string err = SlurpText(m_dir + "/err" + std::to_string(k));
        // Timing decides whether one child or both succeed, so both outcomes pass. A child that
        // fails must name the other writer as the reason, and two failures are caught by the count
        // after the loop.
        if (WEXITSTATUS(status) == 0) {
            ++done;
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_NE(err.find("finished by another writer"), std::string::npos) << err;
        }
    }
    EXPECT_GE(done, 1);
    EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{"REC_20140301_130000_D.avi"}) << "no temporary file stays";
    CAVIExtractor x;
    _tagMediaInfo info;
    ASSERT_NE(x.Open((m_out + "/REC_20140301_130000_D.avi").c_str(), &info), 0);
    // Full counts on both channels show that the file left is one complete export, not a mixture
    // of two.
    EXPECT_EQ(info.nFrameCount0, 480);
    EXPECT_EQ(info.nFrameCount1, 480u);
}

TEST_F(ExportCommandTest, RecordingReadInPartIsKeptOnlyAsPartialAndSaysSo)
{
    const std::string name = "REC_20140301_120000_D.avi";
    const std::string partial = "REC_20140301_120000_D.partial.avi";
    // The reads case gives no number of frames written, since its message starts at " of 72"; the
    // other two must come to exactly 54.
    const struct {
        const char* what;
        int bigFrame, bigFrameBytes;  // bigFrame -1: none
        bool failReads;
        const char* message;  // after "<name> is incomplete: "
        bool timeKept;        // pictures left out keep their place as empty chunks: 72 front chunks
    } cases[] = {
        {"a frame of the queue's capacity", 30, kPacketBufferSize, false,
         "54 of 72 front frames written (1 frame was passed over (too large to be handed on, or damaged))", true},
        {"a frame over 1 MiB", 30, 0, false,
         "54 of 72 front frames written (1 frame was passed over (too large to be handed on, or damaged))", true},
        {"reads that start failing", -1, 0, true, " of 72 front frames written (a read from the card failed)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the recording SetUp made under this name, so the rounds do not depend on one
        // another.
        RecordingShape s{72};
        s.bigFrame = c.bigFrame;
        s.bigFrameBytes = c.bigFrameBytes;
        ASSERT_TRUE(cardtest::WriteRecording(m_card + "/REC/" + name, s));
        cardtest::RemoveTree(m_out);
        g_readsLeft = 100;
        if (c.failReads)
            CardLib_SetReadHook(&FailAfterSomeReads);
        const CommandRun r = Export({"--card", m_card, "--export", name, "--to", m_out}, m_dir);
        // Taken out before the first check that could leave the test, so the fault cannot reach
        // later reads. In the rounds that set no hook this changes nothing.
        CardLib_SetReadHook(nullptr);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "") << "no line that reads as a finished export";
        EXPECT_NE(r.err.find("export: " + name + " is incomplete: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("kept as " + m_out + "/" + partial), std::string::npos) << r.err;
        EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{partial}) << "never under the final name";
        CAVIExtractor x;
        _tagMediaInfo info;
        ASSERT_NE(x.Open((m_out + "/" + partial).c_str(), &info), 0);
        EXPECT_GT(info.nFrameCount0, 0);
        if (c.timeKept) {
            EXPECT_EQ(info.nFrameCount0, 72) << "the pictures after the gap at their own time";
            int empty = 0, front = 0;
            std::vector<unsigned char> packet(kPacketBufferSize);
            for (;;) {
                char tag[5] = {};
                // n goes in as the buffer's capacity and comes back as the chunk's size, so it is
                // set anew for each call; otherwise an empty chunk would leave a capacity of 0 for
                // the next one.
                int n = kPacketBufferSize;
                if (x.ParseMedia(tag, packet.data(), &n) < 0)
                    break;
                if (std::string(tag, 4) == "00dc") {
                    ++front;
                    // A picture left out shows as a front chunk of size 0; chunks with other tags
                    // are read past without being counted.
                    empty += n == 0;
                }
            }
            EXPECT_EQ(front, 72);
            // 72 - 54 = 18 pictures: frame 30 and the 17 after it, up to 47, so writing resumes
            // with frame 48. The message still speaks of 1 frame, as it counts the one passed over
            // and not those that depend on it.
            EXPECT_EQ(empty, 72 - 54) << "the one passed over and those up to the next key frame";
        } else {
            EXPECT_LT(info.nFrameCount0, 72);
        }
    }
}

TEST_F(ExportCommandTest, RecordingThatCannotBeReadGivesNoFile)
{
    const std::string name = "REC_20140301_120000_D.avi";
    // Read once before the loop, because the rounds overwrite this file and the last case is cut
    // from the good bytes.
    const std::vector<uint8_t> good = cardtest::ReadAll(m_card + "/REC/" + name);
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"zero length", "", "the file is empty"},
        {"not RIFF AVI", std::string(4096, 'A'), "not a recording"},
        {"no front frame", std::string(good.begin(), good.begin() + 408), "cannot be read: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cardtest::WriteText(m_card + "/REC/" + name, c.bytes);
        cardtest::RemoveTree(m_out);
        // The good recording beside it is still exported: one failure does not stop the rest.
        const CommandRun r = Export({"--card", m_card, "--export", name, "EVENT_20140301_115959_S.avi", "--to", m_out}, m_dir);
        // One failed recording makes the status 1 for the whole run, even though the other was
        // exported.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("export: " + name + " cannot be read: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{"EVENT_20140301_115959_S.avi"}) << "no file for it";
        // The number is the place in the request, not a count of successes: the second name stays
        // 2/2 after the first has failed.
        EXPECT_NE(r.out.find("export 2/2 EVENT_20140301_115959_S.avi: 48 frames"), std::string::npos) << r.out;
    }
}

}  // namespace
