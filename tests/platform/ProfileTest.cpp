// Profile files: reads against a table of file texts, writes that must keep every other byte,
// the buffer cut, and writes that fail without touching the file.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Profile.h"
#include "tests/platform/CardFixture.h"
#include "tests/support/NotRegularFiles.h"

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = cardtest::TempDir(std::string("profile_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_file = m_dir + "/blackbox.cfg";
    }
    void TearDown() override
    {
        SetProfileWriteFailureHook(nullptr);
        cardtest::RemoveTree(m_dir);
    }
    std::string Get(const char* section, const char* key, const char* def = "0", uint32_t size = 10)
    {
        char buf[64];
        std::memset(buf, 'x', sizeof buf);
        uint32_t n = GetPrivateProfileString(section, key, def, buf, size, m_file.c_str());
        EXPECT_EQ(n, std::strlen(buf));
        return buf;
    }
    std::string m_dir, m_file;
};

struct ReadCase {
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};

TEST_F(ProfileTest, ReadsValuesAsTheWindowsFunctionsDo)
{
    const ReadCase cases[] = {
        {"[a]\r\nk=5\r\n", "a", "k", "5"},
        {"[A]\r\nK=5\r\n", "a", "k", "5"},                      // names without case
        {"  [ a ]  \r\n  k  =  5  \r\n", "a", "k", "5"},        // spaces around names and values
        {"[a]\nk=5", "a", "k", "5"},                            // LF, no final line end
        {"[a]\r\nk=\r\n", "a", "k", ""},                        // empty value is not the default
        {"[a]\r\nj=1\r\n", "a", "k", "0"},                      // missing key
        {"[b]\r\nk=1\r\n", "a", "k", "0"},                      // missing section
        {"k=1\r\n[a]\r\n", "a", "k", "0"},                      // keys before any section
        {"[a]\r\nk=1\r\n[b]\r\nk=2\r\n", "b", "k", "2"},        // a key of another section
        {"[a]\r\nk=1\r\nk=2\r\n", "a", "k", "1"},               // first duplicate key wins
        {"[a]\r\nk=1\r\n[a]\r\nk=2\r\nz=3\r\n", "a", "k", "1"}, // first duplicate section wins
        {"[a]\r\nk=1\r\n[a]\r\nz=3\r\n", "a", "z", "0"},        // ... and only the first is read
        {"[a]\r\n;k=1\r\n#k=2\r\nk=3\r\n", "a", "k", "3"},      // comments
        {"[a]\r\nk=\"two words\"\r\n", "a", "k", "two words"},  // one pair of quotes removed
        {"[a]\r\nk='x\"\r\n", "a", "k", "'x\""},                // unmatched quotes kept
        {"[a]\r\nk=a=b\r\n", "a", "k", "a=b"},                  // first '=' splits
        {"[a]\r\nk=123456789012\r\n", "a", "k", "123456789"},   // 10-character buffer shows 9
        {"\x01\x02[a]\x7f\xff\r\nk=1", "a", "k", "0"},          // binary junk is no section
        {"", "a", "k", "0"},
    };
    for (const ReadCase& c : cases) {
        cardtest::WriteText(m_file, c.text);
        EXPECT_EQ(Get(c.section, c.key), c.expected) << "file: " << c.text;
    }
}

TEST_F(ProfileTest, MissingFileBufferCutAndDefaults)
{
    EXPECT_EQ(Get("a", "k", "-200"), "-200");
    EXPECT_EQ(Get("a", "k", "dflt   "), "dflt");  // trailing spaces of the default go
    EXPECT_EQ(Get("a", "k", "123456789012"), "123456789");
    EXPECT_EQ(Get("a", "k", "abc", 1), "");
    EXPECT_EQ(Get(nullptr, "k", "d"), "d");
    char untouched = 'q';
    EXPECT_EQ(GetPrivateProfileString("a", "k", "d", &untouched, 0, m_file.c_str()), 0u);
    EXPECT_EQ(untouched, 'q');

    cardtest::WriteText(m_file, "[a]\r\nn=42x\r\nm=-7\r\nw=word\r\n");
    EXPECT_EQ(GetPrivateProfileInt("a", "n", 9, m_file.c_str()), 42);
    EXPECT_EQ(GetPrivateProfileInt("a", "m", 9, m_file.c_str()), -7);
    EXPECT_EQ(GetPrivateProfileInt("a", "w", 9, m_file.c_str()), 0);
    EXPECT_EQ(GetPrivateProfileInt("a", "none", 9, m_file.c_str()), 9);
}

