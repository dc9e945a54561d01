// The camera's clock put right in the real window: the proposal from the first scanned
// recording's GPS time (the demo recordings' camera runs at UTC+9), the dialog that sets the
// offset, and the corrected time in the list's date column and the capture's proposed name,
// while the files keep their names. TZ and the viewer's profile folder are set per case.
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "device/CardIdentity.h"
#include "device/ClockOffset.h"
#include "device/ClockOffsetStore.h"
#include "mainwnd/CClockOffsetDlg.h"
#include "mainwnd/CaptureNames.h"
#include "platform/Profile.h"
#include "tests/mainwnd/WindowFixture.h"

namespace {

namespace fs = std::filesystem;

class CameraClockTest : public window_fixture::WindowFixture {
protected:
    void SetUp() override
    {
        m_config = fs::temp_directory_path() / ("bbv-clock-config-" + std::to_string(getpid()));
        fs::remove_all(m_config);
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        WindowFixture::SetUp();
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("TZ");
        tzset();
        fs::remove_all(m_config);
    }
    // A new window, as at a start, in the zone given.
    void Restart(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
        ShowWindow();
    }
    std::string ListDate(const char* name) { return List()->GetItemText(Row(name), 2); }
    std::string Identity() { return CardIdentityOf(s_card.string()); }
    QPushButton* Button() { return m_dlg->findChild<QPushButton*>("ClockButton"); }
    fs::path m_config;
};

// A camera at UTC+9 seen at UTC, the same one seen in Seoul, and a camera an hour off (its
// offset kept): what the window proposes, what its clock button and its list show. The
// proposal comes from the opened recording's telemetry scan and never takes the status line.
TEST_F(CameraClockTest, ProposalAndListDates)
{
    const struct {
        const char* what;
        const char* tz;
        const char* stored;  // null: none kept
        const char* button;  // null: hidden
        const char* dual;    // the date column of the two-channel recording
    } cases[] = {
        {"a camera at UTC+9 seen at UTC", "UTC", nullptr, "Clock -09:00?", "2026.12.28 10:00:00"},
        {"a camera at UTC+9 seen in New York", "America/New_York", nullptr, "Clock -14:00?", "2026.12.28 10:00:00"},
        {"a camera at UTC+9 seen in Seoul", "Asia/Seoul", nullptr, nullptr, "2026.12.28 10:00:00"},
        {"a camera an hour off, its offset kept", "Asia/Seoul", "-01:00", "Clock -01:00", "2026.12.28 09:00:00"},
        {"a camera at UTC+9 put right at UTC", "UTC", "-09:00", "Clock -09:00", "2026.12.28 01:00:00"},
        {"a clock said to be right", "UTC", "+00:00", nullptr, "2026.12.28 10:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_config);
        if (c.stored) {
            int minutes = 0;
            ASSERT_TRUE(ParseClockOffset(c.stored, &minutes));
            ASSERT_TRUE(WriteCardClockOffset(Identity(), minutes));
        }
        Restart(c.tz);
        Click(IDC_DRIVING);
        EXPECT_EQ(ListDate(kDual), c.dual);
        EXPECT_EQ(List()->GetItemText(Row(kDual), 1), kDual) << "the name stays";
        EXPECT_EQ(Button()->isVisible(), c.stored && c.button) << "a kept offset is shown at once";
        OpenRecording(kDual);
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 5000));
        QTest::qWait(0);
        EXPECT_EQ(Button()->isVisible(), c.button != nullptr) << Button()->text().toStdString();
        if (c.button) {
            EXPECT_EQ(Button()->text(), c.button);
        }
        EXPECT_EQ(m_dlg->CardClock().LastProposal().proposed, c.button && !c.stored);
        if (c.button && !c.stored) {
            EXPECT_TRUE(Button()->toolTip().contains("the camera's clock runs ")) << Button()->toolTip().toStdString();
        }
        EXPECT_FALSE(m_dlg->StatusMessage().contains("clock")) << m_dlg->StatusMessage().toStdString();
        Click(IDC_STOP);
    }
}

