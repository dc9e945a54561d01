// The window's settings: the drive dialog on a fake machine, the camera's settings dialog on a
// settings file (loading, the checks of Save and what it writes), the settings command from the
// button through both dialogs, the viewer's own config.cfg, the sound level rule, a card that
// comes while the window runs, Ctrl+O and a dropped folder, and the toolkit's own texts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "device/SettingsFile.h"
#include "mainwnd/CSelectDriveDlg.h"
#include "mainwnd/CSettingDlg.h"
#include "mainwnd/ToolkitTranslations.h"
#include "platform/Profile.h"
#include "platform/RegularFile.h"
#include "platform/WaveOut.h"
#include "platform/ui/ModalUi.h"
#include "skin/CBitmapSlider.h"
#include "skin/CxSkinButton.h"
#include "tests/mainwnd/WindowFixture.h"
#include "tests/platform/FakeMachine.h"
#include "tests/support/WaitUntil.h"

namespace {

using window_fixture::WindowFixture;
namespace fs = std::filesystem;

// current_test_info() is null unless a test is running, so this may be called from SetUp, TearDown
// and test bodies but not from static initialisers.
std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Binary mode keeps every \r\n as it is, so results can be compared byte for byte with the texts
// the tests write. A file that can't be opened gives an empty string rather than an error.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, so the file is flushed and closed before the function returns and the
// code under test can open it at once. Existing content is replaced. The folder must already
// exist: a failed open goes unreported.
void Write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The default "<missing>" makes an absent key show up in a failed comparison as itself, distinct
// from a key that is present with an empty value.
std::string Value(const fs::path& file, const char* section, const char* key)
{
    return ReadProfileString(section, key, "<missing>", file.string());
}

// Gives 0 when the call leaves v alone, which reads the same as silence. Tests therefore compare
// it mostly with WaveVolumeValue of a level above 0.
DWORD Volume()
{
    DWORD v = 0;
    waveOutGetVolume(nullptr, &v);
    return v;
}

void ClickButton(QWidget* w)
{
    // A fatal gtest assertion returns only from the function it stands in. A null widget is thus
    // reported and not clicked, but the calling test runs on and fails again at its next
    // expectation.
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
}

// A settings file as the camera's text gives it, with a comment and a section of its own that
// the viewer must keep.
const char kCameraFile[] =
    "; written by the camera\r\n"
    "[blackbox]\r\n"
    "morv_update=1\r\n"
    "power_off_vlt=12200\r\n"
    "mic_in=1\r\n"
    "mic_volume=2\r\n"
    "voice_out=0\r\n"
    "voice_volume=5\r\n"
    "acc_level=1\r\n"
    "motion_level=3\r\n"
    "version=FW 1.2.3 beta\r\n"
    "model=\"CAM-X 2CH PRO\"\r\n"
    "[capacity]\r\n"
    "const=50\r\n"
    "park=20\r\n"
    "event=20\r\n"
    "manual=10\r\n"
    "[time]\r\n"
    "set=0\r\n"
    "year=2014\r\n"
    "month=3\r\n"
    "day=1\r\n"
    "hour=12\r\n"
    "min=0\r\n"
    "sec=0\r\n"
    "[camera]\r\n"
    "lens=wide ; unknown to the viewer\r\n";

// Dialogs without the window: a settings file in a folder of the test's own.
class SettingsDialogTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The test's name and the process id together keep test processes running at the same time
        // out of each other's folders. What an earlier run left under the same name is removed
        // before the folder is built.
        m_dir = fs::temp_directory_path() / ("bbv-settings-" + TestName() + "-" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "SETTING");
        m_file = m_dir / "SETTING" / "blackbox.cfg";
        m_path = m_file.string();
        Write(m_file, kCameraFile);
    }
    void TearDown() override
    {
        // The hook goes first because it may capture locals of a test that has ended. LANG is put
        // back since several tests switch it to Korean, and the environment belongs to the whole
        // process. The error_code overload keeps the clean-up from throwing.
        SetProfileWriteFailureHook({});
        setenv("LANG", "en_US.UTF-8", 1);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        WindowFixture::TearDown();
    }
    std::unique_ptr<CSettingDlg> Dialog()
    {
        auto dlg = std::make_unique<CSettingDlg>();
        // The dialog gets a pointer into m_path, not a string of its own from here. m_path must
        // therefore stay unchanged while the dialog lives, which is why it is a member. The path
        // has to be set before OnInitDialog, after which the controls already show the file's
        // values.
        dlg->m_pszCfgPath = m_path.c_str();
        dlg->OnInitDialog();
        return dlg;
    }
    static void Pick(QComboBox* box, const char* text)
    {
        // findText matches the whole text and its case by default and gives -1 when nothing
        // matches. Without the assertion, setCurrentIndex(-1) would silently clear the box and the
        // test would go on to check a different case.
        const int i = box->findText(QString::fromLatin1(text));
        ASSERT_GE(i, 0) << text;
        box->setCurrentIndex(i);
    }
    fs::path m_dir, m_file;
    std::string m_path;
};

TEST_F(SettingsDialogTest, TheDriveDialogListsTheRemovableDrivesSorted)
{
    cardtest::FakeMachine machine(TestName());
    machine.AddDisk("sda", false);
    machine.Mount("sda", "sda1", "C");
    // The disks are added as sdg, then sde, but expected as E, then G, so a list in order of
    // arrival would fail. The disk sda, added with false, must not appear: two entries, not three.
    machine.AddDisk("sdg", true);
    const std::string g = machine.Mount("sdg", "sdg1", "G");
    machine.AddDisk("sde", true);
    const std::string e = machine.Mount("sde", "sde1", "E");

    CSelectDriveDlg dlg(nullptr, "");
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_EQ(dlg.m_cbDrive->count(), 2);
    EXPECT_EQ(dlg.m_cbDrive->itemText(0).toStdString(), e + " SD CARD");
    EXPECT_EQ(dlg.m_cbDrive->itemText(1).toStdString(), g + " SD CARD");
    EXPECT_EQ(dlg.m_cbDrive->currentIndex(), 0);
    EXPECT_EQ(dlg.windowTitle(), "Select Drive");
    EXPECT_EQ(dlg.GetDlgItemAs<QLabel>(CSelectDriveDlg::IDC_TEXT)->text(), "Select location of blackbox drive");
    EXPECT_EQ(dlg.GetDlgItemAs<QPushButton>(IDOK)->text(), "Ok");
    // The scripted answer runs in place of a user. It clicks OK inside the dialog, and the IDOK
    // expected from RunDialog can then only come from that click, because the lambda itself
    // returns IDCANCEL.
    m_script.PushDialogAnswer([](CDialogBase& d) {
        ClickButton(d.GetDlgItem(IDOK));
        return IDCANCEL;  // not used: OK ended it
    });
    EXPECT_EQ(GetModalUi().RunDialog(dlg), IDOK);
    EXPECT_EQ(dlg.m_strDrive, e + " SD CARD");
}

TEST_F(SettingsDialogTest, TheDriveDialogCancelsItselfWithoutDrives)
{
    cardtest::FakeMachine machine(TestName());
    machine.AddDisk("sda", false);
    machine.Mount("sda", "sda1", "C");
    CSelectDriveDlg dlg(nullptr, "");
    EXPECT_FALSE(dlg.OnInitDialog());
    // This answer would turn the result into IDOK if the dialog were shown. IDCANCEL together with
    // an empty Asked() proves that it ended during its initialisation and the answer was never
    // used.
    m_script.PushDialogAnswer([](CDialogBase&) { return IDOK; });
    EXPECT_EQ(GetModalUi().RunDialog(dlg), IDCANCEL);
    EXPECT_TRUE(m_script.Asked().empty()) << "shown";
    EXPECT_TRUE(dlg.m_strDrive.empty());
}

