// The G-sensor graph's pixels against a picture drawn straight from the graph's rules, for a
// table of cases, with the window's settings (760 x 104, range 200 in rows of 50, step 13).
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "telemetry_view/CGraphStatic.h"

namespace {

const QColor kBackground(1, 0, 0);  // COLORREF 0x000001
const QColor kGrid(0x29, 0x29, 0x29);
const QColor kBlue(0, 0, 255), kYellow(255, 255, 0), kRed(255, 0, 0);

// The picture the rules give for lines fed these values in this order. Geometry of a
// 760 x 104 control: plot from x 4 to 758, y 2 to 102 (height 100); a value v stands
// v * 104 / 200 pixels above the bottom, clipped to 0..100; the newest value is at x 4 and
// each older one 13 pixels further right; only the values since the last wrap of the
// 1024-value ring are drawn; grid rows 25 pixels apart up from the bottom, not on the edges.
QImage Expected(const std::vector<std::vector<int>>& fed, const std::vector<QColor>& colors, bool grid = true)
{
    QImage img(760, 104, QImage::Format_RGB32);
    img.fill(kBackground);
    QPainter p(&img);
    if (grid) {
        p.setPen(kGrid);
        p.drawLine(4, 2, 4, 102);
        p.drawLine(758, 2, 758, 102);
        for (int y : {77, 52, 27})
            p.drawLine(4, y, 758, y);
    }
    for (size_t l = 0; l < fed.size(); ++l) {
        const std::vector<int>& v = fed[l];
        const size_t shown = v.size() % 1024;
        std::vector<QPoint> points;
        for (size_t k = 0; k < shown; ++k) {
            const int value = v[v.size() - 1 - k];
            const int up = int(std::clamp<int64_t>(int64_t(value) * 104 / 200, 0, 100));
            points.emplace_back(4 + int(k) * 13, 102 - up);
        }
        p.setPen(colors[l]);
        for (size_t k = 0; k < points.size(); ++k) {
            p.drawPoint(points[k]);
            if (k > 0)
                p.drawLine(points[k - 1], points[k]);
        }
    }
    return img;
}

struct GraphCase {
    std::string name;
    std::vector<std::vector<int>> values;  // per line X, Y, Z (fewer lines: only those)
    // A pixel of the plot and the colour the rules give it.
    QPoint probe;
    QColor probeColor;
};

void PrintTo(const GraphCase& c, std::ostream* os) { *os << c.name; }

std::vector<int> Repeat(int value, int n) { return std::vector<int>(size_t(n), value); }

std::vector<int> Ramp(int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(40 + (i * 37) % 150);
    return v;
}

class GraphPixels : public ::testing::TestWithParam<GraphCase> {};

void Feed(CGraphStatic& g, const std::vector<CGraphLine*>& lines, const std::vector<std::vector<int>>& values)
{
    for (size_t l = 0; l < values.size(); ++l)
        for (int v : values[l])
            g.AddValue(lines[l], v);
}

TEST_P(GraphPixels, MatchTheRules)
{
    const GraphCase& c = GetParam();
    CGraphStatic g;
    g.setGeometry(30, 520, 760, 104);
    g.PreSubclassWindow();
    g.SetRange(200, 50);
    g.SetStep(13);
    g.ShowGrid(1);
    std::vector<CGraphLine*> lines = {g.AddLine(0xFF0000, 1), g.AddLine(0x00FFFF, 1), g.AddLine(0x0000FF, 1)};
    Feed(g, lines, c.values);
    const QImage want = Expected(c.values, {kBlue, kYellow, kRed});
    const QImage got = g.Image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(got.size(), want.size());
    int differ = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y) && differ++ == 0)
                first = QPoint(x, y);
    EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y();
    EXPECT_EQ(QColor(got.pixel(c.probe)), c.probeColor) << c.probe.x() << "," << c.probe.y();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GraphPixels,
    ::testing::Values(
        // 0 is drawn on the plot bottom (y 102) at the left edge.
        GraphCase{"Zero", {{0}}, {4, 102}, kBlue},
        // 500 scales to 260 pixels, clipped to the plot top.
        GraphCase{"ClippedHigh", {{500}}, {4, 2}, kBlue},
        // Far beyond any sensor value: clipped, no overflow.
        GraphCase{"HugeValue", {{2000000000}}, {4, 2}, kBlue},
        GraphCase{"Negative", {{-30}}, {4, 102}, kBlue},
        // A line with no values draws nothing: the grid row at 52 runs on.
        GraphCase{"EmptyLine", {{}, {}}, {100, 52}, kGrid},
        // After the ring wraps only the 6 newest are drawn; the 7th place (x 82) is empty.
        GraphCase{"RingWrapsAt1024", {Ramp(1030)}, {82, 90}, kBackground},
        // X = Y = Z = 0 at their baselines 150, 100, 50: flat at y 24, 50 and 76.
        GraphCase{"FlatBaselines", {Repeat(150, 70), Repeat(100, 70), Repeat(50, 70)}, {300, 50}, kYellow},
        // Newest at the left: the last value (0) at x 4, the one before (200) at x 17.
        GraphCase{"NewestAtTheLeft", {{200, 0}}, {17, 2}, kBlue},
        // More points than fit: clipped at the right edge.
        GraphCase{"PastTheRightEdge", {Ramp(120)}, {4, 102 - std::clamp(Ramp(120).back() * 104 / 200, 0, 100)}, kBlue}),
    [](const ::testing::TestParamInfo<GraphCase>& i) { return i.param.name; });

