// The video surface on a display of twice the density: the renderer is asked for a picture of
// the widget's device pixels, and a picture of that size is shown pixel for pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>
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

}  // namespace