TEST_F(SettingsDialogTest, TheDriveDialogReturnsATypedTextAsTyped)
{
    cardtest::FakeMachine machine(TestName());
    machine.AddDisk("sdb", true);
    machine.Mount("sdb", "sdb1", "카드 리더");  // spaces and non-ASCII in a mount point
    // LANG is switched before the dialog is built, as its texts are checked right after
    // OnInitDialog.
    setenv("LANG", "ko_KR.UTF-8", 1);
    CSelectDriveDlg dlg(nullptr, "");
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("드라이브 선택"));
    EXPECT_EQ(dlg.GetDlgItemAs<QPushButton>(IDOK)->text(), QString::fromUtf8("확인"));
    m_script.PushDialogAnswer([](CDialogBase& d) {
        auto* box = d.GetDlgItemAs<QComboBox>(CSelectDriveDlg::IDC_DRIVE);
        // With everything selected, insert() replaces the entry that was preselected instead of
        // adding to it. keyClicks then types the ASCII rest, so the edit holds "/typed/가 b SD
        // CARD", spaces included, and m_strDrive must be exactly that.
        box->lineEdit()->selectAll();
        box->lineEdit()->insert(QString::fromUtf8("/typed/가"));  // what typing does
        QTest::keyClicks(box->lineEdit(), " b SD CARD");
        ClickButton(d.GetDlgItem(IDOK));
        return IDCANCEL;
    });
    EXPECT_EQ(GetModalUi().RunDialog(dlg), IDOK);
    EXPECT_EQ(dlg.m_strDrive, "/typed/가 b SD CARD");
    EXPECT_EQ(dlg.m_cbDrive->count(), 1) << "a typed text is not added to the list";
}

TEST_F(SettingsDialogTest, LoadShowsTheFilesValues)
{
    auto dlg = Dialog();
    EXPECT_EQ(dlg->m_cbConst->currentText(), "50");
    EXPECT_EQ(dlg->m_cbPark->currentText(), "20");
    EXPECT_EQ(dlg->m_cbEvent->currentText(), "20");
    EXPECT_EQ(dlg->m_cbManual->currentText(), "10");
    EXPECT_TRUE(dlg->GetDlgItemAs<QCheckBox>(CSettingDlg::IDC_VOLTAGE_ON)->isChecked());
    EXPECT_TRUE(dlg->m_cbVoltage->isEnabled());
    EXPECT_EQ(dlg->m_cbVoltage->currentText(), "12.2v/24.4v");
    EXPECT_TRUE(dlg->GetDlgItemAs<QCheckBox>(CSettingDlg::IDC_MIC_IN)->isChecked());
    EXPECT_TRUE(dlg->m_slMic->isEnabled());
    EXPECT_EQ(dlg->m_slMic->value(), 2);  // mic_volume=2 is no level: the middle one
    EXPECT_FALSE(dlg->GetDlgItemAs<QCheckBox>(CSettingDlg::IDC_VOICE_OUT)->isChecked());
    EXPECT_FALSE(dlg->m_slVoice->isEnabled());
    // The file's levels are 1, 3 and 5 for the slider positions 1, 2 and 3. So voice_volume=5
    // stands at 3, acc_level=1 at 1 and motion_level=3 at 2.
    EXPECT_EQ(dlg->m_slVoice->value(), 3);
    EXPECT_EQ(dlg->m_slAcc->value(), 1);
    EXPECT_EQ(dlg->m_slMotion->value(), 2);
    for (QSlider* s : {dlg->m_slMic, dlg->m_slVoice, dlg->m_slAcc, dlg->m_slMotion}) {
        EXPECT_EQ(s->minimum(), 1);
        EXPECT_EQ(s->maximum(), 3);
        EXPECT_EQ(s->pageStep(), 1);
        EXPECT_EQ(s->tickInterval(), 1);
    }
    // Values read through 10-character buffers: 9 characters, quotes taken off.
    EXPECT_EQ(dlg->GetDlgItemAs<QLabel>(CSettingDlg::IDC_FIRMWARE)->text(), "FW 1.2.3 ");
    // The nine characters are counted after the quotes are gone: "CAM-X 2CH PRO" gives CAM-X 2CH.
    // Had the opening quote been counted, the text would stop at CAM-X 2C.
    EXPECT_EQ(dlg->GetDlgItemAs<QLabel>(CSettingDlg::IDC_MODEL)->text(), "CAM-X 2CH");
    EXPECT_EQ(dlg->GetDlgItemAs<QLabel>(CSettingDlg::IDC_VIEWER_VERSION)->text(), "2.2.6");
    // The clock shows the PC's, disabled, with its box unticked.
    const std::time_t now = std::time(nullptr);
    std::tm t {};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. Day and time of day are
    // left uncompared, because the clock moves on between filling the dialog and this check.
    EXPECT_EQ(dlg->m_cbYear->currentText().toInt(), t.tm_year + 1900);
    EXPECT_EQ(dlg->m_cbMonth->currentText().toInt(), t.tm_mon + 1);
    EXPECT_FALSE(dlg->GetDlgItemAs<QCheckBox>(CSettingDlg::IDC_TIME_SET)->isChecked());
    for (QComboBox* b : {dlg->m_cbYear, dlg->m_cbMonth, dlg->m_cbDay, dlg->m_cbHour, dlg->m_cbMin, dlg->m_cbSec})
        EXPECT_FALSE(b->isEnabled());
}

TEST_F(SettingsDialogTest, TheListsHoldTheirItems)
{
    auto dlg = Dialog();
    // Each row gives a box, its first and last item and the number of items, so a gap or a doubled
    // item shows in the count. The hours run from 1 to 24 with no 0, which leaves the hour box
    // without a choice at midnight.
    const struct {
        QComboBox* box;
        const char* first;
        const char* last;
        int count;
    } lists[] = {
        {dlg->m_cbConst, "10", "70", 7}, {dlg->m_cbPark, "10", "70", 7}, {dlg->m_cbEvent, "10", "70", 7},
        {dlg->m_cbManual, "10", "70", 7}, {dlg->m_cbVoltage, "11.8v/23.6v", "12.2v/24.4v", 3},
        {dlg->m_cbMonth, "1", "12", 12}, {dlg->m_cbDay, "1", "31", 31}, {dlg->m_cbHour, "1", "24", 24},
        {dlg->m_cbMin, "0", "59", 60}, {dlg->m_cbSec, "0", "59", 60},
    };
    for (const auto& l : lists) {
        EXPECT_EQ(l.box->count(), l.count) << l.first;
        EXPECT_EQ(l.box->itemText(0), l.first);
        EXPECT_EQ(l.box->itemText(l.box->count() - 1), l.last);
    }
    // The years run to the one after the present, whatever year it is.
    const std::time_t now = std::time(nullptr);
    std::tm t {};
    localtime_r(&now, &t);
    // Only the two ends are checked. The last year depends on the PC's clock: in 2026 the list
    // would run from 2013 to 2027.
    EXPECT_EQ(dlg->m_cbYear->itemText(0), "2013");
    EXPECT_EQ(dlg->m_cbYear->itemText(dlg->m_cbYear->count() - 1).toInt(), t.tm_year + 1900 + 1);
}

TEST_F(SettingsDialogTest, CheckBoxesEnableTheirControls)
{
    auto dlg = Dialog();
    dlg->show();
    auto* mic = dlg->GetDlgItemAs<QCheckBox>(CSettingDlg::IDC_MIC_IN);
    auto* voice = dlg->GetDlgItemAs<QCheckBox>(CSettingDlg::IDC_VOICE_OUT);
    auto* time = dlg->GetDlgItemAs<QCheckBox>(CSettingDlg::IDC_TIME_SET);
    // The camera's text has mic_in=1 and voice_out=0, and the clock's box starts unticked. The
    // same click therefore disables the microphone's slider but enables the voice slider and the
    // clock's boxes.
    ClickButton(mic);
    EXPECT_FALSE(dlg->m_slMic->isEnabled());
    ClickButton(voice);
    EXPECT_TRUE(dlg->m_slVoice->isEnabled());
    ClickButton(time);
    for (QComboBox* b : {dlg->m_cbYear, dlg->m_cbMonth, dlg->m_cbDay, dlg->m_cbHour, dlg->m_cbMin, dlg->m_cbSec})
        EXPECT_TRUE(b->isEnabled());
    ClickButton(time);
    EXPECT_FALSE(dlg->m_cbSec->isEnabled());
    // The cut-off box is hidden; its handler still follows it.
    auto* cutOff = dlg->GetDlgItemAs<QCheckBox>(CSettingDlg::IDC_VOLTAGE_ON);
    EXPECT_TRUE(cutOff->isHidden());
    cutOff->setChecked(false);
    // setChecked() changes the state without emitting clicked(), and a hidden box can't be clicked
    // by a user. The command is sent by hand to run the handler, which must read the box's new
    // state and disable the voltage list.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CSettingDlg::IDC_VOLTAGE_ON, BN_CLICKED));
    EXPECT_FALSE(dlg->m_cbVoltage->isEnabled());
}

