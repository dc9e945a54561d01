// The command-line export checks the names asked for by lookup: a card of many recordings costs
// no reading of its folders, and a name is still taken only as the card spells it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CCardFolder.h"
#include "tests/platform/CardFixture.h"
#include "tests/cli/CommandCapture.h"
#include "cli/ExportCommand.h"

namespace {

using cardtest::RecordingShape;

// Builds a card in a scratch folder, runs the export command on it once per case, and compares
// exit status, error text and the number of directory scans the run added. The names of the first
// case lie in two different folders, so finding them takes a lookup in more than one kind.
TEST(ExportNameCheck, NamesAreLookedUpNotListed)
{
    const std::string dir = cardtest::TempDir("export_name_check");
    // With an empty path the folders below would be made at "/card", in the file system's root.
    ASSERT_FALSE(dir.empty());
    const std::string card = dir + "/card", out = dir + "/out";
    cardtest::MakeFolder(card);
    for (const char* kind : {"REC", "EVENT", "PARKING", "MANUAL"})
        cardtest::MakeFolder(card + "/" + kind);
    ASSERT_TRUE(cardtest::WriteRecording(card + "/REC/REC_20140301_120000_D.avi", RecordingShape{24}));
    ASSERT_TRUE(cardtest::WriteRecording(card + "/MANUAL/MANUAL_20140301_120000_S.avi", RecordingShape{24, 30, false}));
    // Fillers numbered 100000 to 100049, which no case asks for; they give REC entries that a
    // listing would have to go through.
    for (int i = 0; i < 50; ++i)
        cardtest::WriteText(card + "/REC/REC_20140302_" + std::to_string(100000 + i) + "_D.avi", "");

    // The second name differs from an existing file only in its letter case; the third matches no
    // file at all.
    const struct {
        std::vector<std::string> names;
        int status;
        const char* message;  // on standard error, "" for none
    } cases[] = {
        {{"REC_20140301_120000_D.avi", "MANUAL_20140301_120000_S.avi"}, 0, ""},
        {{"rec_20140301_120000_d.avi"}, 1, "no recording named rec_20140301_120000_d.avi"},
        {{"REC_19990101_000000_D.avi"}, 1, "no recording named REC_19990101_000000_D.avi"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--card", card, "--export"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        args.insert(args.end(), {"--to", out});
        // The count carries over from case to case, so each run is measured by the difference.
        const uint64_t before = CCardFolder::DirectoryScans();
        const CommandRun r = RunCaptured(&RunExportCommand, args, dir);
        const uint64_t scans = CCardFolder::DirectoryScans() - before;
        EXPECT_EQ(r.status, c.status) << c.names[0] << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(scans, 0u) << "the names check and the export read no folder";
        }
    }
    // The loop's checks are EXPECTs, which do not return, so a failed case still reaches this
    // cleanup.
    cardtest::RemoveTree(dir);
}

}  // namespace