// The dialog takes the proposal; the list and the capture's name show the corrected time at
// once, the profile keeps it, and no recording is renamed.
TEST_F(CameraClockTest, OffsetSetInTheDialogIsShownEverywhere)
{
    Restart("UTC");
    OpenRecording(kDual);
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->CardClock().LastProposal().proposed; }, 5000));
    ASSERT_TRUE(WaitProcessingEvents([&] { return Button()->isVisible(); }, 1000));
    EXPECT_EQ(m_dlg->CardClock().LastProposal().offsetMinutes, -540);
    EXPECT_TRUE(Button()->toolTip().contains("runs 09:00 ahead of this computer's time zone (UTC+00:00)"))
        << Button()->toolTip().toStdString();
    bool sawProposal = false;
    m_script.PushDialogAnswer([&](CDialogBase& d) {
        auto& dlg = dynamic_cast<CClockOffsetDlg&>(d);
        sawProposal = dlg.m_btnUseProposal->isVisible() && dlg.ControlsMinutes() == -540;
        dlg.SetControlsMinutes(0);
        QTest::mouseClick(dlg.m_btnUseProposal, Qt::LeftButton);
        QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton);
        return IDCANCEL;  // not taken: the OK button ended it
    });
    QTest::mouseClick(Button(), Qt::LeftButton);
    EXPECT_TRUE(sawProposal) << "the dialog starts at the proposal";
    EXPECT_EQ(Button()->text(), "Clock -09:00") << "the proposal was answered";
    int kept = 0;
    ASSERT_EQ(ReadCardClockOffset(Identity(), &kept), StoredClockOffset::Set);
    EXPECT_EQ(kept, -540);
    EXPECT_EQ(ListDate(kDual), "2026.12.28 01:00:00");
    EXPECT_EQ(ListDate(kSingle), "2026.12.28 02:00:00");
    EXPECT_TRUE(fs::exists(s_card / "REC" / kDual)) << "the file keeps its name";

    // The capture is named after the picture's corrected time.
    WaitForHold();
    Click(IDC_PAUSE);
    WaitForHold();
    int64_t start = 0;
    ASSERT_TRUE(NameCivilTime(kDual, &start));
    const int64_t at = start - 540 * 60 + m_dlg->Player().GetPlayTimeMs() / 1000;
    m_script.ClearAsked();
    m_script.PushSaveFileName(QString());  // cancelled
    Click(IDC_CAPTURE);
    ASSERT_EQ(m_script.Asked().size(), 1u);
    EXPECT_EQ(m_script.Asked()[0].text, ProposedCaptureName(CivilFields(at)));
    EXPECT_TRUE(m_script.Asked()[0].text.startsWith("Capture_20261228_10")) << m_script.Asked()[0].text.toStdString();

    // Cancelled: nothing changes.
    m_script.PushDialogAnswer([](CDialogBase& d) {
        dynamic_cast<CClockOffsetDlg&>(d).SetControlsMinutes(60);
        return IDCANCEL;
    });
    m_dlg->OnClockOffsetCommand();
    ASSERT_EQ(ReadCardClockOffset(Identity(), &kept), StoredClockOffset::Set);
    EXPECT_EQ(kept, -540);
    EXPECT_EQ(ListDate(kDual), "2026.12.28 01:00:00");
}

// A profile that cannot be written: the user is told which file and why, and the list keeps
// the times it showed.
TEST_F(CameraClockTest, OffsetThatCannotBeKeptIsSaid)
{
    Restart("UTC");
    Click(IDC_DRIVING);
    fs::create_directories(m_config);
    SetProfileWriteFailureHook([](const std::string&) { return EACCES; });
    m_script.PushDialogAnswer([](CDialogBase& d) {
        dynamic_cast<CClockOffsetDlg&>(d).SetControlsMinutes(60);
        return IDOK;
    });
    m_script.ClearAsked();
    m_dlg->OnClockOffsetCommand();
    SetProfileWriteFailureHook(nullptr);
    ASSERT_EQ(m_script.Asked().size(), 2u);
    EXPECT_EQ(m_script.Asked()[1].kind, CScriptedModalUi::Question::kMessageBox);
    EXPECT_TRUE(m_script.Asked()[1].text.contains(QString::fromStdString(ApplicationProfilePath())))
        << m_script.Asked()[1].text.toStdString();
    int kept = 0;
    EXPECT_EQ(ReadCardClockOffset(Identity(), &kept), StoredClockOffset::None);
    EXPECT_EQ(ListDate(kDual), "2026.12.28 10:00:00");
}

}  // namespace
