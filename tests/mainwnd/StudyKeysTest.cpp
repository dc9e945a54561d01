// The keys to study a moment in the real window: . and , step a picture (the first pauses) and
// the time label reads to the frame; [ and ] halve and double the speed within 1/8x..8x, shown
// beside the time, Backspace back to 1x; Space plays on from the picture stepped to.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "skin/CBitmapSlider.h"
#include "tests/mainwnd/WindowFixture.h"

namespace {

class StudyKeysTest : public window_fixture::WindowFixture {
protected:
    QString Elapsed() { return Item<QLabel>(IDC_ELAPSED)->text(); }
    QString Rate()
    {
        auto* l = m_dlg->findChild<QLabel*>("playbackSpeed");
        return l && l->isVisible() ? l->text() : QString();
    }
    bool Idle() { return m_dlg->Player().GetRunState() == CKWOMediaPlayer::kIdle; }
};

// The frame label HH:MM:SS.ff of a front frame at 30 frames a second.
QString FrameLabel(int frame)
{
    return QString::asprintf("00:00:%02d.%02d", frame / 30, frame % 30);
}

TEST_F(StudyKeysTest, PeriodAndCommaStepAPictureAndTheTimeReadsToTheFrame)
{
    OpenRecording(kDual);
    WaitForHold();
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->Player().GetPlayTimeMs() > 1200; }, 5000));

    QTest::keyClick(m_dlg.get(), Qt::Key_Period);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Idle(); }, 3000));
    int frame = m_dlg->Player().GetPictureFrame();
    EXPECT_TRUE(Item(IDC_PLAY)->isVisible()) << "the step paused play";
    EXPECT_EQ(Elapsed(), FrameLabel(frame));

    const struct {
        Qt::Key key;
        int move;
    } steps[] = {{Qt::Key_Period, 1}, {Qt::Key_Period, 1}, {Qt::Key_Comma, -1}, {Qt::Key_Comma, -1}, {Qt::Key_Comma, -1}};
    for (const auto& s : steps) {
        const uint64_t painted = m_dlg->FrontPane()->Pane()->PresentCount();
        QTest::keyClick(m_dlg.get(), s.key);
        frame += s.move;
        ASSERT_TRUE(WaitProcessingEvents([&] { return Idle() && m_dlg->FrontPane()->Pane()->PresentCount() > painted; }, 3000));
        EXPECT_EQ(m_dlg->Player().GetPictureFrame(), frame);
        EXPECT_EQ(Elapsed(), FrameLabel(frame));
        EXPECT_EQ(m_dlg->SeekSlider()->GetValue(), frame / 30);
    }

    // Space plays on from the picture stepped to; the label is back to whole seconds.
    QTest::keyClick(m_dlg.get(), Qt::Key_Space);
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->Player().GetPictureFrame() > frame + 10; }, 5000));
    EXPECT_LT(m_dlg->Player().GetPictureFrame(), frame + 60);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Elapsed().size() == 8; }, 2000)) << Elapsed().toStdString();
}

// A step stands on its picture with either channel count: Capture saves what stands and the
// ten-second skip moves on from it. The fixture's recordings are shorter than a skip: these
// are long enough for one.
TEST_F(StudyKeysTest, AfterAStepCaptureSavesThePictureAndTheSkipMoves)
{
    DemoRecordingSpec dual;
    dual.stamp = "20261228_120000";
    dual.seconds = 14;
    dual.frontWidth = 320, dual.frontHeight = 180, dual.rearWidth = 160, dual.rearHeight = 90;
    DemoRecordingSpec single = dual;
    single.stamp = "20261228_130000";
    single.dual = false;
    single.frontWidth = 240, single.frontHeight = 136;
    ShowWindowOn(window_fixture::CardOf("study-long", {dual, single}));
    const QString dir = QDir::tempPath() + QString("/bbv-step-capture-%1").arg(getpid());
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));

    const struct {
        DemoRecordingSpec spec;
        std::vector<const char*> files;
    } cases[] = {
        {dual, {"step_front.jpg", "step_rear.jpg"}},
        {single, {"step_front.jpg"}},
    };
    for (const auto& c : cases) {
        const std::string name = DemoRecordingFileName(c.spec);
        SCOPED_TRACE(name);
        OpenRecording(name);
        WaitForHold();
        ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->Player().GetPlayTimeMs() > 1200; }, 5000));
        QTest::keyClick(m_dlg.get(), Qt::Key_Period);
        ASSERT_TRUE(WaitProcessingEvents([&] { return Idle() && m_dlg->Player().GetStatus() != PlayerStatus::Playing; }, 3000));
        EXPECT_EQ(m_dlg->Player().GetStatus(), PlayerStatus::Standing);

        m_script.ClearAsked();
        m_script.PushSaveFileName(dir + "/step.jpg");
        Click(IDC_CAPTURE);
        EXPECT_EQ(m_script.Asked().size(), 1u) << "the save dialog";
        for (const char* file : c.files) {
            EXPECT_FALSE(QImage(dir + "/" + file).isNull()) << file;
            QFile::remove(dir + "/" + file);
        }

        const int before = m_dlg->Player().GetPlayTimeMs();
        Click(IDC_FORWARD);
        EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->Player().GetPlayTimeMs() >= before + 9000; }, 3000))
            << "from " << before << " ms to " << m_dlg->Player().GetPlayTimeMs() << " ms";
        Click(IDC_STOP);
    }
    QDir(dir).removeRecursively();
}

TEST_F(StudyKeysTest, BracketsHalveAndDoubleTheSpeedWithinItsBoundsAndBackspaceResets)
{
    OpenRecording(kDual);
    WaitForHold();
    const struct {
        Qt::Key key;
        double speed;
        const char* label;
    } presses[] = {
        {Qt::Key_BracketRight, 2, "2x"},    {Qt::Key_BracketRight, 4, "4x"}, {Qt::Key_BracketRight, 8, "8x"},
        {Qt::Key_BracketRight, 8, "8x"},    {Qt::Key_Backspace, 1, ""},      {Qt::Key_BracketLeft, 0.5, "1/2x"},
        {Qt::Key_BracketLeft, 0.25, "1/4x"}, {Qt::Key_BracketLeft, 0.125, "1/8x"}, {Qt::Key_BracketLeft, 0.125, "1/8x"},
        {Qt::Key_Backspace, 1, ""},
    };
    for (const auto& p : presses) {
        QTest::keyClick(m_dlg.get(), p.key);
        EXPECT_DOUBLE_EQ(m_dlg->Player().GetSpeed(), p.speed);
        EXPECT_EQ(Rate(), QString(p.label));
    }
}

}  // namespace
