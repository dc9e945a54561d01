// The removable drives of a fake machine, the drive dialog's entries and roots, and finding the
// camera's card on a drive as drives come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/CardLib.h"
#include "platform/Drives.h"
#include "tests/platform/FakeMachine.h"

namespace {

using cardtest::FakeMachine;

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST(DrivesTest, RemovableDisksOfTheMountTable)
{
    FakeMachine m(TestName());
    m.AddDisk("sda", false);                                    // the fixed system disk
    const std::string fixed = m.Mount("sda", "sda2", "data");
    m.AddDisk("sdb", true);                                     // a card reader, partitioned
    const std::string reader = m.Mount("sdb", "sdb1", "CARD A");
    m.AddDisk("sdc", false);                                    // hotplug set
    m.SetDiskAttribute("sdc", "hotplug", "1");
    const std::string hot = m.Mount("sdc", "", "캠 카드");
    m.AddDisk("mmcblk0", false);                                // SD slot reports fixed
    m.SetDiskAttribute("mmcblk0", "device/type", "SD");
    const std::string slot = m.Mount("mmcblk0", "mmcblk0p1", "slot");
    m.AddDisk("mmcblk1", false);                                // soldered eMMC
    m.SetDiskAttribute("mmcblk1", "device/type", "MMC");
    m.Mount("mmcblk1", "mmcblk1p1", "emmc");
    // A stick behind a USB host: the disk's real place is under .../usb1/...
    cardtest::MakeFolder(m.Root() + "/devices");
    cardtest::MakeFolder(m.Root() + "/devices/usb1");
    cardtest::MakeFolder(m.Root() + "/devices/usb1/sdd");
    cardtest::WriteText(m.Root() + "/devices/usb1/sdd/removable", "0\n");
    ASSERT_EQ(::symlink((m.Root() + "/devices/usb1/sdd").c_str(), (m.Root() + "/block/sdd").c_str()), 0);
    const std::string stick = m.Mount("sdd", "", "stick");
    m.Mount("mapper/crypt", "", "vault");

    const std::vector<std::string> expected = {reader, hot, slot, stick};
    EXPECT_EQ(RemovableMountPoints(), expected);
    (void)fixed;
}

TEST(DrivesTest, EntriesAreSortedAndListTheShownCard)
{
    FakeMachine m(TestName());
    m.AddDisk("sda", false);
    m.Mount("sda", "sda1", "C");
    m.AddDisk("sdg", true);
    const std::string g = m.Mount("sdg", "sdg1", "G");
    m.AddDisk("sde", true);
    const std::string e = m.Mount("sde", "sde1", "E");

    EXPECT_EQ(DriveEntries(""), (std::vector<std::string>{e + " SD CARD", g + " SD CARD"}));
    // The card shown is listed when it is no drive, once when it is one.
    EXPECT_EQ(DriveEntries("/srv/card/"), (std::vector<std::string>{"/srv/card SD CARD", e + " SD CARD", g + " SD CARD"}));
    EXPECT_EQ(DriveEntries(g + "/"), (std::vector<std::string>{e + " SD CARD", g + " SD CARD"}));
    m.UnmountAll();
    EXPECT_TRUE(DriveEntries("").empty());
}

TEST(DrivesTest, RootOfADialogText)
{
    FakeMachine m(TestName());
    m.AddDisk("sdb", true);
    const std::string named = m.Mount("sdb", "sdb1", "SD CARD");  // a mount point called "SD CARD"
    const std::vector<std::string> entries = DriveEntries("");
    ASSERT_EQ(entries, std::vector<std::string>{named + " SD CARD"});
    const struct {
        std::string text, root;
    } cases[] = {
        {named + " SD CARD", named},                  // the entry
        {named, named},                               // typed without the suffix: a folder
        {"/no/such SD CARD", "/no/such"},             // typed with it
        {"/no/such", "/no/such"},                     // typed, no folder: taken as typed
        {"E:\\", "E:\\"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriveRootOfText(c.text, entries), c.root) << c.text;
}

// The poll's view of the card: a card mounted later becomes the card with a new byte; taken
// out, there is no card (the stand-in does not come back); another card gets another byte.
TEST(DrivesTest, TheCardIsFoundOnADriveAsItComesAndGoes)
{
    FakeMachine m(TestName());
    const std::string standIn = cardtest::TempDir("standin_" + TestName());
    cardtest::MakeFolder(standIn + "/REC");
    CardLib_SetCardFolder("");
    CardLib_SetStandInFolder(standIn);
    HCARDLIB h = CardLib_Create();
    char card = 0;
    CardLib_GetCard(h, &card);
    ASSERT_NE(card, 0);
    EXPECT_EQ(CardLib_GetCardFolder(h), standIn);
    const char standInByte = card;

    // A removable drive without the camera's folders is no card.
    m.AddDisk("sdb", true);
    const std::string plain = m.Mount("sdb", "sdb1", "stick");
    CardLib_GetCard(h, &card);
    EXPECT_EQ(card, standInByte);
    EXPECT_EQ(CardLib_GetCardFolder(h), standIn);

    m.AddDisk("sdc", true);
    const std::string first = m.Mount("sdc", "sdc1", "camera card");
    cardtest::MakeFolder(first + "/EVENT");
    CardLib_GetCard(h, &card);
    EXPECT_NE(card, 0);
    EXPECT_NE(card, standInByte);
    EXPECT_EQ(CardLib_GetCardFolder(h), first);
    const char firstByte = card;
    CardLib_GetCard(h, &card);
    EXPECT_EQ(card, firstByte) << "the same card keeps its byte";

    m.UnmountAll();
    CardLib_GetCard(h, &card);
    EXPECT_EQ(card, 0);
    EXPECT_EQ(CardLib_GetCardFolder(h), "");

    const std::string second = m.Mount("sdc", "sdc1", "other card");
    cardtest::MakeFolder(second + "/MANUAL");
    CardLib_GetCard(h, &card);
    EXPECT_NE(card, 0);
    EXPECT_NE(card, firstByte);
    EXPECT_EQ(CardLib_GetCardFolder(h), second);

    // A folder set by the user wins over the drives.
    CardLib_SetCardFolder(standIn);
    CardLib_GetCard(h, &card);
    EXPECT_EQ(CardLib_GetCardFolder(h), standIn);
    CardLib_Destroy(h);
    CardLib_SetCardFolder("");
    CardLib_SetStandInFolder("");
    cardtest::RemoveTree(standIn);
    (void)plain;
}

}  // namespace
