// The camera's settings file on a card: where it is, when it is rebuilt from the camera's
// settings text and how that text is stored, what a failure leaves behind (the old file, no
// temporary file), and the value forms of its keys.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "device/SettingsFile.h"
#include "platform/CardLib.h"
#include "platform/Profile.h"
#include "tests/platform/CardFixture.h"
#include "tests/support/FilesIn.h"
#include "tests/support/NotRegularFiles.h"

namespace {

using cardtest::MakeFolder;
using cardtest::ReadAll;
using cardtest::RemoveTree;
using cardtest::TempDir;
using cardtest::WriteText;

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

std::string Read(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// A card folder in the camera's layout; store: the camera's settings text ("" for none).
class SettingsCard {
public:
    explicit SettingsCard(const std::string& store, bool settingFolder = true) : m_root(TempDir("settings_" + TestName()))
    {
        for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL"})
            MakeFolder(m_root + "/" + sub);
        if (settingFolder)
            MakeFolder(m_root + "/SETTING");
        if (!store.empty())
            WriteText(m_root + "/SETTING/CAMERA.DAT", store);
    }
    ~SettingsCard()
    {
        SetProfileWriteFailureHook({});
        RemoveTree(m_root);
    }
    const std::string& Root() const { return m_root; }
    std::string File() const { return m_root + "/SETTING/blackbox.cfg"; }

private:
    std::string m_root;
};

TEST(SettingsFileTest, TextIsStoredWithCarriageReturnLineFeedAndNothingAfter)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"[a]\r\nk=1\r\n", "[a]\r\nk=1\r\n"},
        {"[a]\nk=1\n", "[a]\r\nk=1\r\n"},
        {"[a]\r\r\nk=1\rx", "[a]\r\nk=1x"},   // every carriage return goes, then LF -> CR LF
        {"no line end", "no line end"},
        {"\n\n", "\r\n\r\n"},
        {"", ""},
        {std::string("a\0b\n", 4), std::string("a\0b\r\n", 5)},  // binary bytes pass as they are
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsFileText(c.in.data(), c.in.size()), c.out) << c.in;
}

TEST(SettingsFileTest, PathIsTheSettingFolderOfTheRootInEitherCase)
{
    SettingsCard card("");
    EXPECT_EQ(SettingsFilePath(card.Root()), card.Root() + "/SETTING/blackbox.cfg");
    EXPECT_EQ(SettingsFilePath(card.Root() + "/"), card.Root() + "/SETTING/blackbox.cfg");
    const std::string lower = TempDir("settings_lower");
    MakeFolder(lower + "/setting");
    EXPECT_EQ(SettingsFilePath(lower), lower + "/setting/blackbox.cfg");
    RemoveTree(lower);
}

TEST(SettingsFileTest, AFileMarkedAsTheViewersIsKeptUnchanged)
{
    SettingsCard card("[blackbox]\r\nmorv_update=0\r\nmic_in=0\r\n");
    const std::string mine = "; mine\r\n[blackbox]\r\nmorv_update=1\r\nmic_in=1\r\n[other]\r\nx=y";
    WriteText(card.File(), mine);
    std::string reason;
    EXPECT_EQ(RefreshSettingsFile(nullptr, card.Root(), &reason), SettingsFileStatus::Ready) << reason;
    EXPECT_EQ(Read(card.File()), mine);
}

TEST(SettingsFileTest, AFileWithoutTheMarkIsReplacedByTheCamerasText)
{
    const std::string store = "[blackbox]\r\nmorv_update=0\nmic_in=1\r\r\n[capacity]\r\nconst=40";
    const std::string stored = "[blackbox]\r\nmorv_update=0\r\nmic_in=1\r\n[capacity]\r\nconst=40";
    for (const std::string& old : {std::string(), std::string("[blackbox]\r\nmic_in=0\r\n"),
                                   std::string("[blackbox]\r\nmorv_update=0\r\n"), std::string("\x01\xff\x00 binary", 11)}) {
        SettingsCard card(store);
        if (!old.empty())
            WriteText(card.File(), old);
        std::string reason;
        EXPECT_EQ(RefreshSettingsFile(nullptr, card.Root(), &reason), SettingsFileStatus::Ready) << reason;
        EXPECT_EQ(Read(card.File()), stored);
        EXPECT_EQ(FilesIn(card.Root() + "/SETTING"), (std::vector<std::string>{"CAMERA.DAT", "blackbox.cfg"}));
    }
}

TEST(SettingsFileTest, TheHandlesCardGivesTheTextThroughTheLibrary)
{
    SettingsCard card("");  // no store: the factory text
    CardLib_SetCardFolder(card.Root());
    HCARDLIB h = CardLib_Create();
    char byte = 0;
    CardLib_GetCard(h, &byte);
    ASSERT_NE(byte, 0);
    std::string reason;
    EXPECT_EQ(RefreshSettingsFile(h, card.Root(), &reason), SettingsFileStatus::Ready) << reason;
    const char* factory = CardLib_FactorySettingsText();
    EXPECT_EQ(Read(card.File()), SettingsFileText(factory, std::strlen(factory)));
    CardLib_Destroy(h);
    CardLib_SetCardFolder("");
}

