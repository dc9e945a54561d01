// The seek bar's event marks: made from the telemetry scan at open, and Ctrl+Left / Ctrl+Right
// jump between them without the ten-second skip of the plain keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "mainwnd/CRecordingListView.h"
#include "mainwnd/CSamplePlayerDlg.h"
#include "platform/CardLib.h"
#include "platform/ui/CScriptedModalUi.h"
#include "platform/ui/ModalUi.h"
#include "skin/CBitmapSlider.h"
#include "tests/mainwnd/WindowFixture.h"
#include "demo/DemoCard.h"
#include "demo/DemoDrive.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 40;  // the jolt at 20 s, past what a ten-second skip reaches

class EventMarksTest : public window_fixture::WindowTest {
protected:
    static void SetUpTestSuite()
    {
        window_fixture::PrepareWindowSuite(window_fixture::Map::None);
        if (!s_card.empty())
            return;
        DemoRecordingSpec braking;
        braking.stamp = "20261229_090000";
        braking.seconds = kSeconds;
        braking.hardBraking = true;
        braking.frontWidth = 320, braking.frontHeight = 180, braking.rearWidth = 160, braking.rearHeight = 90;
        braking.minBytes = 0;
        DemoRecordingSpec calm = braking;
        calm.stamp = "20261229_080000";
        calm.hardBraking = false;
        s_braking = DemoRecordingFileName(braking);
        s_calm = DemoRecordingFileName(calm);
        s_card = window_fixture::CardOf("marks", {braking, calm});
    }

    void SetUp() override
    {
        WindowTest::SetUp();
        ShowWindowOn(s_card);
    }

    static double BrakeSeconds()
    {
        DemoDrive::Params p;
        p.seconds = kSeconds;
        p.hardBraking = true;
        return DemoDrive(p).BrakeTime();
    }
    int Now() { return m_dlg->Player().GetPlayTimeMs(); }

    static inline fs::path s_card;
    static inline std::string s_braking, s_calm;
};

TEST_F(EventMarksTest, TheBrakingJoltIsAMarkOnTheSeekBar)
{
    OpenRecording(s_braking);
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 5000));
    ASSERT_EQ(m_dlg->EventMarks().size(), 1u);
    EXPECT_NEAR(m_dlg->EventMarks()[0] / 1000.0, BrakeSeconds(), 0.5);
    ASSERT_EQ(m_dlg->SeekSlider()->Marks().size(), 1u);
    EXPECT_EQ(m_dlg->SeekSlider()->Marks()[0], int(m_dlg->EventMarks()[0] / 1000));

    // The next open drops the marks of the last and brings its own: none for a calm drive.
    OpenRecording(s_calm);
    EXPECT_TRUE(m_dlg->SeekSlider()->Marks().empty());
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->TelemetryScan() != nullptr; }, 5000));
    EXPECT_EQ(m_dlg->TelemetryScan()->name, s_calm);
    EXPECT_TRUE(m_dlg->EventMarks().empty());
    EXPECT_TRUE(m_dlg->SeekSlider()->Marks().empty());
}

TEST_F(EventMarksTest, CtrlRightLandsOnTheMarkAndCtrlLeftGoesBackBeforeIt)
{
    OpenRecording(s_braking);
    ASSERT_TRUE(WaitProcessingEvents([&] { return !m_dlg->EventMarks().empty(); }, 5000));
    const int mark = int(m_dlg->EventMarks()[0]);
    ASSERT_LT(Now(), mark - 2000) << "the test needs to start well before the mark";

    QTest::keyClick(m_dlg.get(), Qt::Key_Right, Qt::ControlModifier);
    // The jump lands on the mark's frame (less than a frame time before it), not on the key frame
    // of its group nor a whole second earlier; a ten-second skip would pass it.
    ASSERT_TRUE(WaitProcessingEvents([&] { return Now() >= mark - 1500; }, 3000)) << Now();
    EXPECT_GE(Now(), mark - 34);
    EXPECT_LE(Now(), mark + 700);
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->SeekSlider()->GetValue() == Now() / 1000; }, 1000));

    // No mark after it: Ctrl+Right does nothing more, and neither skips ten seconds.
    QTest::keyClick(m_dlg.get(), Qt::Key_Right, Qt::ControlModifier);
    QTest::qWait(300);
    EXPECT_LE(Now(), mark + 1200);

    // No mark before it: Ctrl+Left stays (the plain Left would skip back ten seconds).
    QTest::keyClick(m_dlg.get(), Qt::Key_Left, Qt::ControlModifier);
    QTest::qWait(300);
    EXPECT_GE(Now(), mark - 1200);
}

}  // namespace
