// The magnifier window: its template, timer 100 and what Escape and close do, and that each
// refresh reads the pointer and the screen and shows what the refresh function gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <vector>

#include "output/ui/CZoomDlg.h"

namespace {

QRgb ScreenCode(int x, int y)
{
    return qRgb(x & 255, y & 255, (x >> 8) * 16 + (y >> 8));
}

// A made-up screen for the grabber: the region asked for, every pixel naming its place.
struct CodedGrabber {
    std::vector<QRect>* asked;
    QImage operator()(QScreen*, const QRect& region) const
    {
        asked->push_back(region);
        QImage img(region.size(), QImage::Format_RGB32);
        for (int y = 0; y < region.height(); ++y)
            for (int x = 0; x < region.width(); ++x)
                img.setPixel(x, y, ScreenCode(region.x() + x, region.y() + y));
        return img;
    }
};

int TimerPeriod(const CZoomDlg& dlg)
{
    for (QTimer* t : dlg.findChildren<QTimer*>())
        if (t->isActive())
            return t->interval();
    return -1;
}

TEST(ZoomDlgTest, TemplateAndTimer)
{
    CZoomDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.Create()) << "a second creation";
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Zoom"));
    EXPECT_NE(dlg.GetDlgItem(IDC_ZOOM_FRAME), nullptr);
    EXPECT_TRUE(dlg.IsTimerRunning(TIMER_ZOOM));
    EXPECT_EQ(TimerPeriod(dlg), 40);
    EXPECT_EQ(dlg.m_nZoom, 2);
    EXPECT_EQ(dlg.m_dwRop, 0xCC0020u);
    EXPECT_EQ(dlg.parentWidget(), nullptr) << "a window of its own";
}

TEST(ZoomDlgTest, EscapeAndCloseStopTheTimerAndHide)
{
    enum How { Escape, Close };
    for (How how : {Escape, Close}) {
        SCOPED_TRACE(how == Escape ? "Escape" : "close");
        CZoomDlg dlg;
        dlg.Create();
        dlg.move(850, 465);
        dlg.resize(425, 330);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        if (how == Escape)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.close();
        EXPECT_FALSE(dlg.IsTimerRunning(TIMER_ZOOM));
        EXPECT_FALSE(dlg.isVisible());
        // Hidden, not destroyed: showing it again shows a still picture.
        const QImage before = dlg.Picture();
        QTest::qWait(120);
        EXPECT_EQ(dlg.Picture(), before);
    }
}

TEST(ZoomDlgTest, EachTickShowsTheRegionAroundThePointer)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const QSize screen = primary->geometry().size();
    ASSERT_GE(screen.width(), 640);
    ASSERT_GE(screen.height(), 480);

    std::vector<QRect> asked;
    CZoomDlg dlg;
    dlg.SetGrabber(CodedGrabber{&asked});
    dlg.Create();
    dlg.move(0, 0);
    dlg.resize(200, 150);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QRect client(dlg.mapToGlobal(QPoint(0, 0)) - primary->geometry().topLeft(), dlg.size());

    for (const QPoint pointer : {QPoint(400, 300), QPoint(screen.width() - 1, screen.height() - 1), QPoint(0, 0),
                                 QPoint(client.center())}) {
        SCOPED_TRACE(std::to_string(pointer.x()) + "," + std::to_string(pointer.y()));
        QCursor::setPos(primary, primary->geometry().topLeft() + pointer);
        ASSERT_EQ(QCursor::pos(primary) - primary->geometry().topLeft(), pointer);
        // The timer refreshes on its own: wait for a tick that read around this pointer.
        const QRect src = ZoomSourceRect(screen, pointer, client.size(), 2);
        asked.clear();
        ASSERT_TRUE([&] {
            for (int i = 0; i < 100; ++i) {
                QTest::qWait(10);
                if (!asked.empty() && asked.back() == src)
                    return true;
            }
            return false;
        }()) << "no refresh read the region around the pointer";
        EXPECT_FALSE(dlg.UsedOwnWindows());
        const ZoomScreen whole{screen, CodedGrabber{&asked}(primary, QRect(QPoint(0, 0), screen)), {0, 0}};
        EXPECT_EQ(dlg.Picture(), ZoomRefresh(whole, pointer, client, 2));
    }
    // Over the magnifier itself the whole picture is the flat grey.
    EXPECT_EQ(dlg.Picture().pixel(0, 0), kZoomOwnAreaGrey);
    EXPECT_EQ(dlg.Picture().pixel(199, 149), kZoomOwnAreaGrey);
}

TEST(ZoomDlgTest, RefusedGrabShowsOwnWindowsAndSaysSoOnce)
{
    setenv("LANG", "en_US.UTF-8", 1);  // the notice in English
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    QWidget marker;
    marker.setAutoFillBackground(true);
    QPalette pal = marker.palette();
    pal.setColor(QPalette::Window, QColor(10, 200, 30));
    marker.setPalette(pal);
    marker.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    marker.setGeometry(300, 200, 300, 200);
    marker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&marker));
    QScreen* primary = QGuiApplication::primaryScreen();
    QCursor::setPos(primary, primary->geometry().topLeft() + QPoint(450, 300));

    auto refused = [](QScreen*, const QRect&) { return QImage(); };
    int notices = 0;
    for (int round = 0; round < 2; ++round) {
        CZoomDlg dlg;
        dlg.SetGrabber(refused);
        dlg.Create();
        dlg.move(900, 600);
        dlg.resize(120, 80);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.Refresh();
        EXPECT_TRUE(dlg.UsedOwnWindows());
        // The pointer is inside the marker window: the picture is its colour.
        EXPECT_EQ(dlg.Picture().pixel(60, 40), qRgb(10, 200, 30));
        for (QLabel* l : dlg.findChildren<QLabel*>())
            notices += l->isVisible() && l->text().contains(QStringLiteral("own windows"));
    }
    EXPECT_EQ(notices, 1) << "said once, not by every magnifier";
}

}  // namespace