TEST(GraphStatic, ValueForAForeignLineChangesNothing)
{
    CGraphStatic g, other;
    for (CGraphStatic* c : {&g, &other}) {
        c->resize(760, 104);
        c->PreSubclassWindow();
        c->SetRange(200, 50);
        c->SetStep(13);
    }
    CGraphLine* mine = g.AddLine(0xFF0000, 1);
    CGraphLine* foreign = other.AddLine(0xFF0000, 1);
    g.AddValue(mine, 100);
    const QImage before = g.Image();
    const long long redraws = g.RedrawCount();
    g.AddValue(foreign, 50);
    g.AddValue(nullptr, 50);
    g.ClearLine(foreign);
    EXPECT_EQ(g.RedrawCount(), redraws);
    EXPECT_EQ(g.Image(), before);
    EXPECT_EQ(foreign->m_nCount, 0) << "the other control's line is its own";
}

TEST(GraphStatic, GeometryIsTakenOnlyWhenAttached)
{
    CGraphStatic g;
    g.resize(760, 104);
    g.PreSubclassWindow();
    g.SetRange(200, 50);
    g.SetStep(13);
    CGraphLine* x = g.AddLine(0xFF0000, 1);
    g.resize(320, 50);
    g.AddValue(x, 0);
    EXPECT_EQ(g.Image().size(), QSize(760, 104));
    EXPECT_EQ(QColor(g.Image().pixel(4, 102)), kBlue);
}

TEST(GraphStatic, ClearedLineKeepsThePictureUntilTheNextValue)
{
    CGraphStatic g;
    g.resize(760, 104);
    g.PreSubclassWindow();
    g.SetRange(200, 50);
    g.SetStep(13);
    CGraphLine* x = g.AddLine(0xFF0000, 1);
    g.AddValue(x, 100);
    g.ClearLine(x);
    EXPECT_EQ(QColor(g.Image().pixel(4, 50)), kBlue) << "no redraw on clear";
    g.AddValue(x, 0);
    EXPECT_EQ(g.Image().convertToFormat(QImage::Format_RGB32), Expected({{0}}, {kBlue}));
}

TEST(GraphStatic, DeferredValuesDrawTheSamePicture)
{
    CGraphStatic a, b;
    for (CGraphStatic* c : {&a, &b}) {
        c->resize(760, 104);
        c->PreSubclassWindow();
        c->SetRange(200, 50);
        c->SetStep(13);
    }
    CGraphLine* la = a.AddLine(0x0000FF, 1);
    CGraphLine* lb = b.AddLine(0x0000FF, 1);
    b.BeginDefer();
    const long long before = b.RedrawCount();
    for (int v : Ramp(90)) {
        a.AddValue(la, v);
        b.AddValue(lb, v);
    }
    EXPECT_EQ(b.RedrawCount(), before);
    b.EndDefer();
    EXPECT_EQ(b.RedrawCount(), before + 1);
    EXPECT_EQ(a.Image(), b.Image());
}

}  // namespace
