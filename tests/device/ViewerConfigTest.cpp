// The viewer's own settings file: defaults for what is missing, values as written, and a file
// that cannot be made or written giving the defaults without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "device/ViewerConfig.h"
#include "platform/Profile.h"
#include "tests/platform/CardFixture.h"
#include "tests/support/NotRegularFiles.h"

namespace {

using cardtest::MakeFolder;
using cardtest::ReadAll;
using cardtest::RemoveTree;
using cardtest::TempDir;
using cardtest::WriteText;

// Built from the byte range and not from a C string, so carriage returns and zero bytes take part
// in the comparisons.
std::string Read(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ViewerConfigTest, ValuesReadFromTheFile)
{
    const std::string dir = TempDir("viewer_config");
    const std::string file = dir + "/config.cfg";
    // A missing key gives its default, as brightness does in the [CONFIG] row, while a key whose
    // text is no number gives 0. A negative value is kept at -3, but -200 gives the default.
    // Section and key names match in either case, and of two [config] sections the first counts:
    // volume is 7, not 9.
    const struct {
        const char* text;  // null: no file
        int brightness, volume;
    } cases[] = {
        {nullptr, kDefaultBrightness, kDefaultVolume},
        {"", kDefaultBrightness, kDefaultVolume},
        {"[config]\r\nbrightness=-3\r\nvolume=80\r\n", -3, 80},
        {"[CONFIG]\nVolume = 150\n", kDefaultBrightness, 150},  // the slider clamps, not the file
        {"[config]\nbrightness=abc\nvolume=\n", 0, 0},           // not a number reads as 0
        {"[config]\nbrightness=-200\nvolume=-200\n", kDefaultBrightness, kDefaultVolume},
        {"[config]\nvolume=7\n[config]\nvolume=9\n", kDefaultBrightness, 7},
    };
    // The rows share one path, so the file of the row before is removed first; otherwise the null
    // row would read the text of an earlier one.
    for (const auto& c : cases) {
        ::unlink(file.c_str());
        if (c.text)
            WriteText(file, c.text);
        const ViewerConfigValues v = ReadViewerConfig(file.c_str());
        EXPECT_EQ(v.brightness, c.brightness) << (c.text ? c.text : "(none)");
        EXPECT_EQ(v.volume, c.volume) << (c.text ? c.text : "(none)");
        // For the null row this shows that reading alone creates the file.
        EXPECT_EQ(::access(file.c_str(), F_OK), 0) << "made when missing";
    }
    RemoveTree(dir);
}

TEST(ViewerConfigTest, WrittenValuesAreReadBack)
{
    const std::string dir = TempDir("viewer_config_write");
    const std::string file = dir + "/config.cfg";
    // There is no [config] section here, so the write has to add one at the end and leave the
    // comment and the foreign section as they are.
    WriteText(file, "; kept\r\n[other]\r\nx=1\r\n");
    ASSERT_TRUE(WriteViewerConfig(-5, 99, file.c_str()));
    EXPECT_EQ(Read(file), "; kept\r\n[other]\r\nx=1\r\n[config]\r\nbrightness=-5\r\nvolume=99\r\n");
    const ViewerConfigValues v = ReadViewerConfig(file.c_str());
    EXPECT_EQ(v.brightness, -5);
    EXPECT_EQ(v.volume, 99);
    RemoveTree(dir);
}

TEST(ViewerConfigTest, AFileThatCannotBeWrittenGivesTheDefaults)
{
    const std::string dir = TempDir("viewer_config_dir");
    const std::string file = dir + "/config.cfg";
    MakeFolder(file);  // root writes anywhere; a folder in the file's place cannot be written
    const ViewerConfigValues v = ReadViewerConfig(file.c_str());
    EXPECT_EQ(v.brightness, kDefaultBrightness);
    EXPECT_EQ(v.volume, kDefaultVolume);
    EXPECT_FALSE(WriteViewerConfig(1, 2, file.c_str()));

    const std::string plain = dir + "/plain.cfg";
    // A non-zero return is taken as the errno of a failed write. The hook stays set until an empty
    // one replaces it.
    SetProfileWriteFailureHook([](const std::string&) { return EROFS; });
    EXPECT_FALSE(WriteViewerConfig(1, 2, plain.c_str()));
    SetProfileWriteFailureHook({});
    // The failed write must not have stored its 2, so the read falls back to the default.
    EXPECT_EQ(ReadViewerConfig(plain.c_str()).volume, kDefaultVolume);
    RemoveTree(dir);
}

// A FIFO as config.cfg held the start in fopen() for good; a device link there was replaced.
TEST(ViewerConfigTest, AConfigFileThatIsNoRegularFileGivesTheDefaultsAndIsKept)
{
    const std::string dir = TempDir("viewer_config_odd");
    for (const notregular::Case& c : notregular::kCases) {
        SCOPED_TRACE(c.text);
        const std::string file = dir + "/config.cfg";
        ASSERT_TRUE(notregular::Make(file, c.kind));
        ViewerConfigValues v;
        v.volume = -1;
        std::string readProblem, writeProblem;
        // Starts as true, so the check for false below passes only if the write ran and reported
        // failure.
        bool written = true;
        // Read and write run in one guarded call, the write on whatever the read left at the path.
        EXPECT_TRUE(notregular::ReturnsWithoutAWriter(file, [&] {
            v = ReadViewerConfig(file.c_str(), &readProblem);
            written = WriteViewerConfig(3, 4, file.c_str(), &writeProblem);
        }));
        EXPECT_EQ(v.brightness, kDefaultBrightness);
        EXPECT_EQ(v.volume, kDefaultVolume);
        EXPECT_EQ(readProblem, file + " is not a regular file (it is " + c.text + ")");
        EXPECT_FALSE(written);
        EXPECT_EQ(writeProblem, readProblem);
        // Checked before the clean-up, where unlink takes a link or FIFO and rmdir a folder; the
        // call that does not fit simply fails. The path is then free for the next kind.
        EXPECT_TRUE(notregular::StillThere(file, c.kind));
        ::unlink(file.c_str());
        ::rmdir(file.c_str());
    }
    RemoveTree(dir);
}

// Both values in one replacement of the file.
TEST(ViewerConfigTest, BothValuesAreWrittenInOneReplacement)
{
    const std::string dir = TempDir("viewer_config_once");
    const std::string file = dir + "/config.cfg";
    int writes = 0;
    // The comma expression counts the call and returns 0, which lets the write go on.
    SetProfileWriteFailureHook([&](const std::string&) { return ++writes, 0; });
    ASSERT_TRUE(WriteViewerConfig(2, 60, file.c_str()));
    SetProfileWriteFailureHook({});
    // Storing the two keys one after the other would count 2 here.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(Read(file), "[config]\r\nbrightness=2\r\nvolume=60\r\n");
    RemoveTree(dir);
}

}  // namespace