TEST_F(SettingsDialogTest, SaveWritesInThePartsFormAndKeepsEverythingElse)
{
    auto dlg = Dialog();
    Pick(dlg->m_cbConst, "40");
    Pick(dlg->m_cbPark, "30");
    Pick(dlg->m_cbEvent, "20");
    Pick(dlg->m_cbManual, "10");
    // The four picks add up to 40 + 30 + 20 + 10 = 100. Any other sum would make SaveSettings
    // refuse and leave nothing to compare.
    ASSERT_TRUE(dlg->SaveSettings());
    // Only the values the dialog writes differ; the comment, the unknown section, the time
    // keys but set, version and model stay byte for byte.
    std::string expected = kCameraFile;
    // Changes the first place where the text occurs and asserts that it is there, so an edit to
    // kCameraFile that drops a key is noticed here. The assertion leaves only the lambda, not the
    // test.
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    // Loading puts the unlisted level 2 at the middle position, and saving writes that position's
    // own value, 3. An untouched slider can thus still change the file.
    replace("mic_volume=2", "mic_volume=3");
    // Level 3 loads as position 2 and is written as 3 again, so the text stays the same. The call
    // only confirms that the key is there.
    replace("motion_level=3", "motion_level=3");
    replace("const=50", "const=40");
    replace("park=20", "park=30");
    EXPECT_EQ(Read(m_file), expected);
    EXPECT_EQ(Value(m_file, "blackbox", "power_off_vlt"), "12200");
}

TEST_F(SettingsDialogTest, SharesMustAddUpToAHundred)
{
    const struct {
        const char* shares[4];  // const, park, event, manual
        bool saved;
    } cases[] = {
        {{"40", "30", "20", "10"}, true},
        {{"40", "30", "20", "20"}, false},
        {{"70", "10", "10", "10"}, true},
        {{"10", "10", "10", "10"}, false},
    };
    // The four sums are 100, 120, 100 and 40. Both a sum that is too high and one that is too low
    // must be refused, and the file is written anew each round so that no case sees the last one's
    // result.
    for (const auto& c : cases) {
        // The camera's text already has morv_update=1, which would hide whether Save sets the
        // mark. It is turned to 0 here, 13 being the length of "morv_update=1". A good save must
        // then show 1 and a refused one must leave 0.
        const std::string unmarked = std::string(kCameraFile).replace(std::string(kCameraFile).find("morv_update=1"), 13, "morv_update=0");
        Write(m_file, unmarked);
        auto dlg = Dialog();
        dlg->show();
        Pick(dlg->m_cbConst, c.shares[0]);
        Pick(dlg->m_cbPark, c.shares[1]);
        Pick(dlg->m_cbEvent, c.shares[2]);
        Pick(dlg->m_cbManual, c.shares[3]);
        m_script.ClearAsked();
        ClickButton(dlg->GetDlgItem(CSettingDlg::IDC_SAVE));
        // A refused save must keep the dialog open with the user's choices still in it, so
        // IsEnded() has to follow the saved flag exactly.
        EXPECT_EQ(dlg->IsEnded(), c.saved);
        EXPECT_EQ(Value(m_file, "blackbox", "morv_update"), c.saved ? "1" : "0") << "a refused save marks nothing";
        if (c.saved) {
            EXPECT_EQ(dlg->ModalResult(), IDOK);
            EXPECT_TRUE(m_script.Asked().empty());
            EXPECT_EQ(Value(m_file, "capacity", "const"), c.shares[0]);
            EXPECT_EQ(Value(m_file, "capacity", "manual"), c.shares[3]);
        } else {
            ASSERT_EQ(m_script.Asked().size(), 1u);
            EXPECT_EQ(m_script.Asked()[0].text, "Please check storage percetege.\r\nTotal sum should equal 100%");
            EXPECT_EQ(m_script.Asked()[0].caption, "Configuration Error");
            EXPECT_EQ(dlg->LastSaveProblem(), CSettingDlg::SaveProblem::Shares);
            EXPECT_EQ(Read(m_file), unmarked) << "nothing written";
        }
    }
}

TEST_F(SettingsDialogTest, TheClockIsWrittenOnlyWhenItsBoxIsTicked)
{
    {
        // The first dialog lives in a block of its own and is gone before the second one loads the
        // file. Its save leaves the box unticked, so the old date from 2014 must survive even
        // though the boxes show the PC's time.
        auto dlg = Dialog();
        ASSERT_TRUE(dlg->SaveSettings());
        EXPECT_EQ(Value(m_file, "time", "set"), "0");
        EXPECT_EQ(Value(m_file, "time", "year"), "2014");
        EXPECT_EQ(Value(m_file, "time", "hour"), "12");
        EXPECT_NE(Read(m_file).find("[time]\r\nset=0\r\nyear=2014\r\nmonth=3\r\nday=1\r\nhour=12\r\nmin=0\r\nsec=0\r\n"),
                  std::string::npos);
    }
    auto dlg = Dialog();
    dlg->show();
    ClickButton(dlg->GetDlgItem(CSettingDlg::IDC_TIME_SET));
    // The list ends at the year after the present one, so the PC's clock must stand at 2025 or
    // later for this pick to find its item.
    Pick(dlg->m_cbYear, "2026");
    Pick(dlg->m_cbMonth, "12");
    Pick(dlg->m_cbDay, "31");
    Pick(dlg->m_cbHour, "23");
    Pick(dlg->m_cbMin, "59");
    Pick(dlg->m_cbSec, "7");
    ASSERT_TRUE(dlg->SaveSettings());
    const char* keys[][2] = {{"set", "1"}, {"year", "2026"}, {"month", "12"}, {"day", "31"},
                             {"hour", "23"}, {"min", "59"}, {"sec", "7"}};
    for (const auto& k : keys)
        EXPECT_EQ(Value(m_file, "time", k[0]), k[1]) << k[0];
}

TEST_F(SettingsDialogTest, VoltageOffStaysOffAndEveryLevelIsWrittenAsItsValue)
{
    std::string text = kCameraFile;
    // 19 is the length of "power_off_vlt=12200". The value 0 means that the cut-off is off, and
    // Save must write 0 again instead of a voltage taken from the disabled list.
    text.replace(text.find("power_off_vlt=12200"), 19, "power_off_vlt=0");
    Write(m_file, text);
    auto dlg = Dialog();
    EXPECT_FALSE(dlg->m_cbVoltage->isEnabled());
    EXPECT_FALSE(dlg->GetDlgItemAs<QCheckBox>(CSettingDlg::IDC_VOLTAGE_ON)->isChecked());
    // Position n is written as 2n - 1: 1 gives 1, 2 gives 3 and 3 gives 5. The voice slider is
    // disabled here because voice_out=0, yet its level is still written, while voice_out itself
    // stays 0.
    dlg->m_slMic->setValue(1);
    dlg->m_slVoice->setValue(2);
    dlg->m_slAcc->setValue(3);
    dlg->m_slMotion->setValue(1);
    ASSERT_TRUE(dlg->SaveSettings());
    EXPECT_EQ(Value(m_file, "blackbox", "power_off_vlt"), "0");
    EXPECT_EQ(Value(m_file, "blackbox", "mic_volume"), "1");
    EXPECT_EQ(Value(m_file, "blackbox", "voice_volume"), "3");
    EXPECT_EQ(Value(m_file, "blackbox", "acc_level"), "5");
    EXPECT_EQ(Value(m_file, "blackbox", "motion_level"), "1");
    EXPECT_EQ(Value(m_file, "blackbox", "mic_in"), "1");
    EXPECT_EQ(Value(m_file, "blackbox", "voice_out"), "0");
    // Each of the three voltages is written as the millivolts the camera knows.
    for (const char* v : {"11800", "12000", "12200"}) {
        text = kCameraFile;
        text.replace(text.find("power_off_vlt=12200"), 19, std::string("power_off_vlt=") + v);
        Write(m_file, text);
        auto again = Dialog();
        ASSERT_TRUE(again->SaveSettings());
        EXPECT_EQ(Value(m_file, "blackbox", "power_off_vlt"), v);
    }
}

