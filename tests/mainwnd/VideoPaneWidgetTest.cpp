// The video surface on a display of twice the density: the renderer is asked for a picture of
// the widget's device pixels, and a picture of that size is shown pixel for pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "mainwnd/CVideoPaneWidget.h"
#include "tests/support/TestApplication.h"

namespace {

const char kTestName[] = "VideoPaneWidget.PicturesKeepTheirSharpnessOnAScaledScreen";

class VideoPaneWidget : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestApplication();
    }
};

TEST_F(VideoPaneWidget, PicturesKeepTheirSharpnessOnAScaledScreen)
{
    if (qEnvironmentVariable("BBV_TEST_SCALED_CHILD") != "1") {
        // The scale of the screen is fixed when the application starts: run this test again in
        // a process of its own whose screen is scaled 2x.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_SCALE_FACTOR", "2");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("BBV_TEST_SCALED_CHILD", "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start("/proc/self/exe", {QString("--gtest_filter=") + kTestName});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }

    CVideoPaneWidget w;
    w.resize(320, 180);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_DOUBLE_EQ(w.devicePixelRatioF(), 2.0);
    int pw = 0, ph = 0;
    w.Pane()->GetSize(&pw, &ph);
    EXPECT_EQ(pw, 640);
    EXPECT_EQ(ph, 360);

    // A picture of that size with a pattern of single pixels, as the renderer would present it.
    std::vector<uint8_t> bgr(size_t(640 * 360 * 3));
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            uint8_t* px = &bgr[size_t((y * 640 + x) * 3)];
            px[0] = (x + y) % 2 ? 255 : 0;  // blue/black checks, red rising along each row
            px[1] = 0;
            px[2] = uint8_t(x % 256);
        }
    w.Pane()->Present(bgr.data(), 640 * 3, 640, 360);
    const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(640, 360));
    int wrong = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x)
            wrong += shot.pixel(x, y) != qRgb(x % 256, 0, (x + y) % 2 ? 255 : 0);
    EXPECT_EQ(wrong, 0) << "the picture was scaled on its way to the screen";

    // Hidden: size 0 x 0, so the renderer skips the channel.
    w.hide();
    w.Pane()->GetSize(&pw, &ph);
    EXPECT_EQ(pw, 0);
    EXPECT_EQ(ph, 0);
}

// Turns the wheel over the widget at `at` by `steps` steps of 15 degrees (negative: towards
// the user).
void Wheel(QWidget* w, QPoint at, int steps)
{
    QWheelEvent ev(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &ev);
}

// The picture point (in fractions of the picture) shown at the widget point `at`.
QPointF PictureAt(const CVideoPaneWidget& w, QPoint at)
{
    const VideoPane::View v = const_cast<CVideoPaneWidget&>(w).Pane()->GetView();
    return QPointF(v.x + v.w * at.x() / w.width(), v.y + v.h * at.y() / w.height());
}

// The wheel zooms about the pointer within 1x..8x, a drag pans while zoomed, and a double-click
// while zoomed shows the whole picture again; on the whole picture it is the owner's.
TEST_F(VideoPaneWidget, WheelZoomsAboutThePointerDragPansDoubleClickResets)
{
    CVideoPaneWidget w;
    w.resize(320, 180);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QSignalSpy changed(&w, &CVideoPaneWidget::ViewChanged);
    QSignalSpy doubleClicked(&w, &CVideoPaneWidget::DoubleClicked);

    const struct {
        const char* what;
        QPoint at;
        int steps;
        double zoom;  // after the turn
    } turns[] = {
        {"four steps in: 2x", {100, 50}, 4, 2.0},
        {"four more about another point: 4x", {250, 150}, 4, 4.0},
        {"far in: held at 8x", {30, 170}, 40, 8.0},
        {"four out: 4x", {160, 90}, -4, 4.0},
        {"far out: the whole picture", {160, 90}, -40, 1.0},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.what);
        const QPointF under = PictureAt(w, t.at);
        Wheel(&w, t.at, t.steps);
        EXPECT_NEAR(w.Pane()->Zoom(), t.zoom, 1e-9);
        if (t.steps > 0) {
            const QPointF now = PictureAt(w, t.at);
            EXPECT_NEAR(now.x(), under.x(), 1e-9);
            EXPECT_NEAR(now.y(), under.y(), 1e-9);
        }
    }
    EXPECT_EQ(changed.count(), 5);

    // Zoomed 2x about the middle, a drag to the left by a quarter of the widget shows the
    // picture an eighth further right; a drag far beyond stops at the picture's edge.
    Wheel(&w, QPoint(160, 90), 4);
    ASSERT_NEAR(w.Pane()->GetView().x, 0.25, 1e-9);
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 90));
    QTest::mouseMove(&w, QPoint(120, 90));
    EXPECT_NEAR(w.Pane()->GetView().x, 0.375, 1e-9);
    QTest::mouseMove(&w, QPoint(-2000, 90));
    EXPECT_NEAR(w.Pane()->GetView().x, 0.5, 1e-9);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(-2000, 90));

    // Zoomed, a double-click is the whole picture again; on the whole picture the owner's.
    QTest::mouseDClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(160, 90));
    EXPECT_EQ(w.Pane()->GetView(), VideoPane::View());
    EXPECT_EQ(doubleClicked.count(), 0);
    QTest::mouseDClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(160, 90));
    EXPECT_EQ(doubleClicked.count(), 1);
    EXPECT_FALSE(w.ResetZoom());
}

// While zoomed, a small overview in the bottom right corner frames where the view lies.
TEST_F(VideoPaneWidget, ZoomedPaneShowsWhereTheViewLies)
{
    CVideoPaneWidget w;
    w.resize(320, 180);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    std::vector<uint8_t> grey(size_t(320 * 180 * 3), 60);
    ASSERT_TRUE(w.Pane()->Present(grey.data(), 320 * 3, 320, 180));
    const QRect corner(320 - 8 - 64, 180 - 8 - 36, 64, 36);
    auto cornerIsPicture = [&] {
        const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x)
                if (shot.pixel(x, y) != qRgb(60, 60, 60))
                    return false;
        return true;
    };
    EXPECT_TRUE(cornerIsPicture()) << "no overview on the whole picture";
    Wheel(&w, QPoint(10, 10), 8);
    ASSERT_NEAR(w.Pane()->Zoom(), 4.0, 1e-9);
    const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(cornerIsPicture());
    // The view's frame: at the top left of the overview, a quarter of its size.
    const QPoint frame(corner.left() + 16, corner.top() + 1);
    EXPECT_GT(qRed(shot.pixel(frame)), 200) << "the view's frame is drawn where the view lies";
    EXPECT_LT(qBlue(shot.pixel(frame)), 100);
}

}  // namespace
