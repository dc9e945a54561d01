// The window's G-sensor rebuild: at most once per new whole second of playback, from the
// whole sample array, with the three axes on their baselines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <cstdlib>

#include "mainwnd/CSamplePlayerDlg.h"
#include "telemetry_view/CGraphStatic.h"
#include "tests/mainwnd/WindowFixture.h"

namespace {

class TelemetryDisplayTest : public ::testing::Test {
protected:
    // The window is made but never shown: no card, no map, no modal question (WindowTest's
    // steps are not for it), only the suites' environment.
    static void SetUpTestSuite() { window_fixture::PrepareWindowSuite(window_fixture::Map::None); }
    void SetUp() override { m_dlg.OnInitDialog(); }

    // Colour of the graph pixel at (x, y) of the control.
    QColor At(int x, int y) const { return QColor(m_dlg.Graph()->Image().pixel(x, y)); }
    void Sample(int x, int y, int z)
    {
        CGSensorData s;
        s.m_nX = x;
        s.m_nY = y;
        s.m_nZ = z;
        m_dlg.TextData().AppendGSensor(s);
    }

    CSamplePlayerDlg m_dlg;
};

const QColor kBlue(0, 0, 255), kYellow(255, 255, 0), kRed(255, 0, 0);

TEST_F(TelemetryDisplayTest, GraphIsTheWindowsControlAtItsRectangle)
{
    ASSERT_NE(m_dlg.Graph(), nullptr);
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_GRAPH), m_dlg.Graph());
    EXPECT_EQ(m_dlg.Graph()->geometry(), QRect(30, 520, 760, 104));
    EXPECT_EQ(m_dlg.Graph()->Image().size(), QSize(760, 104));
}

TEST_F(TelemetryDisplayTest, RebuildsOncePerNewSecond)
{
    for (int i = 0; i < 4; ++i)
        Sample(0, 0, 0);
    // Updates at 5, 5, 6 rebuild twice (at 5 and at 6); 4 after that does nothing.
    m_dlg.UpdateGraph(5);
    // Flat on the baselines 150, 100, 50: y 24, 50, 76 from the newest point at x 4.
    EXPECT_EQ(At(4, 24), kBlue);
    EXPECT_EQ(At(4 + 3 * 13, 50), kYellow);
    EXPECT_EQ(At(4, 76), kRed);
    EXPECT_NE(At(4 + 4 * 13, 24), kBlue) << "4 samples, 4 points";

    Sample(40, 0, 0);  // 190: 98 pixels up, y 4
    m_dlg.UpdateGraph(5);
    EXPECT_EQ(At(4, 24), kBlue) << "the same second again: no rebuild";
    EXPECT_NE(At(4, 4), kBlue);

    m_dlg.UpdateGraph(6);
    EXPECT_EQ(At(4, 4), kBlue) << "the newest sample at the left edge";
    EXPECT_EQ(At(4 + 13, 24), kBlue);

    const QImage at6 = m_dlg.Graph()->Image();
    Sample(-100, 0, 0);
    m_dlg.UpdateGraph(4);
    EXPECT_EQ(m_dlg.Graph()->Image(), at6) << "a second before the last rebuild";
}

TEST_F(TelemetryDisplayTest, SensorValuesFarOutsideTheScaleClip)
{
    Sample(100000, -100000, 0);
    m_dlg.UpdateGraph(1);
    EXPECT_EQ(At(4, 2), kBlue) << "clipped to the plot top";
    EXPECT_EQ(At(4, 102), kYellow) << "clipped to the plot bottom";
}

TEST_F(TelemetryDisplayTest, RebuildDrawsOnceThePictureOfTheValueByValueRedraws)
{
    // The window's set-up on a control of its own, fed value by value with a redraw each as
    // the rebuild is written: the window's rebuild must end on the same picture, drawn once.
    CGraphStatic reference;
    reference.resize(760, 104);
    reference.PreSubclassWindow();
    reference.SetRange(200, 50);
    reference.SetStep(13);
    reference.ShowGrid(1);
    CGraphLine* x = reference.AddLine(0xFF0000, 1);
    CGraphLine* y = reference.AddLine(0x00FFFF, 1);
    CGraphLine* z = reference.AddLine(0x0000FF, 1);
    for (int i = 0; i < 70; ++i) {
        const int gx = (i * 37) % 255 - 127, gy = (i * 53) % 301 - 150, gz = i == 40 ? 900 : -(i % 9);
        Sample(gx, gy, gz);
        reference.AddValue(x, gx + 150);
        reference.AddValue(y, gy + 100);
        reference.AddValue(z, gz + 50);
    }
    const long long before = m_dlg.Graph()->RedrawCount();
    m_dlg.UpdateGraph(70);
    EXPECT_EQ(m_dlg.Graph()->RedrawCount(), before + 1);
    EXPECT_EQ(m_dlg.Graph()->Image(), reference.Image());
}

}  // namespace