// Every key of a Save in one replacement of the file (it was replaced once per key, 13 to 20
// times, so a failure midway left the camera a mix of old and new values).
TEST_F(SettingsDialogTest, SaveReplacesTheFileOnce)
{
    for (const bool clock : {false, true}) {
        SCOPED_TRACE(clock ? "with the clock" : "without the clock");
        // The earlier round saved const=40, so the file is put back to make both rounds start from
        // the same values.
        Write(m_file, kCameraFile);
        auto dlg = Dialog();
        dlg->show();
        if (clock)
            ClickButton(dlg->GetDlgItem(CSettingDlg::IDC_TIME_SET));
        // Event and manual keep the file's 20 and 10, which brings the sum to 40 + 30 + 20 + 10 =
        // 100 and lets the save through.
        Pick(dlg->m_cbConst, "40");
        Pick(dlg->m_cbPark, "30");
        std::atomic<int> writes{0};
        // The hook is called for each replacement of a profile file. Returning 0 lets the write go
        // on, while an errno value makes it fail. The counter is atomic because a Save writes on
        // another thread.
        SetProfileWriteFailureHook([&](const std::string& path) {
            EXPECT_EQ(path, m_path);
            ++writes;
            return 0;
        });
        ClickButton(dlg->GetDlgItem(CSettingDlg::IDC_SAVE));
        // The lambda refers to locals of this loop round, so it must be taken out before they go
        // out of scope and before anything else writes a profile.
        SetProfileWriteFailureHook({});
        EXPECT_TRUE(dlg->IsEnded());
        EXPECT_EQ(writes.load(), 1);
        EXPECT_EQ(Value(m_file, "capacity", "const"), "40");
        EXPECT_EQ(Value(m_file, "time", "set"), clock ? "1" : "0");
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "SETTING"), fs::directory_iterator()), 1)
            << "no temporary file left";
    }
}

// The write of a Save runs off the UI thread: the dialog paints and answers meanwhile, and
// closing it then waits for the outcome.
TEST_F(SettingsDialogTest, SaveWritesOffTheUiThread)
{
    auto dlg = Dialog();
    dlg->show();
    std::atomic<bool> release{false}, waited{false}, onUiThread{false};
    const std::thread::id ui = std::this_thread::get_id();
    SetProfileWriteFailureHook([&](const std::string&) {
        onUiThread = std::this_thread::get_id() == ui;
        // Only the first call waits, since exchange() returns the old value and is true from then
        // on. The limit of 3 seconds ends the wait if the dialog never serves its events. The test
        // then fails on savingSeen instead of hanging.
        if (!waited.exchange(true))
            WaitUntil([&] { return release.load(); }, std::chrono::seconds(3));
        return 0;
    });
    bool savingSeen = false;
    // The timer is armed before the click and can fire only when events are processed. The click
    // returns after the save has finished, so savingSeen becomes true only if the dialog keeps
    // serving events while the write waits in the hook.
    QTimer::singleShot(0, dlg.get(), [&] {
        savingSeen = dlg->IsSaving();
        QTest::keyClick(dlg.get(), Qt::Key_Escape);  // held while the write is under way
        release = true;
    });
    ClickButton(dlg->GetDlgItem(CSettingDlg::IDC_SAVE));
    SetProfileWriteFailureHook({});
    EXPECT_FALSE(onUiThread.load());
    EXPECT_TRUE(savingSeen) << "the dialog's events were not served during the write";
    EXPECT_TRUE(dlg->IsEnded());
    // Escape alone would end the dialog with IDCANCEL. IDOK shows that the key pressed during the
    // write did not cut the save short.
    EXPECT_EQ(dlg->ModalResult(), IDOK);
    EXPECT_EQ(Value(m_file, "blackbox", "morv_update"), "1");
}

// The run of these suites in a decimal-comma locale is one: its locale reaches the window's
// process (the fixture keeps LANG for the language only).
TEST_F(SettingsDialogTest, TheDecimalCommaRunHasADecimalComma)
{
    if (!std::getenv("BBV_DECIMAL_COMMA_RUN"))
        GTEST_SKIP() << "not the decimal-comma run";
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    char text[16];
    // The printf family takes its decimal point from the process's locale, so 12.2 comes out as
    // "12,2" once the comma locale is really in force.
    std::snprintf(text, sizeof text, "%.1f", 12.2);
    EXPECT_STREQ(text, "12,2");
}

// In a decimal-comma locale "12.2v" read as a number is 12: Save wrote 12000 for 12200 and
// 11000 for 11800, a value the list does not hold.
TEST_F(SettingsDialogTest, NumbersAreTheSameInADecimalCommaLocale)
{
    // The destructor brings the old locale back on every way out, including the return inside
    // GTEST_SKIP. The name is copied into a string because a later setlocale call may overwrite
    // the buffer that the first one returned.
    struct Restore {
        std::string locale = std::setlocale(LC_ALL, nullptr);
        ~Restore() { std::setlocale(LC_ALL, locale.c_str()); }
    } restore;
    bool comma = false;
    // Systems spell the same locale in different ways, so both names are tried. setlocale returns
    // null and changes nothing when a locale isn't installed.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_ALL, name)) {
            comma = true;
            break;
        }
    if (!comma)
        GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    for (const char* v : {"11800", "12000", "12200"}) {
        std::string text = kCameraFile;
        text.replace(text.find("power_off_vlt=12200"), 19, std::string("power_off_vlt=") + v);
        Write(m_file, text);
        auto dlg = Dialog();
        EXPECT_TRUE(dlg->SaveSettings()) << v;
        EXPECT_EQ(Value(m_file, "blackbox", "power_off_vlt"), v);
        EXPECT_EQ(Value(m_file, "capacity", "const"), "50") << v;
    }
}

TEST_F(SettingsDialogTest, ABoxWithoutAValueIsNamedAndNothingIsWritten)
{
    // Each row changes one value to something its list does not hold: 15 is no step of ten, 0 lies
    // below the first item, abc is no number and 11900 falls between two voltages. The box then
    // has no selection, and Save must name it by its label.
    const struct {
        const char* from;
        const char* to;
        bool tickClock;
        const char* named;
    } cases[] = {
        {"const=50", "const=15", false, "Driving (%)"},
        {"manual=10", "manual=0", false, "User (%)"},
        {"park=20", "park=abc", false, "Parking (%)"},
        {"power_off_vlt=12200", "power_off_vlt=11900", false, "Voltage (V)"},
        {"set=0", "set=0", true, "RTC Time: hour"},  // the clock ticked with no hour chosen
    };
    for (const auto& c : cases) {
        std::string text = kCameraFile;
        text.replace(text.find(c.from), std::strlen(c.from), c.to);
        Write(m_file, text);
        auto dlg = Dialog();
        dlg->show();
        if (c.tickClock) {
            ClickButton(dlg->GetDlgItem(CSettingDlg::IDC_TIME_SET));
            // The hours start at 1, so hour 0 matches no item. Clearing the selection by hand
            // gives the same state at any time of day.
            dlg->m_cbHour->setCurrentIndex(-1);  // as at midnight
        }
        m_script.ClearAsked();
        ClickButton(dlg->GetDlgItem(CSettingDlg::IDC_SAVE));
        EXPECT_FALSE(dlg->IsEnded()) << c.to;
        // With const=15 the shares don't add up to 100 either, yet the answer is NoSelection and
        // not Shares. The check for missing choices therefore has to come before the sum.
        EXPECT_EQ(dlg->LastSaveProblem(), CSettingDlg::SaveProblem::NoSelection) << c.to;
        ASSERT_EQ(m_script.Asked().size(), 1u) << c.to;
        EXPECT_EQ(m_script.Asked()[0].text, QString::fromUtf8(c.named) + " has no value.\nPlease choose one and save again.");
        EXPECT_EQ(Read(m_file), text) << "nothing written for " << c.to;
    }
}

