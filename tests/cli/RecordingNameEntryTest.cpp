// Names the card reader would misread are refused at every command that hands one to it, and
// names are printed so that none can forge a row or be hidden.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CommandCapture.h"
#include "tests/support/SmallCard.h"
#include "cli/ExportCommand.h"
#include "cli/HeadlessPlay.h"

namespace fs = std::filesystem;

namespace {

// One byte count serves both tests: the refusal and the left-out message must each quote 41, so
// changing this text means changing the expected "41 bytes long" too.
const char kLongName[] = "REC_20140301_110000_D_and_a_long_tail.avi";  // 41 bytes
// Printed raw, the newline would end the row after REC_1 and the rest would pass for a second,
// tab-separated row.
const char kForgingName[] = "REC_1\nEVT\t2099\tforged.avi";

// Each test gets its own scratch card, so files one test leaves behind cannot affect another's
// counts.
class RecordingNameEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = ScratchDir("bbv_names");
        m_card = m_dir + "/card";
        for (const char* sub : {"REC", "EVENT"})
            fs::create_directories(m_card + "/" + sub);
        // Sizes are all the listing looks at; the refusals come before anything is read.
        for (const std::string name : {"REC_20140301_120000_D.avi", "REC 1.avi", "REC,1.avi", kLongName, kForgingName}) {
            const fs::path p = fs::path(m_card) / "REC" / name;
            std::FILE* f = std::fopen(p.c_str(), "wb");
            // A fatal failure here skips the test body, but TearDown still runs and removes the
            // folder.
            ASSERT_NE(f, nullptr) << name;
            std::fclose(f);
            fs::resize_file(p, 1u << 20);
        }
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string m_dir, m_card;
};

TEST_F(RecordingNameEntryTest, PlayAndExportRefuseNamesTheReaderWouldCutOrCannotHold)
{
    // Each reason is only a fragment searched for in the error text. The newline name is never
    // created on the card, so its refusal has to come from the name itself.
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"REC 1.avi", "comma or space"},
        {"REC,1.avi", "comma or space"},
        {kLongName, "41 bytes long"},
        {"REC_1\n.avi", "control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun play = RunCaptured(&RunHeadlessPlay, {"--card", m_card, "--play", c.name, "--headless"}, m_dir);
        EXPECT_EQ(play.status, 1);
        EXPECT_NE(play.err.find("cannot be read"), std::string::npos) << play.err;
        EXPECT_NE(play.err.find(c.reason), std::string::npos) << play.err;
        EXPECT_EQ(play.out, "") << "nothing was played";

        const std::string out = m_dir + "/out";
        const CommandRun exp = RunCaptured(&RunExportCommand, {"--card", m_card, "--export", c.name, "--to", out}, m_dir);
        EXPECT_EQ(exp.status, 1);
        EXPECT_NE(exp.err.find(c.reason), std::string::npos) << exp.err;
        // The folder may be absent or empty. The existence test comes first because is_empty
        // throws on a missing path.
        EXPECT_FALSE(fs::exists(out) && !fs::is_empty(out)) << "nothing was exported";
        // Messages print the name escaped: one line each.
        EXPECT_EQ(std::count(exp.err.begin(), exp.err.end(), '\n'), 1) << exp.err;
    }
}

TEST_F(RecordingNameEntryTest, ListEscapesNamesAndSaysWhichItLeftOut)
{
    const std::string bin = std::string(BBV_TEST_BINARY_DIR) + "/blackbox-viewer";
    if (!fs::exists(bin))
        GTEST_SKIP() << "blackbox-viewer is not built";
    // The single quotes keep spaces in the paths from splitting the command. Separate output files
    // let rows be counted without the messages.
    const std::string cmd = "'" + bin + "' --card '" + m_card + "' --list >'" + m_dir + "/list.out' 2>'" + m_dir + "/list.err'";
    const int status = std::system(cmd.c_str());
    const std::string out = SlurpText(m_dir + "/list.out"), err = SlurpText(m_dir + "/list.err");
    // Only exit code 2 with no output skips; any other failure goes on to the checks below.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2 && out.empty())
        GTEST_SKIP() << "built without the window: no --list";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;

    // One row per listed recording; the forging name is no card name: left out, said escaped.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
    // Of the five files made in SetUp, the three rows are the plain name and those with a space or
    // comma, which are listed although play refuses them.
    EXPECT_EQ(out.find("forged.avi"), std::string::npos) << out;
    // The doubled backslashes match a literal backslash and letter in the message, not a real
    // newline or tab.
    EXPECT_NE(err.find("left out: REC_1\\nEVT\\t2099\\tforged.avi: its name holds a control character"),
              std::string::npos)
        << err;
    EXPECT_EQ(out.find(kLongName), std::string::npos) << out;
    EXPECT_NE(err.find(std::string("left out: ") + kLongName), std::string::npos) << err;
    EXPECT_NE(err.find("41 bytes long"), std::string::npos) << err;
}

}  // namespace
