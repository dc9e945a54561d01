// Zooming into the picture in the real window: the wheel over a pane zooms it while playing,
// paused and standing on a step (a standing picture is made again for the view), `0` shows the
// whole picture in the pane under the pointer, a double-click while zoomed does so instead of
// going full screen, and Stop and a newly opened recording show the whole picture.
#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>
#include <QWheelEvent>

#include "tests/mainwnd/WindowFixture.h"

namespace {

class PictureZoomTest : public window_fixture::WindowFixture {
protected:
    void Wheel(CVideoPaneWidget* pane, int steps)
    {
        const QPoint at = pane->rect().center();
        QWheelEvent ev(QPointF(at), QPointF(pane->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane, &ev);
    }
    std::vector<uint8_t> Shown(CVideoPaneWidget* pane)
    {
        std::vector<uint8_t> bgr;
        int w = 0, h = 0;
        pane->Pane()->CopyPicture(bgr, &w, &h);
        return bgr;
    }
    // A picture presented after `before` that differs from `old`.
    bool NewPicture(CVideoPaneWidget* pane, uint64_t before, const std::vector<uint8_t>& old)
    {
        return WaitProcessingEvents([&] { return pane->Pane()->PresentCount() > before && Shown(pane) != old; }, 3000);
    }
    bool Idle() { return m_dlg->Player().GetRunState() == CKWOMediaPlayer::kIdle; }
};

TEST_F(PictureZoomTest, ZoomsWhilePlayingPausedAndSteppingAndResets)
{
    CVideoPaneWidget* front = m_dlg->FrontPane();
    CVideoPaneWidget* rear = m_dlg->RearPane();
    for (CVideoPaneWidget* pane : {front, rear})
        for (const char* word : {"Wheel: zoom", "0: the whole picture", "double-click while not zoomed: full screen"})
            EXPECT_TRUE(pane->toolTip().contains(QLatin1String(word))) << pane->toolTip().toStdString();
    OpenRecording(kDual);
    WaitForHold();
    ASSERT_TRUE(PicturesArrive(front));

    // Playing: the next pictures are made for the view.
    Wheel(front, 8);
    EXPECT_NEAR(front->Pane()->Zoom(), 4.0, 1e-9);
    ASSERT_TRUE(PicturesArrive(front));

    // Paused: the picture standing is made again for each new view, without playing on.
    QTest::keyClick(m_dlg.get(), Qt::Key_Space);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Idle(); }, 3000));
    std::vector<uint8_t> before = Shown(front);
    uint64_t presents = front->Pane()->PresentCount();
    Wheel(front, -4);
    EXPECT_NEAR(front->Pane()->Zoom(), 2.0, 1e-9);
    ASSERT_TRUE(NewPicture(front, presents, before)) << "the paused picture zooms out";
    EXPECT_TRUE(Idle()) << "zooming does not play on";

    // A step keeps the view.
    presents = front->Pane()->PresentCount();
    QTest::keyClick(m_dlg.get(), Qt::Key_Period);
    ASSERT_TRUE(WaitProcessingEvents([&] { return Idle() && front->Pane()->PresentCount() > presents; }, 3000));
    EXPECT_NEAR(front->Pane()->Zoom(), 2.0, 1e-9);

    // `0` is for the pane under the pointer only.
    Wheel(rear, 4);
    QCursor::setPos(rear->mapToGlobal(rear->rect().center()));
    // (A key during the step's transport hold is taken when the hold ends.)
    QTest::keyClick(m_dlg.get(), Qt::Key_0);
    EXPECT_TRUE(WaitProcessingEvents([&] { return rear->Pane()->Zoom() == 1.0; }, 3000));
    EXPECT_NEAR(front->Pane()->Zoom(), 2.0, 1e-9);
    before = Shown(front);
    presents = front->Pane()->PresentCount();
    QCursor::setPos(front->mapToGlobal(front->rect().center()));
    QTest::keyClick(m_dlg.get(), Qt::Key_0);
    EXPECT_TRUE(WaitProcessingEvents([&] { return front->Pane()->Zoom() == 1.0; }, 3000));
    ASSERT_TRUE(NewPicture(front, presents, before)) << "the whole picture again";

    // Zoomed, a double-click shows the whole picture and stays in the window's layout; on the
    // whole picture it goes full screen as before.
    Wheel(front, 4);
    QTest::mouseDClick(front, Qt::LeftButton, Qt::NoModifier, front->rect().center());
    EXPECT_DOUBLE_EQ(front->Pane()->Zoom(), 1.0);
    EXPECT_EQ(m_dlg->LayoutMode(), WindowLayout::Normal);
    QTest::mouseDClick(front, Qt::LeftButton, Qt::NoModifier, front->rect().center());
    EXPECT_TRUE(WaitProcessingEvents([&] { return m_dlg->LayoutMode() == WindowLayout::FullScreen; }, 3000));
    QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    ASSERT_TRUE(WaitProcessingEvents([&] { return m_dlg->LayoutMode() == WindowLayout::Normal; }, 3000));

    // Stop, and a recording opened, show the whole picture.
    Wheel(front, 4);
    Wheel(rear, 4);
    Click(IDC_STOP);
    EXPECT_TRUE(WaitProcessingEvents([&] { return front->Pane()->Zoom() == 1.0 && rear->Pane()->Zoom() == 1.0; }, 3000));
    Wheel(front, 4);
    OpenRecording(kSingle);
    EXPECT_DOUBLE_EQ(front->Pane()->Zoom(), 1.0);
}

}  // namespace