struct WriteCase {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST_F(ProfileTest, WritesChangeOneLineAndKeepEveryOtherByte)
{
    const WriteCase cases[] = {
        // replace in place, the line's own CR LF kept, the other lines untouched
        {"; camera\r\n[A]\r\n  K = 1 \r\nz=2\r\n\r\n[x]\r\nq=1\r\n", "a", "k", "7",
         "; camera\r\n[A]\r\nk=7\r\nz=2\r\n\r\n[x]\r\nq=1\r\n"},
        // new key after the section's last line, before the blank line
        {"[a]\r\nz=2\r\n\r\n[b]\r\n", "a", "k", "1", "[a]\r\nz=2\r\nk=1\r\n\r\n[b]\r\n"},
        // new key in a section that ends the file without a line end
        {"[a]\nz=2", "a", "k", "1", "[a]\nz=2\nk=1"},
        // new section at the end, in the file's line end
        {"[a]\nz=2\n", "b", "k", "1", "[a]\nz=2\n[b]\nk=1\n"},
        {"[a]\r\nz=2", "b", "k", "1", "[a]\r\nz=2\r\n[b]\r\nk=1\r\n"},
        // only the first duplicate changes
        {"[a]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n", "a", "k", "9", "[a]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\n"},
        // remove a key, remove a section, remove what is not there
        {"[a]\r\nk=1\r\nz=2\r\n", "a", "k", nullptr, "[a]\r\nz=2\r\n"},
        {"[a]\r\nk=1\r\n[b]\r\nz=2\r\n", "a", nullptr, nullptr, "[b]\r\nz=2\r\n"},
        {"[a]\r\nk=1\r\n", "b", "k", nullptr, "[a]\r\nk=1\r\n"},
        // binary bytes elsewhere survive
        {"\x01\xfe\xff junk\r\n[a]\r\nk=1\r\n", "a", "k", "2", "\x01\xfe\xff junk\r\n[a]\r\nk=2\r\n"},
        // a value with spaces and quotes is written as given
        {"", "a", "k", "\"x y\"", "[a]\r\nk=\"x y\"\r\n"},
    };
    for (const WriteCase& c : cases) {
        cardtest::WriteText(m_file, c.before);
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, m_file.c_str())) << c.before;
        EXPECT_EQ(Slurp(m_file), c.after) << "before: " << c.before;
    }
    ::unlink(m_file.c_str());
    ASSERT_TRUE(WritePrivateProfileString("config", "volume", "50", m_file.c_str()));
    EXPECT_EQ(Slurp(m_file), "[config]\r\nvolume=50\r\n");
    EXPECT_EQ(Get("config", "volume"), "50");
}

