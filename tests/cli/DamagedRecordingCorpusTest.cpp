// Damaged copies of a real recording (made by the demo generator, damaged by the project's own
// mangler) through list, export and headless play, each in a child process with a time limit:
// no crash, no hang, every failure reported with a non-zero exit, and nothing that is not the
// whole recording under its final name. Card faults (reads that start failing, a source cut
// while it is read) make the export partial.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "media/CAVIExtractor.h"
#include "platform/CardLib.h"
#include "tests/platform/CardFixture.h"
#include "tests/support/FilesIn.h"
#include "tests/cli/CommandCapture.h"
#include "tests/support/SmallCard.h"
#include "cli/ExportCommand.h"
#include "cli/HeadlessPlay.h"
#include "tests/support/RecordingDamage.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kLimitSeconds = 90;  // everything runs several times slower under a sanitizer
#else
constexpr int kLimitSeconds = 30;
#endif

using cardtest::ReadAll;
using cardtest::WriteAll;

struct ChildRun {
    bool hung = false;      // killed by the time limit
    int signal = 0;         // killed by another signal (a crash)
    int status = -1;        // exit status otherwise
    std::string out, err;
};

// Runs `body` (its result is the exit status) in a child process with stdout and stderr sent
// to files, killed after kLimitSeconds.
ChildRun RunInChild(const std::function<int()>& body, const std::string& scratch)
{
    ChildRun r;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return r;
    if (pid == 0) {
        ::alarm(kLimitSeconds);
        const int out = ::open((scratch + "/child.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = ::open((scratch + "/child.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(out, 1);
        ::dup2(err, 2);
        const int status = body();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        r.hung = WTERMSIG(status) == SIGALRM;
        r.signal = r.hung ? 0 : WTERMSIG(status);
    } else {
        r.status = WEXITSTATUS(status);
    }
    r.out = SlurpText(scratch + "/child.out");
    r.err = SlurpText(scratch + "/child.err");
    return r;
}

std::string Describe(const ChildRun& r)
{
    return "status " + std::to_string(r.status) + (r.hung ? " (hung)" : "") +
           (r.signal ? " (signal " + std::to_string(r.signal) + ")" : "") + "\nstdout: " + r.out + "\nstderr: " +
           r.err.substr(0, 2000);
}

// A sanitizer's report (its exit status would pass for a reported failure).
bool SanitizerSpoke(const ChildRun& r)
{
    return r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos;
}

// Where two chunk lists part, for the failure message.
std::string Difference(const std::vector<std::pair<std::string, damage::Bytes>>& got,
                       const std::vector<std::pair<std::string, damage::Bytes>>& want)
{
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    std::string text = "chunks: " + std::to_string(got.size()) + " written, " + std::to_string(want.size()) +
                       " expected; the first difference at chunk " + std::to_string(i);
    if (i < got.size())
        text += ", written " + got[i].first + " of " + std::to_string(got[i].second.size()) + " bytes";
    if (i < want.size())
        text += ", expected " + want[i].first + " of " + std::to_string(want[i].second.size()) + " bytes";
    return text;
}

// Chunks named by what they hold rather than by stream number: a one-channel file numbers its
// sound stream 01, a two-channel one 02.
using Chunks = std::vector<std::pair<std::string, damage::Bytes>>;
Chunks ByKind(Chunks chunks)
{
    for (auto& c : chunks)
        c.first = c.first == "00dc" ? "front" : c.first.compare(2, 2, "dc") == 0 ? "rear" : "sound";
    return chunks;
}

int ShownFront(const std::string& summary)
{
    const size_t at = summary.find("shown_front=");
    return at == std::string::npos ? -1 : std::atoi(summary.c_str() + at + 12);
}

class DamagedRecordingCorpusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = ScratchDir("bbv_damage");
        std::string path;
        s_name = MakeSmallCard(s_dir + "/source", 3, &path);
        if (s_name.empty())
            return;
        s_source = ReadAll(path);
        s_corpus = damage::MakeDamageCorpus(s_source, 16, 7);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    void SetUp() override
    {
        ASSERT_FALSE(s_name.empty());
        ASSERT_FALSE(s_corpus.empty()) << "the source recording has the layout the mangler needs";
        m_card = s_dir + "/card";
        m_out = s_dir + "/out";
        fs::remove_all(m_card);
        for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
            fs::create_directories(m_card + "/" + sub);
    }

    std::string CardPath() const { return m_card + "/REC/" + s_name; }
    std::string FinalPath() const { return m_out + "/" + s_name; }
    std::string PartialName() const { return s_name.substr(0, s_name.size() - 4) + ".partial.avi"; }

    ChildRun Export()
    {
        fs::remove_all(m_out);
        const std::vector<std::string> args = {"--card", m_card, "--export", s_name, "--to", m_out};
        return RunInChild([&] { return RunExportCommand(args); }, s_dir);
    }

    // What an export reported against what it left: a success is the whole recording under
    // its final name, a failure is said with the name, and leaves at most the partial file.
    void CheckExport(const damage::DamagedRecording& c, const ChildRun& r)
    {
        ASSERT_FALSE(r.hung) << Describe(r);
        ASSERT_EQ(r.signal, 0) << Describe(r);
        ASSERT_FALSE(SanitizerSpoke(r)) << Describe(r);
        const std::vector<std::string> left = FilesIn(m_out);
        if (r.status == 0) {
            EXPECT_NE(c.expect, damage::Expect::Failure) << "a frame the queue cannot take, reported as whole\n" << Describe(r);
            EXPECT_EQ(r.err, "");
            ASSERT_EQ(left, std::vector<std::string>{s_name});
            const damage::Bytes got = ReadAll(FinalPath());
            if (c.expect != damage::Expect::Anything)
                EXPECT_TRUE(ByKind(damage::VideoAndAudioChunks(got)) == Whole(c))
                    << "reported whole, but not the recording's chunks\n"
                    << Describe(r) << Difference(ByKind(damage::VideoAndAudioChunks(got)), Whole(c));
            CAVIExtractor x;
            _tagMediaInfo info;
            EXPECT_NE(x.Open(FinalPath().c_str(), &info), 0) << "a file the viewer's own reader cannot open";
        } else {
            EXPECT_EQ(r.status, 1) << Describe(r);
            EXPECT_NE(r.err.find(s_name), std::string::npos) << "the message names the file\n" << Describe(r);
            for (const std::string& f : left)
                EXPECT_EQ(f, PartialName()) << "only a file named partial may stay\n" << Describe(r);
            if (!left.empty())
                EXPECT_NE(r.err.find("front frames written"), std::string::npos) << Describe(r);
        }
    }

    // The chunks a read reported whole must give.
    static Chunks Whole(const damage::DamagedRecording& c)
    {
        Chunks whole = ByKind(damage::VideoAndAudioChunks(c.expect == damage::Expect::Remains ? c.bytes : s_source));
        if (c.expect == damage::Expect::FrontAndSound)
            whole.erase(std::remove_if(whole.begin(), whole.end(), [](const auto& k) { return k.first == "rear"; }),
                        whole.end());
        return whole;
    }
    static int WholeFrontFrames(const damage::DamagedRecording& c)
    {
        int n = 0;
        for (const auto& chunk : Whole(c))
            n += chunk.first == "front";
        return n;
    }

    static std::string s_dir, s_name;
    static damage::Bytes s_source;
    static std::vector<damage::DamagedRecording> s_corpus;
    std::string m_card, m_out;
};
std::string DamagedRecordingCorpusTest::s_dir, DamagedRecordingCorpusTest::s_name;
damage::Bytes DamagedRecordingCorpusTest::s_source;
std::vector<damage::DamagedRecording> DamagedRecordingCorpusTest::s_corpus;

TEST_F(DamagedRecordingCorpusTest, TheUndamagedSourceExportsWhole)
{
    WriteAll(CardPath(), s_source);
    const ChildRun r = Export();
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_TRUE(damage::VideoAndAudioChunks(ReadAll(FinalPath())) == damage::VideoAndAudioChunks(s_source));
}

TEST_F(DamagedRecordingCorpusTest, ListAndExportEveryDamagedCopy)
{
    const std::string bin = std::string(BBV_TEST_BINARY_DIR) + "/blackbox-viewer";
    const bool haveList = fs::exists(bin);
    std::map<std::string, int> failures;
    for (const damage::DamagedRecording& c : s_corpus) {
        SCOPED_TRACE(c.label);
        WriteAll(CardPath(), c.bytes);
        CheckExport(c, Export());

        if (haveList) {
            const std::string card = m_card;
            const ChildRun list = RunInChild(
                [&] {
                    ::execl(bin.c_str(), bin.c_str(), "--card", card.c_str(), "--list", static_cast<char*>(nullptr));
                    return 127;
                },
                s_dir);
            EXPECT_FALSE(list.hung) << Describe(list);
            EXPECT_EQ(list.signal, 0) << Describe(list);
            EXPECT_FALSE(SanitizerSpoke(list)) << Describe(list);
            EXPECT_TRUE(list.status == 0 || (list.status == 2 && list.out.empty())) << Describe(list);  // 2: no window, no --list
            EXPECT_LE(std::count(list.out.begin(), list.out.end(), '\n'), 1) << list.out;
        }
        if (HasFailure() && ++failures[c.kind] > 3)
            break;  // enough to see the fault
    }
}

TEST_F(DamagedRecordingCorpusTest, HeadlessPlayOfOneCopyPerKindOfDamage)
{
    std::map<std::string, std::vector<const damage::DamagedRecording*>> byKind;
    for (const auto& c : s_corpus)
        byKind[c.kind].push_back(&c);
    for (const auto& [kind, cases] : byKind) {
        const damage::DamagedRecording& c = *cases[cases.size() / 2];
        SCOPED_TRACE(c.label);
        WriteAll(CardPath(), c.bytes);
        const std::vector<std::string> args = {"--card", m_card, "--play", s_name, "--headless"};
        const ChildRun r = RunInChild([&] { return RunHeadlessPlay(args); }, s_dir);
        ASSERT_FALSE(r.hung) << Describe(r);
        ASSERT_EQ(r.signal, 0) << Describe(r);
        ASSERT_FALSE(SanitizerSpoke(r)) << Describe(r);
        if (r.status == 0) {
            EXPECT_NE(c.expect, damage::Expect::Failure) << Describe(r);
            if (c.expect != damage::Expect::Anything)
                EXPECT_EQ(ShownFront(r.out), WholeFrontFrames(c)) << "played whole means every picture\n" << Describe(r);
        } else {
            EXPECT_EQ(r.status, 1) << Describe(r);
            EXPECT_NE(r.err.find("play: " + s_name), std::string::npos) << Describe(r);
        }
    }
}

// Card faults: the card goes away after some reads; the file is cut while it is read.
std::atomic<int> g_readsLeft{0};
std::string g_cutPath;

bool FailAfterSomeReads(const char*, uint64_t, size_t) { return g_readsLeft.fetch_sub(1) > 0; }

bool CutTheFileOnce(const char* path, uint64_t, size_t)
{
    if (g_readsLeft.fetch_sub(1) == 0 && path == g_cutPath)
        fs::resize_file(path, fs::file_size(path) / 2);
    return true;
}

TEST_F(DamagedRecordingCorpusTest, CardFaultsWhileReadingMakeThePartialFile)
{
    const struct {
        const char* what;
        CardReadHook hook;
        const char* reason;
        int mostFrames;  // front frames the partial file may hold
    } faults[] = {
        {"reads start failing", &FailAfterSomeReads, "a read from the card failed", 89},
        // The recording fits the reader's window: what it read before the cut is all there, and
        // the cut shows at the end.
        {"the file is cut while read", &CutTheFileOnce, "changed while it was read", 90},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        WriteAll(CardPath(), s_source);
        g_readsLeft = 150;  // well into the data, well before its end
        g_cutPath = CardPath();
        CardLib_SetReadHook(f.hook);
        const ChildRun r = Export();
        CardLib_SetReadHook(nullptr);
        ASSERT_FALSE(r.hung || r.signal || SanitizerSpoke(r)) << Describe(r);
        EXPECT_EQ(r.status, 1) << Describe(r);
        EXPECT_NE(r.err.find(s_name + " is incomplete: "), std::string::npos) << Describe(r);
        EXPECT_NE(r.err.find(" of 90 front frames written"), std::string::npos) << Describe(r);
        EXPECT_NE(r.err.find(f.reason), std::string::npos) << Describe(r);
        EXPECT_EQ(FilesIn(m_out), std::vector<std::string>{PartialName()});
        CAVIExtractor x;
        _tagMediaInfo info;
        ASSERT_NE(x.Open((m_out + "/" + PartialName()).c_str(), &info), 0) << "what was read is a readable file";
        EXPECT_GT(info.nFrameCount0, 0);
        EXPECT_LE(info.nFrameCount0, f.mostFrames);
    }
}

}  // namespace