TEST_F(SettingsDialogTest, AFailedWriteIsReportedAndLeavesNoHalfWrittenFile)
{
    auto dlg = Dialog();
    dlg->show();
    // The non-zero return stands for a disk error at the moment of writing. Save has to report it
    // with the file's path and keep the dialog open, and the old file must still be complete.
    SetProfileWriteFailureHook([](const std::string&) { return EIO; });
    m_script.ClearAsked();
    ClickButton(dlg->GetDlgItem(CSettingDlg::IDC_SAVE));
    EXPECT_FALSE(dlg->IsEnded());
    EXPECT_EQ(dlg->LastSaveProblem(), CSettingDlg::SaveProblem::WriteFailed);
    ASSERT_EQ(m_script.Asked().size(), 1u);
    EXPECT_TRUE(m_script.Asked()[0].text.contains(QString::fromStdString(m_path))) << m_script.Asked()[0].text.toStdString();
    EXPECT_EQ(Read(m_file), kCameraFile);
    // The hook is cleared so that the next failure comes from the missing folder alone. The same
    // dialog is used again, which also shows that it can save once more after a failed attempt.
    SetProfileWriteFailureHook({});

    // The card taken out while the dialog is open.
    fs::remove_all(m_dir);
    m_script.ClearAsked();
    ClickButton(dlg->GetDlgItem(CSettingDlg::IDC_SAVE));
    EXPECT_FALSE(dlg->IsEnded());
    EXPECT_EQ(dlg->LastSaveProblem(), CSettingDlg::SaveProblem::WriteFailed);
    EXPECT_EQ(m_script.Asked().size(), 1u);
    EXPECT_FALSE(fs::exists(m_dir)) << "nothing made in the card's place";
}

TEST_F(SettingsDialogTest, TextsInBothLanguages)
{
    const struct {
        const char* locale;
        const char* caption;
        const char* save;
        const char* notice;
        const char* storage;
        const char* nameless;
    } cases[] = {
        {"en_US.UTF-8", "BlackBox Configuration", "Save", "Notice) Total Size = 100%", "Storage (%)", "has no value"},
        {"ko_KR.UTF-8", "블랙박스 설정", "저장", "(주의) 저장 공간의 합은 100% 입니다.", "저장 공간 (%)", "값이 선택되지"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        setenv("LANG", c.locale, 1);
        // 55 is in no list of shares, so the driving box is empty and the Save below brings up the
        // "no value" message. That is how its wording in each language can be checked without a
        // second set-up.
        Write(m_file, std::string(kCameraFile).replace(std::string(kCameraFile).find("const=50"), 8, "const=55"));
        auto dlg = Dialog();
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dlg->GetDlgItemAs<QPushButton>(CSettingDlg::IDC_SAVE)->text(), QString::fromUtf8(c.save));
        EXPECT_EQ(dlg->GetDlgItemAs<QLabel>(1167)->text(), QString::fromUtf8(c.notice));
        EXPECT_EQ(dlg->GetDlgItemAs<QGroupBox>(1200)->title(), QString::fromUtf8(c.storage));
        // The captions found by number are only checked for not being empty, so a control without
        // a text in one of the languages fails with its id.
        for (int id : {1201, 1202, 1203, 1204, 1206, 1210, 1213, 1214, 1215, 1216, 1217, 1218, 1219, 1220, 1221, 1222, 1223})
            EXPECT_FALSE(dlg->GetDlgItemAs<QLabel>(id)->text().isEmpty()) << id;
        for (int id : {1200, 1205, 1208, 1212, 1166})
            EXPECT_FALSE(dlg->GetDlgItemAs<QGroupBox>(id)->title().isEmpty()) << id;
        m_script.ClearAsked();
        dlg->show();
        ClickButton(dlg->GetDlgItem(CSettingDlg::IDC_SAVE));
        ASSERT_EQ(m_script.Asked().size(), 1u);
        EXPECT_TRUE(m_script.Asked()[0].text.contains(QString::fromUtf8(c.nameless))) << m_script.Asked()[0].text.toStdString();
    }
}

// Relative luminance contrast of two colours (1 to 21).
double Contrast(const QColor& a, const QColor& b)
{
    auto lum = [](const QColor& c) {
        // Luminance as WCAG defines it: each sRGB channel is first made linear, with a straight
        // part near black and a power curve above it. The channels are then weighted, with green
        // counting most.
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    // Taking the lighter colour on top makes the order of the arguments irrelevant. The added 0.05
    // avoids a division by zero for black and sets the range: white on black gives 1.05 / 0.05 =
    // 21, and equal colours give 1.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST_F(SettingsDialogTest, EveryTextIsReadableOnTheDialogsFace)
{
    auto settings = Dialog();
    CSelectDriveDlg drives(nullptr, m_dir.string());
    drives.OnInitDialog();
    for (QWidget* dlg : {static_cast<QWidget*>(settings.get()), static_cast<QWidget*>(&drives)}) {
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        const QColor face = dlg->palette().color(QPalette::Window);
        int seen = 0;
        for (QWidget* w : dlg->findChildren<QWidget*>()) {
            // Hidden texts have nobody to read them, and disabled ones are greyed on purpose by
            // the toolkit, so neither is held to the limit of 4.5, the WCAG minimum for text of
            // normal size.
            if (!w->isVisible() || !w->isEnabled() || !(qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w)))
                continue;
            const QColor text = w->palette().color(w->foregroundRole());
            EXPECT_GE(Contrast(text, face), 4.5) << dlg->objectName().toStdString() << ": "
                                                 << w->metaObject()->className() << " "
                                                 << CDialogBase::GetDlgCtrlID(w) << " " << text.name().toStdString();
            ++seen;
        }
        // Without this lower bound the loop would pass when it found no text at all.
        EXPECT_GE(seen, 2) << dlg->objectName().toStdString();  // the drive dialog has two
    }
}

TEST_F(SettingsDialogTest, EnterDoesNotCloseTheSettingsDialog)
{
    auto dlg = Dialog();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QTest::keyClick(dlg.get(), Qt::Key_Return);
    EXPECT_FALSE(dlg->IsEnded());
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->IsEnded());
    EXPECT_EQ(dlg->ModalResult(), IDCANCEL);
    EXPECT_EQ(Read(m_file), kCameraFile) << "closing writes nothing";
}

TEST_F(SettingsDialogTest, TheToolkitsOwnButtonsSpeakTheUsersLanguage)
{
    setenv("LANG", "ko_KR.UTF-8", 1);
    ASSERT_TRUE(InstallToolkitTranslations());
    {
        QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
        // Button texts carry '&' in front of their shortcut letter. It is removed on both sides so
        // that only the words are compared.
        EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QString::fromUtf8("예(Y)").remove('&'));
        EXPECT_NE(box.button(QMessageBox::No)->text().remove('&'), "No");
    }
    setenv("LANG", "en_US.UTF-8", 1);
    // Returns false for English, where the toolkit's built-in texts serve. The box made afterwards
    // must say "Yes" again, so this call also has to take out the Korean texts installed above.
    EXPECT_FALSE(InstallToolkitTranslations());
    QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), "Yes");
}

