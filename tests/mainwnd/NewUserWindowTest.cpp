// The window as a new user meets it: dragging it by its background, leaving full screen,
// the panes and what they name, and what is left of a recording once it is stopped.
#include <QApplication>
#include <QMouseEvent>

#include "tests/mainwnd/WindowFixture.h"

using namespace window_fixture;

namespace {

class NewUserWindowTest : public WindowFixture {
protected:
    // One mouse event as the window system delivers it, at `local` of `target`.
    static void SendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons held)
    {
        const QPointF global = target->mapToGlobal(QPointF(local));
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(local), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
};

}  // namespace

TEST_F(NewUserWindowTest, TheWindowIsDraggedOnlyByAPressFollowedByMotion)
{
    OpenRecording(kDual);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    WaitForHold();
    const int far = QApplication::startDragDistance() * 4;
    const int near = std::max(1, QApplication::startDragDistance() / 2);
    const struct {
        const char* where;
        QWidget* target;
        QPoint at;
    } places[] = {
        {"title strip", m_dlg.get(), {300, 15}},
        {"PLAYBACK label", m_dlg.get(), {40, 50}},
        {"video", m_dlg->FrontPane(), {100, 100}},
    };
    const struct {
        int motion;     // pixels moved with the button held before the release
        bool dragged;   // the window follows
    } moves[] = {{0, false}, {near, false}, {far, true}};
    for (const auto& p : places) {
        for (const auto& m : moves) {
            SCOPED_TRACE(std::string(p.where) + ", moved " + std::to_string(m.motion));
            const QPoint start = m_dlg->pos();
            SendMouse(p.target, QEvent::MouseButtonPress, p.at, Qt::LeftButton);
            // A press alone is no drag: the pointer may move afterwards without the window.
            if (m.motion > 0)
                SendMouse(p.target, QEvent::MouseMove, p.at + QPoint(m.motion, 0), Qt::LeftButton);
            EXPECT_EQ(m_dlg->pos(), start + (m.dragged ? QPoint(m.motion, 0) : QPoint()));
            const QPoint dragged = m_dlg->pos();
            SendMouse(p.target, QEvent::MouseButtonRelease, p.at + QPoint(m.motion, 0), Qt::NoButton);
            // After the release, however quick, the pointer moves on alone.
            SendMouse(p.target, QEvent::MouseMove, p.at + QPoint(m.motion + far, far), Qt::NoButton);
            SendMouse(p.target, QEvent::MouseMove, p.at + QPoint(m.motion + far, far), Qt::LeftButton);
            EXPECT_EQ(m_dlg->pos(), dragged);
            m_dlg->move(start);
        }
    }
    EXPECT_EQ(m_dlg->LayoutMode(), 1) << "none of the presses was a double-click";
}

TEST_F(NewUserWindowTest, EscapeLeavesFullScreenAndADoubleClickOnThePictureTogglesIt)
{
    OpenRecording(kDual);
    ASSERT_TRUE(PicturesArrive(m_dlg->FrontPane()));
    WaitForHold();
    const struct {
        const char* how;
        std::function<void()> enter, leave;
    } ways[] = {
        {"Enter, then Escape", [&] { QTest::keyClick(List(), Qt::Key_Return); },
         [&] { QTest::keyClick(List(), Qt::Key_Escape); }},
        {"Enter, then Enter", [&] { QTest::keyClick(List(), Qt::Key_Return); },
         [&] { QTest::keyClick(List(), Qt::Key_Return); }},
        {"double-clicks on the picture", [&] { QTest::mouseDClick(m_dlg->FrontPane(), Qt::LeftButton); },
         [&] { QTest::mouseDClick(m_dlg->FrontPane(), Qt::LeftButton); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        w.enter();
        ASSERT_EQ(m_dlg->LayoutMode(), 2);
        w.leave();
        EXPECT_EQ(m_dlg->LayoutMode(), 1);
        EXPECT_FALSE(m_dlg->IsEnded()) << "Escape never closes the window";
    }
    QTest::keyClick(List(), Qt::Key_Escape);
    EXPECT_EQ(m_dlg->LayoutMode(), 1) << "Escape in the normal window changes nothing";
    EXPECT_FALSE(m_dlg->IsEnded());
}