// Every failure leaves the old file byte for byte and no temporary file beside it.
TEST(SettingsFileTest, AFailureLeavesTheOldFileAsItWas)
{
    const std::string old = "[blackbox]\r\nmorv_update=0\r\nmodel=OLD\r\n";
    const struct {
        const char* what;
        std::string store;  // CAMERA.DAT text; "<dir>" makes it a folder
        bool failWrite;
        SettingsFileStatus expected;
    } cases[] = {
        {"store longer than the buffer", std::string(kCardSettingsMax + 1, 'x'), false, SettingsFileStatus::NoSettingsText},
        {"store cannot be read", "<dir>", false, SettingsFileStatus::NoSettingsText},
        {"card cannot be written", "[blackbox]\r\nmic_in=1\r\n", true, SettingsFileStatus::CannotWrite},
    };
    for (const auto& c : cases) {
        SettingsCard card(c.store == "<dir>" ? std::string() : c.store);
        if (c.store == "<dir>")
            MakeFolder(card.Root() + "/SETTING/CAMERA.DAT");
        WriteText(card.File(), old);
        if (c.failWrite)
            SetProfileWriteFailureHook([](const std::string&) { return EROFS; });
        std::string reason;
        EXPECT_EQ(RefreshSettingsFile(nullptr, card.Root(), &reason), c.expected) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
        EXPECT_EQ(Read(card.File()), old) << c.what;
        EXPECT_EQ(FilesIn(card.Root() + "/SETTING"), (std::vector<std::string>{"CAMERA.DAT", "blackbox.cfg"})) << c.what;
        SetProfileWriteFailureHook({});
    }
    // Exactly the buffer's size still fits.
    SettingsCard full(std::string(kCardSettingsMax, 'x'));
    EXPECT_EQ(RefreshSettingsFile(nullptr, full.Root(), nullptr), SettingsFileStatus::Ready);
    EXPECT_EQ(Read(full.File()).size(), size_t(kCardSettingsMax));
}

TEST(SettingsFileTest, ARootThatIsNoCardGivesNoFile)
{
    {
        SettingsCard card("[blackbox]\r\n", false);  // no SETTING folder
        std::string reason;
        EXPECT_NE(RefreshSettingsFile(nullptr, card.Root(), &reason), SettingsFileStatus::Ready);
        EXPECT_NE(reason.find("blackbox.cfg"), std::string::npos) << reason;
        EXPECT_EQ(FilesIn(card.Root()), (std::vector<std::string>{"EVENT", "MANUAL", "PARKING", "REC"}));
    }
    const std::string plain = TempDir("settings_plain");
    MakeFolder(plain + "/Documents");  // a folder, but no camera's card
    std::string reason;
    EXPECT_EQ(RefreshSettingsFile(nullptr, plain, &reason), SettingsFileStatus::NoSettingsText);
    EXPECT_EQ(RefreshSettingsFile(nullptr, plain + "/no such folder", &reason), SettingsFileStatus::NoSettingsText);
    EXPECT_EQ(FilesIn(plain), (std::vector<std::string>{"Documents"}));
    RemoveTree(plain);
}

// The settings file and the camera's store as a FIFO, a device or a folder: the refresh neither
// waits on it nor writes over it, and names it. (A FIFO at blackbox.cfg held it in open() for
// good; a device link there was replaced by the camera's text.)
TEST(SettingsFileTest, ASettingsFileOrStoreThatIsNoRegularFileIsNamedAndLeftAlone)
{
    for (const bool store : {false, true}) {
        for (const notregular::Case& c : notregular::kCases) {
            SCOPED_TRACE(std::string(store ? "CAMERA.DAT " : "blackbox.cfg ") + c.text);
            SettingsCard card("");
            const std::string odd = store ? card.Root() + "/SETTING/CAMERA.DAT" : card.File();
            ASSERT_TRUE(notregular::Make(odd, c.kind));
            std::string reason, text = "untouched";
            SettingsFileStatus status = SettingsFileStatus::Ready;
            EXPECT_TRUE(notregular::ReturnsWithoutAWriter(odd, [&] { status = RefreshSettingsFile(nullptr, card.Root(), &reason, &text); }));
            EXPECT_EQ(status, store ? SettingsFileStatus::NoSettingsText : SettingsFileStatus::CannotRead);
            EXPECT_NE(reason.find(odd + " is not a regular file (it is " + c.text + ")"), std::string::npos) << reason;
            EXPECT_EQ(text, "untouched");
            EXPECT_TRUE(notregular::StillThere(odd, c.kind));
            EXPECT_EQ(FilesIn(card.Root() + "/SETTING"), (std::vector<std::string>{store ? "CAMERA.DAT" : "blackbox.cfg"}));
        }
    }
}

