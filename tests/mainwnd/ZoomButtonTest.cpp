// The zoom button on the real window: a new magnifier each press at its screen place, one
// that Escape hid replaced by a running one, and the real screen grab showing the window's
// recording list at twice its size.
#include <QPointer>
#include <QScreen>

#include "output/ui/CZoomDlg.h"
#include "tests/mainwnd/WindowFixture.h"

namespace {

class ZoomButtonTest : public window_fixture::WindowFixture {};

TEST_F(ZoomButtonTest, EachPressMakesANewMagnifierAtItsPlace)
{
    EXPECT_EQ(m_dlg->ZoomDlg(), nullptr);
    enum Before { Nothing, Shown, EscapeHidden };
    QPointer<CZoomDlg> previous;
    for (Before before : {Nothing, Shown, EscapeHidden}) {
        SCOPED_TRACE(int(before));
        if (before == EscapeHidden) {
            QTest::keyClick(m_dlg->ZoomDlg(), Qt::Key_Escape);
            ASSERT_FALSE(m_dlg->ZoomDlg()->isVisible());
            ASSERT_FALSE(m_dlg->ZoomDlg()->IsTimerRunning(TIMER_ZOOM));
        }
        Click(IDC_ZOOM);
        CZoomDlg* zoom = m_dlg->ZoomDlg();
        ASSERT_NE(zoom, nullptr);
        EXPECT_TRUE(previous.isNull()) << "the magnifier before is destroyed";
        EXPECT_TRUE(zoom->isVisible());
        EXPECT_TRUE(zoom->IsTimerRunning(TIMER_ZOOM));
        EXPECT_EQ(zoom->parentWidget(), nullptr);
        // 425 x 330 screen pixels at (850, 465), the frame included where there is one.
        EXPECT_EQ(zoom->frameGeometry(), QRect(850, 465, 425, 330));
        previous = zoom;
    }
    m_dlg.reset();
    EXPECT_TRUE(previous.isNull()) << "the window deletes its magnifier when it goes";
}

TEST_F(ZoomButtonTest, ShowsTheListMagnifiedTwice)
{
    Click(IDC_DRIVING);
    ASSERT_GE(List()->GetItemCount(), 2);
    Click(IDC_ZOOM);
    CZoomDlg* zoom = m_dlg->ZoomDlg();
    ASSERT_NE(zoom, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(zoom));

    // The pointer over the list's first rows; the magnifier reads the real screen (or, where
    // the platform refuses, the viewer's own windows: the same pixels of the list).
    QWidget* view = List()->viewport();
    QScreen* primary = QGuiApplication::primaryScreen();
    const QPoint screenAt = primary->geometry().topLeft();
    const QPoint pointer = view->mapToGlobal(QPoint(view->width() / 2, 20)) - screenAt;
    QCursor::setPos(primary, pointer + screenAt);
    const QRect client(zoom->mapToGlobal(QPoint(0, 0)) - screenAt, zoom->size());
    const QRect src = ZoomSourceRect(primary->geometry().size(), pointer, client.size(), zoom->m_nZoom);
    ASSERT_FALSE(src.intersects(client)) << "the magnifier would show its own grey";

    // What the list shows at the source region, taken from the list's own drawing, against
    // what the magnifier shows once the screen holds the list as painted.
    const QPoint listAt = view->mapToGlobal(QPoint(0, 0)) - screenAt;
    const QRect inList = src.intersected(QRect(listAt, view->size()));
    ASSERT_GT(inList.width(), 40);
    ASSERT_GT(inList.height(), 40);
    // Shown pixel (i, j) is screen pixel src + (i * sw / dw, j * sh / dh): twice the size,
    // with one column or row in about two hundred repeated when the client is odd.
    int differ = -1, distinct = 0;
    auto compare = [&] {
        zoom->Refresh();
        const QImage list = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage& shown = zoom->Picture();
        if (shown.size() != zoom->size())
            return false;
        differ = 0, distinct = 0;
        QRgb last = 0;
        for (int j = 0; j < shown.height(); ++j)
            for (int i = 0; i < shown.width(); ++i) {
                const QPoint at = src.topLeft() + QPoint(i * src.width() / shown.width(), j * src.height() / shown.height());
                if (!inList.contains(at))
                    continue;
                const QRgb want = list.pixel(at - listAt);
                differ += shown.pixel(i, j) != want;
                distinct += want != last;
                last = want;
            }
        return differ == 0;
    };
    EXPECT_TRUE(WaitProcessingEvents(compare, 3000)) << differ << " magnified pixels differ from the list's";
    EXPECT_GT(distinct, 20) << "the region holds the list's text, not a flat area";
}

}  // namespace