// ---------------------------------------------------------------------------------------------
// The window

class SettingsWindowTest : public WindowFixture {
protected:
    void SetUp() override
    {
        // The fake machine and the card folder are complete before the base class sets itself up.
        // The card has one driving recording, empty folders for the other kinds and the camera's
        // text in CAMERA.DAT. There is no blackbox.cfg, so the settings command has to make it.
        m_machine = std::make_unique<cardtest::FakeMachine>(TestName());
        m_machine->AddDisk("sda", false);
        m_machine->Mount("sda", "sda1", "C");
        m_card = fs::temp_directory_path() / ("bbv-settings-card-" + TestName() + "-" + std::to_string(getpid()));
        fs::remove_all(m_card);
        for (const char* sub : {"REC", "EVENT", "PARKING", "MANUAL", "SETTING"})
            fs::create_directories(m_card / sub);
        fs::copy_file(s_card / "REC" / kSingle, m_card / "REC" / kSingle);
        Write(m_card / "SETTING" / "CAMERA.DAT", kCameraFile);
        WindowFixture::SetUp();
    }
    void TearDown() override
    {
        // Letting go of stalled reads comes first: a thread still waiting in the hook would
        // otherwise hold up the closing of the window for up to 10 seconds. The card folders are
        // put back after that, because later tests in the process rely on s_card.
        m_release = true;
        SetRegularFileOpenHook({});
        WindowFixture::TearDown();
        m_machine.reset();
        CardLib_SetStandInFolder("");
        CardLib_SetCardFolder(s_card.string());
        std::error_code ec;
        fs::remove_all(m_card, ec);
        ::unlink("config.cfg");
    }
    void Reopen(const std::string& folder)
    {
        ShowWindowOn(folder);
    }
    fs::path SettingsFile() const { return m_card / "SETTING" / "blackbox.cfg"; }
    // The settings command: its drive dialog answered at once, its read of the card off the UI
    // thread waited for.
    void ClickSettings()
    {
        Click(IDC_SETTINGS);
        ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsReadingCameraSettings(); }, 5000));
    }
    void WaitForConfig() { ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsConfigPending(); }, 5000)); }
    int GetDlgSlider(int id) { return m_dlg->GetDlgItemAs<CBitmapSlider>(id)->GetValue(); }
    // Every open of a file whose path ends in `tail` stands for a card read that stalls: it
    // waits (on the thread that reads) until the test releases it, or 10 s at most.
    void StallReadsOf(const std::string& tail)
    {
        m_release = false;
        m_stalled = 0;
        m_stalledOnUiThread = false;
        const std::thread::id ui = std::this_thread::get_id();
        // tail is captured by value because the hook outlives this call. The size check must stand
        // first, since path.size() - tail.size() is unsigned and would wrap round for a path
        // shorter than the tail.
        SetRegularFileOpenHook([this, tail, ui](const std::string& path) {
            if (path.size() < tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
                return;
            // Counted before the wait, so a test can watch for m_stalled > 0 and know that the
            // read is under way and blocked. The flag for the UI thread is only ever raised here,
            // so a single wrong open is remembered.
            ++m_stalled;
            if (std::this_thread::get_id() == ui)
                m_stalledOnUiThread = true;
            WaitUntil([this] { return m_release.load(); }, std::chrono::seconds(10));
        });
    }
    // Whether the window still answers: a kind button lists its rows, and a repaint asked for is
    // painted.
    void ExpectTheWindowAnswers()
    {
        // The expected rows are those of m_card, none for events and one for driving, so the
        // window must have been opened on that folder before this is called.
        Click(IDC_EVENT);
        EXPECT_EQ(List()->GetItemCount(), 0);
        Click(IDC_DRIVING);
        EXPECT_EQ(List()->GetItemCount(), 1);
        struct PaintSeen : QObject {
            bool seen = false;
            bool eventFilter(QObject*, QEvent* e) override
            {
                // The filter only watches. Returning false passes the event on, so the window
                // still paints itself. It has to be removed below before this local object is
                // destroyed.
                seen = seen || e->type() == QEvent::Paint;
                return false;
            }
        } paint;
        m_dlg->installEventFilter(&paint);
        m_dlg->update();
        EXPECT_TRUE(WaitProcessingEvents([&] { return paint.seen; }, 2000));
        m_dlg->removeEventFilter(&paint);
    }
    // Atomic because the hook reads and writes these on the reading thread while the test does so
    // on the UI thread. StallReadsOf resets them, so each stall starts from zero.
    std::atomic<bool> m_release{true}, m_stalledOnUiThread{false};
    std::atomic<int> m_stalled{0};
    std::unique_ptr<cardtest::FakeMachine> m_machine;
    fs::path m_card;
};

TEST_F(SettingsWindowTest, TheSettingsButtonLeadsThroughBothDialogsToTheCard)
{
    Reopen(m_card.string());
    std::vector<std::string> listed;
    // Answers are used up in the order they are pushed: the first goes to the drive dialog and the
    // second to the settings dialog. The static_casts below depend on that order.
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        auto& drives = static_cast<CSelectDriveDlg&>(d);
        listed = drives.Entries();
        ClickButton(d.GetDlgItem(IDOK));
        return IDCANCEL;
    });
    QString shares;
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        auto& s = static_cast<CSettingDlg&>(d);
        shares = s.m_cbConst->currentText() + "/" + s.m_cbPark->currentText();
        s.m_cbConst->setCurrentIndex(s.m_cbConst->findText("40"));
        s.m_cbPark->setCurrentIndex(s.m_cbPark->findText("30"));
        ClickButton(d.GetDlgItem(CSettingDlg::IDC_SAVE));
        return IDCANCEL;
    });
    ClickSettings();
    // The only disk of the fake machine was added with false, so the single entry is the folder
    // the window was opened on.
    EXPECT_EQ(listed, (std::vector<std::string>{m_card.string() + " SD CARD"}));
    // No file yet: made from the camera's text, then shown.
    EXPECT_EQ(shares, "50/20");
    EXPECT_EQ(Value(SettingsFile(), "capacity", "const"), "40");
    EXPECT_EQ(Value(SettingsFile(), "capacity", "park"), "30");
    // The text after the semicolon belongs to the value, as profile files have no comments at the
    // end of a line. Its survival shows that a section unknown to the viewer passes unchanged from
    // CAMERA.DAT through the new file and the save.
    EXPECT_EQ(Value(SettingsFile(), "camera", "lens"), "wide ; unknown to the viewer");
    EXPECT_EQ(m_dlg->CurrentDrive(), m_card.string() + " SD CARD");
    EXPECT_TRUE(m_script.Asked().size() == 2u && m_script.Asked()[1].kind == CScriptedModalUi::Question::kDialog);

    // F3 does the same; the file is now the viewer's and is shown as saved.
    m_script.ClearAsked();
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        ClickButton(d.GetDlgItem(IDOK));
        return IDCANCEL;
    });
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        shares = static_cast<CSettingDlg&>(d).m_cbConst->currentText();
        return IDCANCEL;
    });
    QTest::keyClick(m_dlg.get(), Qt::Key_F3);
    // ClickSettings() goes through the button, so the wait for the read has to be repeated here
    // for the key.
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsReadingCameraSettings(); }, 5000));
    EXPECT_EQ(m_script.Asked().size(), 2u);
    EXPECT_EQ(shares, "40");
}

