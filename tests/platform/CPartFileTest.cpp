// Temporary files of recordings being written: unique and locked while written, renamed without
// replacing another writer's finished file, kept as partial under a name that says so, and a
// sweep that removes only what a killed writer left.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/CPartFile.h"
#include "tests/platform/CardFixture.h"
#include "tests/support/FilesIn.h"

namespace {

// Runs CPartFile against a real folder on disk and judges it by the returned Outcome, by what the
// folder then holds and by lock probes. Each writer goes through Create, gets its bytes written
// through PartPath, and ends with Commit or KeepAsPartial; one destroyed without either must take
// its file with it. Whether the final name was taken before Create or only afterwards decides
// between replacing and clashing, so the order of calls within a test matters. The last test
// checks the name pattern alone, without touching the disk.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Whether some descriptor holds an flock on the file (a lock attempt of our own fails).
bool IsLocked(const std::string& path)
{
    // A descriptor of its own is essential: flock belongs to the open file description, so this
    // probe conflicts even with a lock held by the same process.
    const int fd = ::open(path.c_str(), O_RDONLY);
    // A file that is missing or cannot be opened also counts as not locked, so a false result does
    // not prove that the file exists.
    if (fd < 0)
        return false;
    // LOCK_NB makes the probe fail at once instead of waiting for the writer. If it does get the
    // lock, the close below gives it up again.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

class PartFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = cardtest::TempDir(std::string("part_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(m_dir.empty());
        m_final = m_dir + "/REC_20140301_120000_D.avi";
    }
    // Also runs when SetUp failed; RemoveTree ignores a path without its folder prefix, so an
    // empty m_dir deletes nothing.
    void TearDown() override { cardtest::RemoveTree(m_dir); }

    // SetUp only composes m_final and creates no such file; the clash test relies on the name
    // being free at first.
    std::string m_dir, m_final;
};

TEST_F(PartFileTest, EachWriterGetsItsOwnLockedFileAndCommitGivesTheFinalName)
{
    CPartFile a, b;
    std::string error;
    ASSERT_TRUE(a.Create(m_final, &error)) << error;
    // Both writers are created before either commits, so neither saw a final file at its start.
    // That is what makes the later commit a clash and not a replacement.
    ASSERT_TRUE(b.Create(m_final, &error)) << error;
    EXPECT_NE(a.PartPath(), b.PartPath());
    for (const CPartFile* p : {&a, &b}) {
        const std::string file = p->PartPath().substr(m_dir.size() + 1);
        // Searching backwards from position 0 can match only there, so this is a "starts with"
        // check: final name, then this process's pid.
        EXPECT_EQ(file.rfind("REC_20140301_120000_D.avi." + std::to_string(::getpid()) + ".", 0), 0u) << file;
        EXPECT_TRUE(CPartFile::IsPartFileName(file)) << file;
        EXPECT_TRUE(IsLocked(p->PartPath())) << "locked while written";
    }
    cardtest::WriteText(a.PartPath(), "all of it");
    // Copied before Commit so that the old path can still be checked once the writer is finished.
    const std::string aPart = a.PartPath();
    EXPECT_EQ(a.Commit(&error), CPartFile::Outcome::Done) << error;
    EXPECT_EQ(cardtest::ReadAll(m_final).size(), 9u);
    EXPECT_FALSE(Exists(aPart));

    // The second writer finishes later: the first one's file stays, and the clash is said.
    cardtest::WriteText(b.PartPath(), "other");
    const std::string bPart = b.PartPath();
    EXPECT_EQ(b.Commit(&error), CPartFile::Outcome::Clash);
    EXPECT_NE(error.find("another writer"), std::string::npos) << error;
    // "all of it" has 9 bytes and "other" has 5, so the size tells whose content is there.
    EXPECT_EQ(cardtest::ReadAll(m_final).size(), 9u) << "not replaced";
    EXPECT_FALSE(Exists(bPart));
    EXPECT_EQ(FilesIn(m_dir), std::vector<std::string>{"REC_20140301_120000_D.avi"});
}

TEST_F(PartFileTest, AFileThereBeforeTheWriteBeganIsReplaced)
{
    // Written before Create, unlike in the clash test; the size going from 10 bytes to 3 shows the
    // replacement.
    cardtest::WriteText(m_final, "old export");
    CPartFile p;
    std::string error;
    ASSERT_TRUE(p.Create(m_final, &error));
    cardtest::WriteText(p.PartPath(), "new");
    EXPECT_EQ(p.Commit(&error), CPartFile::Outcome::Done) << error;
    EXPECT_EQ(cardtest::ReadAll(m_final).size(), 3u);
    EXPECT_EQ(FilesIn(m_dir), std::vector<std::string>{"REC_20140301_120000_D.avi"});
}

TEST_F(PartFileTest, PartialFilesAreKeptUnderANameThatSaysSoAndUnfinishedOnesRemoved)
{
    // The marker goes before the extension, which comes out in lower case: EVENT_1.AVI gives
    // EVENT_1.partial.avi. A name without an extension gets .avi.
    const struct {
        std::string final, partial;
    } names[] = {
        {"/REC_20140301_120000_D.avi", "/REC_20140301_120000_D.partial.avi"},
        {"/EVENT_1.AVI", "/EVENT_1.partial.avi"},
        {"/noext", "/noext.partial.avi"},
        {"/REC_20140301_120000_D_120005-120045.mp4", "/REC_20140301_120000_D_120005-120045.partial.mp4"},
        {"/CLIP.MP4", "/CLIP.partial.mp4"},
    };
    for (const auto& n : names)
        EXPECT_EQ(CPartFile::PartialPathFor(m_dir + n.final), m_dir + n.partial);

    {
        CPartFile p;
        std::string error;
        ASSERT_TRUE(p.Create(m_final, &error));
        cardtest::WriteText(p.PartPath(), "half");
        EXPECT_EQ(p.KeepAsPartial(&error), CPartFile::Outcome::Done) << error;
    }
    // Checked after the writer's scope has closed: its destructor must leave a kept partial file
    // alone.
    EXPECT_EQ(FilesIn(m_dir), std::vector<std::string>{"REC_20140301_120000_D.partial.avi"});
    {
        CPartFile p;
        std::string error;
        ASSERT_TRUE(p.Create(m_final, &error));
        cardtest::WriteText(p.PartPath(), "never finished");
    }
    EXPECT_EQ(FilesIn(m_dir), std::vector<std::string>{"REC_20140301_120000_D.partial.avi"}) << "removed when dropped";

    CPartFile missing;
    std::string error;
    EXPECT_FALSE(missing.Create(m_dir + "/no/such/folder/x.avi", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST_F(PartFileTest, SweepRemovesOnlyWhatAKilledWriterLeft)
{
    // A writer killed while writing: its file stays behind, unlocked.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto* p = new CPartFile;  // never destroyed: the process dies as a killed one would
        std::string error;
        // The child reports failure through its exit status, since a gtest assertion failing there
        // would not reach the parent. _exit also skips the cleanup that a normal exit would run.
        if (!p->Create(m_dir + "/EVENT_20140301_115959_S.avi", &error))
            ::_exit(1);
        cardtest::WriteText(p->PartPath(), "killed");
        ::_exit(0);
    }
    int status = 0;
    // The wait must come before the sweep: the child's lock goes only when its descriptors close
    // at exit, and until then its file would look like one being written.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Listed while the killed writer's file is the only one, so left[0] names it for the check
    // after the sweep.
    const std::vector<std::string> left = FilesIn(m_dir);
    ASSERT_EQ(left.size(), 1u);

    CPartFile running;
    std::string error;
    ASSERT_TRUE(running.Create(m_final, &error));
    const std::string others[] = {
        "film.mkv.part",                           // another program's download
        "REC_1.avi.123.0123456789abcdeg.part",      // not the pattern: 'g'
        "REC_1.avi.0123456789abcdef.part",          // no pid
        "REC_1.avi",
    };
    for (const auto& o : others)
        cardtest::WriteText(m_dir + "/" + o, "x");
    // The name fits the pattern fully, so only its being a folder can spare it.
    cardtest::MakeFolder(m_dir + "/REC_2.avi.77.0123456789abcdef.part");  // a folder of that name

    // The running writer's file fits the pattern too; its lock is what keeps the count at 1.
    EXPECT_EQ(CPartFile::SweepStale(m_dir), 1);
    const std::vector<std::string> after = FilesIn(m_dir);
    EXPECT_EQ(std::count(after.begin(), after.end(), left[0]), 0) << "the killed writer's file is gone";
    EXPECT_TRUE(Exists(running.PartPath())) << "a file being written stays";
    for (const auto& o : others)
        EXPECT_TRUE(Exists(m_dir + "/" + o)) << o;
    EXPECT_TRUE(Exists(m_dir + "/REC_2.avi.77.0123456789abcdef.part"));
    EXPECT_EQ(running.Commit(&error), CPartFile::Outcome::Done) << error;
}

TEST(PartFileName, PatternOfTheTemporaryFiles)
{
    // A match needs a non-empty name, a pid of digits, 16 lower-case hex digits and the ending
    // .part. The near misses break one part each, such as 15 hex digits or an 11-digit pid.
    const struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"REC_1.avi.4242.0123456789abcdef.part", true},
        {"a.1.ffffffffffffffff.part", true},
        {".1.ffffffffffffffff.part", false},
        {"REC_1.avi.4242.0123456789ABCDEF.part", false},
        {"REC_1.avi.4242.0123456789abcde.part", false},
        {"REC_1.avi.x4242.0123456789abcdef.part", false},
        {"REC_1.avi.12345678901.0123456789abcdef.part", false},
        {"REC_1.avi.part", false},
        {"REC_1.avi.4242.0123456789abcdef.partial.avi", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPartFile::IsPartFileName(c.name), c.matches) << c.name;
}

}  // namespace