// One replacement through the temporary-file scheme: the stale temporary file of a writer that
// was killed goes, and nothing but the file is left; what is no regular file is not replaced.
TEST(SettingsFileTest, WriteSettingsFileReplacesTheFileInOneStep)
{
    SettingsCard card("");
    WriteText(card.File(), "[blackbox]\r\nmodel=OLD\r\n");
    WriteText(card.File() + ".4242.0123456789abcdef.part", "[blackbox]\r\nmodel=HALF");  // nobody holds it
    int writes = 0;
    SetProfileWriteFailureHook([&](const std::string&) { return ++writes, 0; });
    std::string reason;
    ASSERT_TRUE(WriteSettingsFile(card.File(), "[blackbox]\r\nmodel=NEW\r\n", &reason)) << reason;
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(Read(card.File()), "[blackbox]\r\nmodel=NEW\r\n");
    EXPECT_EQ(FilesIn(card.Root() + "/SETTING"), (std::vector<std::string>{"blackbox.cfg"}));

    SetProfileWriteFailureHook([](const std::string&) { return EIO; });
    EXPECT_FALSE(WriteSettingsFile(card.File(), "[blackbox]\r\n", &reason));
    EXPECT_EQ(reason, card.File() + ": " + std::strerror(EIO));
    EXPECT_EQ(Read(card.File()), "[blackbox]\r\nmodel=NEW\r\n");
    SetProfileWriteFailureHook({});

    for (const notregular::Case& c : notregular::kCases) {
        const std::string odd = card.Root() + "/SETTING/odd.cfg";
        ASSERT_TRUE(notregular::Make(odd, c.kind));
        EXPECT_FALSE(WriteSettingsFile(odd, "[blackbox]\r\n", &reason)) << c.text;
        EXPECT_NE(reason.find(odd + " is not a regular file"), std::string::npos) << reason;
        EXPECT_TRUE(notregular::StillThere(odd, c.kind)) << c.text;
        ::unlink(odd.c_str());
        ::rmdir(odd.c_str());
    }
}

TEST(SettingsFileTest, AHugeOrBinaryFileIsReadOnlyAsFarAsTheCap)
{
    SettingsCard card("[blackbox]\r\nmic_in=1\r\n");
    // The mark past the profile reader's cap is not seen: the file is rebuilt.
    std::string huge(kProfileMaxBytes + 10, '\0');
    huge += "\r\n[blackbox]\r\nmorv_update=1\r\n";
    WriteText(card.File(), huge);
    EXPECT_EQ(RefreshSettingsFile(nullptr, card.Root(), nullptr), SettingsFileStatus::Ready);
    EXPECT_EQ(Read(card.File()), "[blackbox]\r\nmic_in=1\r\n");
    // A mark inside binary garbage without line ends around it is no line of its own.
    WriteText(card.File(), std::string("\xff\xfe[blackbox]morv_update=1\x00\x01", 27));
    EXPECT_EQ(RefreshSettingsFile(nullptr, card.Root(), nullptr), SettingsFileStatus::Ready);
    EXPECT_EQ(Read(card.File()), "[blackbox]\r\nmic_in=1\r\n");
}

TEST(SettingsFileTest, ValueForms)
{
    const int levels[][2] = {{1, 1}, {5, 3}, {3, 2}, {2, 2}, {0, 2}, {-1, 2}, {4, 2}, {99, 2}};
    for (const auto& l : levels)
        EXPECT_EQ(LevelPositionOfValue(l[0]), l[1]) << l[0];
    const int values[][2] = {{1, 1}, {2, 3}, {3, 5}, {0, 1}, {4, 5}};
    for (const auto& v : values)
        EXPECT_EQ(LevelValueOfPosition(v[0]), v[1]) << v[0];
    const int shares[][2] = {{10, 0}, {40, 3}, {70, 6}, {0, -1}, {15, -1}, {80, -1}, {-10, -1}, {5, -1}};
    for (const auto& s : shares)
        EXPECT_EQ(ShareIndexOfValue(s[0]), s[1]) << s[0];
    const int volts[][2] = {{11800, 0}, {12000, 1}, {12200, 2}, {11900, -1}, {12400, -1}, {1, -1}};
    for (const auto& v : volts)
        EXPECT_EQ(VoltageIndexOfValue(v[0]), v[1]) << v[0];
    EXPECT_EQ(LastSettingYear(2026), 2027);
    EXPECT_EQ(LastSettingYear(2024), 2025);
    EXPECT_EQ(LastSettingYear(1970), kFirstSettingYear);  // a PC clock never set
}

}  // namespace