// The card's settings file and the camera's store are read off the UI thread: while the read
// stalls the window says what it waits for, paints and answers, a second settings command is
// told to wait, and the dialog comes when the read does.
TEST_F(SettingsWindowTest, TheCardsSettingsAreReadWhileTheWindowAnswers)
{
    Reopen(m_card.string());
    for (const char* tail : {"/SETTING/blackbox.cfg", "/SETTING/CAMERA.DAT"}) {
        SCOPED_TRACE(tail);
        // Each round starts without the viewer's file. Reading then goes through both names, the
        // missing settings file and the camera's store, and the stall can be placed at either one.
        fs::remove(SettingsFile());
        StallReadsOf(tail);
        m_script.ClearAsked();
        m_script.PushDialogAnswer([&](CDialogBase& d) {
            ClickButton(d.GetDlgItem(IDOK));
            return IDCANCEL;
        });
        QString shares;
        m_script.PushDialogAnswer([&](CDialogBase& d) {
            shares = static_cast<CSettingDlg&>(d).m_cbConst->currentText();
            return IDCANCEL;
        });
        // Plain Click() is used because ClickSettings() would wait for the end of the read, which
        // can't come before m_release is set below.
        Click(IDC_SETTINGS);
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_stalled.load() > 0; }, 5000));
        EXPECT_FALSE(m_stalledOnUiThread.load());
        EXPECT_TRUE(m_dlg->IsReadingCameraSettings());
        EXPECT_TRUE(m_dlg->StatusMessage().startsWith("Reading the camera's settings on " + QString::fromStdString(m_card.string())))
            << m_dlg->StatusMessage().toStdString();
        EXPECT_EQ(m_script.Asked().size(), 1u) << "only the drive dialog so far";
        ExpectTheWindowAnswers();
        Click(IDC_SETTINGS);  // a second command while the first one reads
        // A count that stays at 1 shows that the second command opened no drive dialog. It also
        // leaves the queued answer for the settings dialog of the first command, which would
        // otherwise be used up too early.
        EXPECT_EQ(m_script.Asked().size(), 1u);
        EXPECT_TRUE(m_dlg->StatusMessage().startsWith("Still reading the camera's settings"));
        m_release = true;
        ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsReadingCameraSettings(); }, 5000));
        ASSERT_EQ(m_script.Asked().size(), 2u);
        EXPECT_EQ(m_script.Asked()[1].kind, CScriptedModalUi::Question::kDialog);
        EXPECT_EQ(shares, "50");
        EXPECT_EQ(Value(SettingsFile(), "capacity", "const"), "50");
    }
}

// config.cfg is read off the UI thread at start: the window shows the defaults and answers
// until the read comes back, then takes its values; a close meanwhile writes nothing over it.
TEST_F(SettingsWindowTest, ConfigCfgIsReadWhileTheWindowAnswers)
{
    const std::string text = "[config]\r\nbrightness=3\r\nvolume=70\r\n";
    Write("config.cfg", text);
    StallReadsOf("config.cfg");
    Reopen(m_card.string());
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_stalled.load() > 0; }, 5000));
    EXPECT_FALSE(m_stalledOnUiThread.load());
    EXPECT_TRUE(m_dlg->IsConfigPending());
    // 50 is the default and the file says 70, so the two states can be told apart: 50 while the
    // read is held and 70 after it.
    EXPECT_EQ(m_dlg->VolumeSlider()->GetValue(), 50);
    ExpectTheWindowAnswers();
    // IDNO answers the question whether to quit, so the window stays and the read can be seen to
    // finish. The close command normally saves the settings. Doing so now would replace the values
    // 3 and 70 with defaults, hence the comparison of the whole file at the end.
    m_script.PushMessageBoxAnswer(IDNO);
    Click(IDC_CLOSE);
    m_release = true;
    WaitForConfig();
    EXPECT_EQ(m_dlg->VolumeSlider()->GetValue(), 70);
    EXPECT_EQ(GetDlgSlider(IDC_SLIDER_BRIGHTNESS), 3);
    EXPECT_EQ(Volume(), WaveVolumeValue(70));
    EXPECT_EQ(Read("config.cfg"), text);
}

// A FIFO at the settings file's name is named, not waited on nor written over.
TEST_F(SettingsWindowTest, ASettingsFileThatIsAFifoIsNamed)
{
    Reopen(m_card.string());
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody
    // does here. A plain open would hold the reading thread and make the wait in ClickSettings()
    // run out.
    ASSERT_EQ(::mkfifo(SettingsFile().c_str(), 0644), 0);
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        ClickButton(d.GetDlgItem(IDOK));
        return IDCANCEL;
    });
    ClickSettings();
    ASSERT_EQ(m_script.Asked().size(), 2u);
    EXPECT_EQ(m_script.Asked()[1].kind, CScriptedModalUi::Question::kMessageBox);
    EXPECT_TRUE(m_script.Asked()[1].text.contains(QString::fromStdString(SettingsFile().string()) + " is not a regular file (it is a FIFO)"))
        << m_script.Asked()[1].text.toStdString();
    EXPECT_TRUE(fs::is_fifo(SettingsFile()));
}

TEST_F(SettingsWindowTest, ADriveWithoutSettingsGivesTheMessageAndNoDialog)
{
    Reopen(m_card.string());
    // Removed after the window has opened, so the card is still the current one while its settings
    // can no longer be read or made. The message has to come without the folder being created
    // again.
    fs::remove_all(m_card / "SETTING");
    const struct {
        std::string typed;
        bool clearsDrive;
    } cases[] = {
        {m_card.string() + " SD CARD", false},  // no SETTING folder: nothing can be made there
        {"/no/such/drive SD CARD", false},
    };
    for (const auto& c : cases) {
        m_script.ClearAsked();
        m_script.PushDialogAnswer([&](CDialogBase& d) {
            auto* box = d.GetDlgItemAs<QComboBox>(CSelectDriveDlg::IDC_DRIVE);
            box->setEditText(QString::fromStdString(c.typed));
            ClickButton(d.GetDlgItem(IDOK));
            return IDCANCEL;
        });
        ClickSettings();
        ASSERT_EQ(m_script.Asked().size(), 2u) << c.typed;
        EXPECT_EQ(m_script.Asked()[1].kind, CScriptedModalUi::Question::kMessageBox);
        EXPECT_TRUE(m_script.Asked()[1].text.startsWith("Blackbox info not found.\nPlease check location of drive"));
        EXPECT_TRUE(m_script.Asked()[1].text.contains("blackbox.cfg") || m_script.Asked()[1].text.contains("settings"))
            << m_script.Asked()[1].text.toStdString();
        EXPECT_FALSE(fs::exists(m_card / "SETTING"));
    }
    // A camera store that does not fit: the old file stays as it was.
    fs::create_directories(m_card / "SETTING");
    Write(SettingsFile(), "[blackbox]\r\nmorv_update=0\r\nmodel=OLD\r\n");
    // One byte more than the limit, and only semicolons, so the size is what makes it unfit. The
    // viewer's file was written with other values beforehand, and it must not be emptied or
    // replaced when the store is refused.
    Write(m_card / "SETTING" / "CAMERA.DAT", std::string(kCardSettingsMax + 1, ';'));
    m_script.ClearAsked();
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        ClickButton(d.GetDlgItem(IDOK));
        return IDCANCEL;
    });
    ClickSettings();
    ASSERT_EQ(m_script.Asked().size(), 2u);
    EXPECT_EQ(m_script.Asked()[1].kind, CScriptedModalUi::Question::kMessageBox);
    EXPECT_EQ(Read(SettingsFile()), "[blackbox]\r\nmorv_update=0\r\nmodel=OLD\r\n");
}