TEST_F(ProfileTest, FailedWritesLeaveTheFileAsItWas)
{
    const std::string before = "[a]\r\nk=1\r\n";
    cardtest::WriteText(m_file, before);

    // Texts that would add lines of their own are refused.
    EXPECT_FALSE(WritePrivateProfileString("a", "k", "1\r\n[b]", m_file.c_str()));
    EXPECT_FALSE(WritePrivateProfileString("a]\n", "k", "1", m_file.c_str()));
    EXPECT_FALSE(WritePrivateProfileString("a", "k=2", "1", m_file.c_str()));

    // A card that cannot be written.
    SetProfileWriteFailureHook([](const std::string&) { return EROFS; });
    errno = 0;
    EXPECT_FALSE(WritePrivateProfileString("a", "k", "2", m_file.c_str()));
    EXPECT_EQ(errno, EROFS);
    SetProfileWriteFailureHook(nullptr);

    // A card removed: the folder is gone.
    EXPECT_FALSE(WritePrivateProfileString("a", "k", "2", (m_dir + "/gone/blackbox.cfg").c_str()));
    // A folder in the file's place.
    ::mkdir((m_dir + "/dir.cfg").c_str(), 0755);
    EXPECT_FALSE(WritePrivateProfileString("a", "k", "2", (m_dir + "/dir.cfg").c_str()));

    // A file beyond the read cap is never rewritten (its tail would be lost).
    const std::string big = "[a]\r\nk=1\r\n" + std::string(kProfileMaxBytes, 'z');
    cardtest::WriteText(m_dir + "/big.cfg", big);
    EXPECT_FALSE(WritePrivateProfileString("a", "k", "2", (m_dir + "/big.cfg").c_str()));
    EXPECT_EQ(Slurp(m_dir + "/big.cfg").size(), big.size());

    EXPECT_EQ(Slurp(m_file), before);
    // No temporary file stays beside it.
    std::string listing;
    FILE* p = ::popen(("ls -A '" + m_dir + "'").c_str(), "r");
    char line[256];
    while (p && std::fgets(line, sizeof line, p))
        listing += line;
    if (p)
        ::pclose(p);
    EXPECT_EQ(listing, "big.cfg\nblackbox.cfg\ndir.cfg\n");
}

// A FIFO at the name held every read in open() for good; a device link was replaced by a file.
TEST_F(ProfileTest, WhatIsNoRegularFileIsNeitherWaitedOnNorWrittenOver)
{
    for (const notregular::Case& c : notregular::kCases) {
        SCOPED_TRACE(c.text);
        const std::string path = m_dir + "/odd.cfg";
        cardtest::RemoveTree(m_dir);
        cardtest::MakeFolder(m_dir);
        ASSERT_TRUE(notregular::Make(path, c.kind));
        std::string value, text, reason;
        bool written = true, replaced = true;
        FileRead read = FileRead::Read;
        EXPECT_TRUE(notregular::ReturnsWithoutAWriter(path, [&] {
            value = ReadProfileString("a", "k", "def", path);
            written = WritePrivateProfileString("a", "k", "1", path.c_str());
            replaced = ReplaceFileContents(path, "[a]\r\nk=1\r\n");
            read = ReadProfileFile(path, &text, nullptr, &reason);
        }));
        EXPECT_EQ(value, "def");
        EXPECT_FALSE(written);
        EXPECT_FALSE(replaced);
        EXPECT_EQ(read, FileRead::Failed);
        EXPECT_EQ(reason, path + " is not a regular file (it is " + c.text + ")");
        EXPECT_TRUE(notregular::StillThere(path, c.kind));
    }
}

TEST_F(ProfileTest, ApplicationProfileLivesInTheXdgConfigFolder)
{
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_CONFIG_HOME", (m_dir + "/conf/nested").c_str(), 1);
    const std::string path = ApplicationProfilePath();
    EXPECT_EQ(path, m_dir + "/conf/nested/" + program_invocation_short_name + ".ini");
    EXPECT_EQ(GetApplicationProfileString("Info", "TargetFolder", ""), "");
    ASSERT_TRUE(WriteApplicationProfileString("Info", "TargetFolder", "/media/x y/ü"));
    EXPECT_EQ(GetApplicationProfileString("info", "targetfolder", ""), "/media/x y/ü");
    EXPECT_EQ(Slurp(path), "[Info]\r\nTargetFolder=/media/x y/ü\r\n");

    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::setenv("HOME", m_dir.c_str(), 1);
    EXPECT_EQ(ApplicationProfilePath(), m_dir + "/.config/" + program_invocation_short_name + ".ini");
    ::setenv("HOME", savedHome.c_str(), 1);
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