TEST_F(SettingsWindowTest, ViewerSettingsAreRestoredAndSavedByTheCloseCommand)
{
    // None at start: the defaults, saved by the close command even when the user stays.
    ::unlink("config.cfg");
    Reopen(m_card.string());
    WaitForConfig();
    EXPECT_EQ(m_dlg->VolumeSlider()->GetValue(), 50);
    EXPECT_EQ(Volume(), WaveVolumeValue(50)) << "the sound starts at the slider's level";
    m_script.PushMessageBoxAnswer(IDNO);
    Click(IDC_CLOSE);
    // The file is awaited instead of read at once, so the test does not depend on the write being
    // finished when the click returns. The whole content is compared, which also fixes the order
    // of the keys and the line ends.
    EXPECT_TRUE(WaitProcessingEvents([] { return Read("config.cfg") == "[config]\r\nbrightness=0\r\nvolume=50\r\n"; }, 5000))
        << Read("config.cfg");

    const struct {
        const char* text;
        int brightness, volume;
        bool muted;
    } cases[] = {
        {"[config]\nbrightness=-3\nvolume=80\n", -3, 80, false},
        {"[config]\nbrightness=9\nvolume=150\n", 5, 99, false},
        {"[config]\nbrightness=x\nvolume=0\n", 0, 0, true},
        {"[config]\nvolume=-7\n", 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Write("config.cfg", c.text);
        // Both channels are set to full, so a level that matches afterwards must have been set by
        // the window and can't be left over from the round before.
        waveOutSetVolume(nullptr, 0xFFFFFFFF);
        Reopen(m_card.string());
        WaitForConfig();
        EXPECT_EQ(m_dlg->VolumeSlider()->GetValue(), c.volume);
        EXPECT_EQ(GetDlgSlider(IDC_SLIDER_BRIGHTNESS), c.brightness);
        EXPECT_EQ(m_dlg->MuteBox()->GetCheck(), c.muted ? 1 : 0);
        EXPECT_EQ(Volume(), c.muted ? 0u : WaveVolumeValue(c.volume));
        // A second decoder turns the slider's value into the decoder's own figure, so the test
        // needs no knowledge of the conversion. Both views of the window's decoder must match it.
        CDecoder reference;
        reference.SetBrightness(0, c.brightness);
        EXPECT_EQ(m_dlg->Decoder().GetBrightness(0), reference.GetBrightness(0));
        EXPECT_EQ(m_dlg->Decoder().GetBrightness(1), reference.GetBrightness(0));
    }
    // At 0 there is nothing to unmute: the box and the sound agree. (The arrows move the volume
    // only with the pointer away from the list; an earlier test may have left it there.)
    QCursor::setPos(m_dlg->mapToGlobal(QPoint(300, 600)));
    Click(IDC_MUTE);
    EXPECT_EQ(m_dlg->MuteBox()->GetCheck(), 1);
    EXPECT_EQ(Volume(), 0u);
    // The last case left the volume at 0 and muted. One step up is 5 and takes the mute off. One
    // step down returns to 0 and has to tick the box again.
    QTest::keyClick(m_dlg.get(), Qt::Key_Up);
    EXPECT_EQ(m_dlg->VolumeSlider()->GetValue(), 5);
    EXPECT_EQ(m_dlg->MuteBox()->GetCheck(), 0);
    EXPECT_EQ(Volume(), WaveVolumeValue(5));
    QTest::keyClick(m_dlg.get(), Qt::Key_Down);
    EXPECT_EQ(m_dlg->MuteBox()->GetCheck(), 1);
    EXPECT_EQ(Volume(), 0u);
}

TEST_F(SettingsWindowTest, AConfigFileThatCannotBeWrittenGivesTheDefaultsAndNoError)
{
    ::unlink("config.cfg");
    // A folder in the place of config.cfg can be neither read as a file nor written over, which
    // makes both the load and the save fail without touching file permissions.
    fs::create_directory("config.cfg");
    Reopen(m_card.string());
    WaitForConfig();
    EXPECT_EQ(m_dlg->VolumeSlider()->GetValue(), 50);
    EXPECT_EQ(GetDlgSlider(IDC_SLIDER_BRIGHTNESS), 0);
    m_script.PushMessageBoxAnswer(IDNO);
    Click(IDC_CLOSE);
    ASSERT_EQ(m_script.Asked().size(), 1u) << "only the quit question";
    EXPECT_TRUE(fs::is_directory("config.cfg"));
    // Removed here because the unlink() in TearDown does not delete folders, and a leftover would
    // change what later tests read from config.cfg.
    fs::remove("config.cfg");
}

TEST_F(SettingsWindowTest, ACardMountedWhileRunningIsTheCardWithinTwoPolls)
{
    // Started without a card folder: the stand-in shows until a drive holds a card.
    CardLib_SetStandInFolder(s_card.string());
    Reopen("");
    Click(IDC_DRIVING);
    ASSERT_EQ(List()->GetItemCount(), 2);
    const char before = m_dlg->CardByte();
    ASSERT_NE(before, 0);

    m_machine->AddDisk("sdb", true);
    const std::string mount = m_machine->Mount("sdb", "sdb1", "CAM CARD");
    fs::create_directories(fs::path(mount) / "REC");
    fs::copy_file(m_card / "REC" / kSingle, fs::path(mount) / "REC" / kSingle);
    QElapsedTimer t;
    t.start();
    // The limit leaves some slack over the two polls that the change may take. The elapsed time is
    // checked as well, since the wait alone only proves that the byte changed in the end.
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CardByte() != before; }, 2300));
    EXPECT_LE(t.elapsed(), 2300);
    EXPECT_NE(m_dlg->CardByte(), 0);
    EXPECT_EQ(List()->GetItemCount(), 0) << "no row of the old card can be opened";
    Click(IDC_DRIVING);
    ASSERT_EQ(List()->GetItemCount(), 1);
    EXPECT_EQ(List()->GetItemText(0, 1), kSingle);

    // The drive dialog lists it.
    std::vector<std::string> listed;
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        listed = static_cast<CSelectDriveDlg&>(d).Entries();
        return IDCANCEL;
    });
    // The drive dialog is cancelled here, so no read of settings follows and a plain click is
    // enough.
    Click(IDC_SETTINGS);
    EXPECT_NE(std::find(listed.begin(), listed.end(), mount + " SD CARD"), listed.end());

    // Taken out: no card, and the list stays.
    m_machine->UnmountAll();
    // A card byte of 0 means that there is no card. The rows stay in this case, unlike a change to
    // another card, which empties the list.
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CardByte() == 0; }, 2300));
    EXPECT_EQ(List()->GetItemCount(), 1);
}

TEST_F(SettingsWindowTest, CtrlOAndADroppedFolderOpenTheCard)
{
    // Starting on the card with two recordings makes the switch to m_card visible, as it has only
    // one.
    Reopen(s_card.string());
    m_script.PushFolder(QString::fromStdString(m_card.string()));
    QTest::keyClick(m_dlg.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(m_script.Asked().size(), 1u);
    EXPECT_EQ(m_script.Asked()[0].kind, CScriptedModalUi::Question::kFolder);
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsCheckingCardFolder(); }, 5000));
    ASSERT_EQ(List()->GetItemCount(), 1);  // the chosen card's driving recordings
    EXPECT_EQ(List()->GetItemText(0, 1), kSingle);

    // Cancelling the chooser changes nothing.
    m_script.ClearAsked();
    QTest::keyClick(m_dlg.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(m_script.Asked().size(), 1u);
    EXPECT_EQ(List()->GetItemCount(), 1);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(s_card.string()))});
    // The events are handed to the window directly, so no real drag is needed. They keep only a
    // pointer to the mime data, which must therefore outlive them. The enter event goes before the
    // drop, in the order a real drag would have.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_dlg.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_dlg.get(), &drop);
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsCheckingCardFolder(); }, 5000));
    EXPECT_EQ(List()->GetItemCount(), 2);  // the dropped card's

    // A file is no card folder: refused at the drop, and the card stays.
    m_script.ClearAsked();
    QMimeData file;
    const std::string recording = (s_card / "REC" / kSingle).string();
    file.setUrls({QUrl::fromLocalFile(QString::fromStdString(recording))});
    QDragEnterEvent fileEnter(QPoint(100, 100), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_dlg.get(), &fileEnter);
    QDropEvent fileDrop(QPointF(100, 100), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_dlg.get(), &fileDrop);
    // The refusal may come only after the check of the path has ended, so the message is counted
    // after this wait. It must name the dropped file, and the two rows must still be those of
    // s_card.
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->IsCheckingCardFolder(); }, 5000));
    ASSERT_EQ(m_script.Asked().size(), 1u);
    EXPECT_TRUE(m_script.Asked()[0].text.contains(QString::fromStdString(recording)));
    EXPECT_EQ(List()->GetItemCount(), 2);
}

}  // namespace
