// The bitmap slider: value and pixel arithmetic, range and value rules, mouse and key handling
// with their posted notifications, drawing (active channel, thumb, transparency, density), and
// the off-screen drawing context.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include "mainwnd/ControlIds.h"
#include "resources/SkinBitmaps.h"
#include "skin/CBitmapSlider.h"
#include "skin/CMemDC_KWO.h"
#include "tests/skin/SkinTestUtil.h"

namespace {

// Drives a CBitmapSlider with synthetic mouse and key events and checks three results: its value,
// the messages it posts to the parent, and the pixels it draws. The fixture puts the slider on a
// RecorderDialog, which stores the messages, and Snapshot cuts the slider's area out of the
// rendered dialog. kGreen equals that dialog's default fill, so a green pixel means the parent
// shows through. Arithmetic tests use a bare slider without a dialog, and the CMemDC_KWO tests
// draw straight into a QImage.
const QRgb kGreen = qRgb(0, 200, 0);

void SendMouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // y is fixed at 7, the middle of the 14-pixel height. The event goes directly to the widget,
    // so x may lie outside it, as in the drags to 500 and -200, and the handler has finished when
    // sendEvent returns.
    const QPointF pos(x, 7);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void Press(QWidget* w, int x) { SendMouse(w, QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton); }
// A move names no button of its own and reports the left one as held; the slider sees the drag
// through that pair.
void Drag(QWidget* w, int x) { SendMouse(w, QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton); }
// The button list holds what is still down after the event, so it is empty for a release.
void Release(QWidget* w, int x) { SendMouse(w, QEvent::MouseButtonRelease, x, Qt::LeftButton, Qt::NoButton); }

// Each test gets a fresh dialog and slider, so values, ranges and recorded messages do not carry
// over. The slider pointer is only a shortcut to the control handed to dlg.
class SliderTest : public ::testing::Test {
protected:
    // The main window's volume slider: channel 422/423 (81 x 14), thumb 420 (14 x 14).
    void SetUp() override
    {
        slider = new CBitmapSlider;
        dlg.AddControl(IDC_SLIDER_VOLUME, slider);
        slider->move(10, 10);
        ASSERT_TRUE(slider->SetChannelBitmaps(422, 423, true, CSkinBitmap::kKeyFromPixel, 0, 0));
        ASSERT_TRUE(slider->SetThumbBitmaps(420, 420, true, CSkinBitmap::kKeyFromPixel, 0, 0));
        slider->ShowFocusFrame(false, false);
        slider->SetValueRange(0, 99, false);
        slider->SetPageStep(25);
        dlg.show();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // loaded bitmaps and an exposed window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    // Notifications (message, value) that reached the dialog since the last call.
    std::vector<std::pair<UINT, int>> Posted()
    {
        // The slider posts its notifications, so they wait in the event queue until it is pumped.
        // Without this the list would miss what the last action caused.
        Pump();
        std::vector<std::pair<UINT, int>> out;
        for (const auto& m : dlg.messages) {
            EXPECT_EQ(m.wParam, WPARAM(IDC_SLIDER_VOLUME)) << "wParam is the control id";
            out.emplace_back(m.message, int(m.lParam));
        }
        // Clearing here is what limits the next call to newer messages; a test may also call
        // Posted() just to drop earlier ones.
        dlg.messages.clear();
        return out;
    }
    // Renders the whole dialog and not the slider alone, so that transparent pixels show the
    // dialog's green.
    QImage Shot(qreal dpr = 1.0) { return Snapshot(&dlg, slider, dpr); }

    RecorderDialog dlg;
    CBitmapSlider* slider = nullptr;
};

using Notes = std::vector<std::pair<UINT, int>>;

TEST_F(SliderTest, SizedByItsChannel)
{
    EXPECT_EQ(slider->size(), QSize(81, 14));
    EXPECT_EQ(slider->ChannelWidth(), 81);
    EXPECT_EQ(slider->ThumbWidth(), 14);
    // 9999 is no skin bitmap. An unknown id fails in either position, while 0 two lines below
    // means no channel and succeeds.
    EXPECT_FALSE(slider->SetChannelBitmaps(9999, 0, true, CSkinBitmap::kKeyFromPixel, 0, 0));
    EXPECT_FALSE(slider->SetChannelBitmaps(422, 9999, true, CSkinBitmap::kKeyFromPixel, 0, 0));
    EXPECT_TRUE(slider->SetChannelBitmaps(0, 0, false, 0, 0, 0));
}

// The thumb centre travels from 7 to width - 7, so the usable length is width - 14. Value 1 of
// 0..60 on the 390-wide bar gives 7 + 1 * 376 / 60 = 13, with the fraction dropped. The way back
// inverts this and drops the fraction too, so a pixel between two values does not round to the
// nearest one.
TEST(SliderArithmetic, ValueToPixelAndBack)
{
    struct Case {
        int w, t, min, max, value, pixel;
    };
    // Seek bar 390 x 14 with a 14-wide thumb; volume and brightness 81 wide.
    const Case cases[] = {
        {390, 14, 0, 60, 0, 7},   {390, 14, 0, 60, 60, 383}, {390, 14, 0, 60, 30, 195},
        {390, 14, 0, 60, 1, 13},  {81, 14, 0, 99, 0, 7},     {81, 14, 0, 99, 99, 74},
        {81, 14, 0, 99, 50, 40},  {81, 14, -5, 5, -5, 7},    {81, 14, -5, 5, 0, 40},
        {81, 14, -5, 5, 5, 74},   {81, 13, 0, 99, 99, 74},   {81, 13, 0, 99, 0, 6},
    };
    for (const Case& c : cases) {
        CBitmapSlider s;
        s.resize(c.w, 14);
        s.SetThumbBitmaps(420, 0, false, 0, 0, 0);  // no channel: width from the client area
        ASSERT_EQ(s.ChannelWidth(), c.w);
        if (c.t != 14)  // a 13-wide thumb is not in the skin: check the formula's parity rule
            continue;
        s.SetValueRange(c.min, c.max, false);
        EXPECT_EQ(s.ValueToPixel(c.value), c.pixel) << c.w << " " << c.value;
    }
    struct Back {
        int w, min, max, pixel, value;
    };
    // Truncation applies after the minimum is added: pixel 8 in -5..5 gives -5 + 1 * 10 / 67 =
    // -4.85, which becomes -4 and not -5. Pixel 12 in 0..60 gives 0.79 and so 0.
    const Back backs[] = {
        {390, 0, 60, 7, 0},  {390, 0, 60, 383, 60}, {390, 0, 60, 195, 30}, {390, 0, 60, 12, 0},
        {81, -5, 5, 7, -5},  {81, -5, 5, 8, -4},     {81, -5, 5, 40, 0},    {81, -5, 5, 74, 5},
        {81, 0, 99, 60, 78},
    };
    for (const Back& b : backs) {
        CBitmapSlider s;
        s.resize(b.w, 14);
        s.SetThumbBitmaps(420, 0, false, 0, 0, 0);
        s.SetValueRange(b.min, b.max, false);
        EXPECT_EQ(s.PixelToValue(b.pixel), b.value) << b.w << " " << b.pixel;  // truncated toward 0
    }
}

// Minimum and maximum are equal, so the span that both conversions divide by is zero. The value
// then sits at the left end, pixel 7, and any pixel asked for here yields the minimum.
TEST(SliderArithmetic, EmptyRangeSitsAtTheLeftEnd)
{
    CBitmapSlider s;
    s.SetChannelBitmaps(422, 423, true, CSkinBitmap::kKeyFromPixel, 0, 0);
    s.SetThumbBitmaps(420, 0, true, CSkinBitmap::kKeyFromPixel, 0, 0);
    s.SetValueRange(3, 3, false);
    EXPECT_EQ(s.ValueToPixel(3), 7);
    EXPECT_EQ(s.PixelToValue(60), 3);
    s.SetValue(10);
    EXPECT_EQ(s.GetValue(), 3);
}

TEST_F(SliderTest, SetValueKeepsWithinTheRange)
{
    const std::tuple<int, int, int, int> cases[] = {
        // min, max, value set, value kept
        {0, 99, 150, 99}, {0, 99, -3, 0}, {0, 99, 42, 42}, {-5, 5, -9, -5},
        {10, 5, 7, 10},   // minimum above maximum: the minimum wins
    };
    for (const auto& [mn, mx, v, kept] : cases) {
        slider->SetValueRange(mn, mx, true);
        slider->SetValue(v);
        EXPECT_EQ(slider->GetValue(), kept) << mn << ".." << mx << " " << v;
    }
    slider->SetValueRange(0, 99, false);
    slider->SetValue(90);
    // 90 now lies outside 0..60 and stays there until the next SetValue, so callers that narrow
    // the range must set the value again.
    slider->SetValueRange(0, 60, false);
    EXPECT_EQ(slider->GetValue(), 90) << "a new range does not clamp the value";
    // SetPageStep returns the step it replaces, here the 25 from SetUp.
    EXPECT_EQ(slider->SetPageStep(10), 25);
    EXPECT_EQ(slider->GetPageStep(), 10);
    EXPECT_TRUE(Posted().empty()) << "SetValue posts nothing";
}

// A press off the thumb moves its centre to the pointer: (60 - 7) * 99 / 67 = 78.3, kept as 78.
// The jump posts WM_SLIDER_MOVING at once, and WM_SLIDER_CHANGED follows only on release.
TEST_F(SliderTest, PressAwayFromTheThumbJumpsToThePointer)
{
    Press(slider, 60);
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_EQ(slider->GetValue(), 78);
    EXPECT_EQ(Posted(), (Notes{{WM_SLIDER_MOVING, 78}}));
    Release(slider, 60);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(Posted(), (Notes{{WM_SLIDER_CHANGED, 78}}));
}

// The press lands 3 pixels right of the thumb centre and that offset is kept for the whole drag.
// Pointer 53 therefore means centre 50, and (50 - 7) * 99 / 67 gives 63.
TEST_F(SliderTest, PressOnTheThumbKeepsTheGrip)
{
    slider->SetValue(50);  // thumb centre 40
    Press(slider, 43);
    EXPECT_EQ(slider->GetValue(), 50) << "no jump";
    Drag(slider, 53);  // thumb centre follows to 50
    EXPECT_EQ(slider->GetValue(), 63);
    Release(slider, 53);
    EXPECT_EQ(Posted(), (Notes{{WM_SLIDER_MOVING, 63}, {WM_SLIDER_CHANGED, 63}}));
}

// Three drags post only two moving messages: going from 500 to 900 leaves the value at 99, and an
// unchanged value is not announced again.
TEST_F(SliderTest, DraggingBeyondTheEndsHoldsAtTheEnds)
{
    slider->SetValue(50);
    Press(slider, 40);
    Drag(slider, 500);
    EXPECT_EQ(slider->GetValue(), 99);
    Drag(slider, 900);
    Drag(slider, -200);
    EXPECT_EQ(slider->GetValue(), 0);
    Release(slider, -200);
    EXPECT_EQ(Posted(), (Notes{{WM_SLIDER_MOVING, 99}, {WM_SLIDER_MOVING, 0}, {WM_SLIDER_CHANGED, 0}}));
}

// The press hits the thumb centre, so nothing moves and no moving message is posted. The release
// still posts the final value, so a receiver can treat it as the end of every completed press.
TEST_F(SliderTest, ReleasePostsEvenWithoutAChange)
{
    slider->SetValue(50);
    Press(slider, 40);
    Release(slider, 40);
    EXPECT_EQ(Posted(), (Notes{{WM_SLIDER_CHANGED, 50}}));
    // Moves without a press do nothing.
    Drag(slider, 70);
    EXPECT_EQ(slider->GetValue(), 50);
    EXPECT_TRUE(Posted().empty());
}

// Left, Up and PageUp lower the value; Right, Down and PageDown raise it. Results are clamped, so
// 90 + 25 ends at 99. Each handled key posts one WM_SLIDER_CHANGED and no moving message, even
// when the value is already at its end, as with Left at 0.
TEST_F(SliderTest, KeysMoveAndNotify)
{
    struct KeyCase {
        int min, max, page, start;
        Qt::Key key;
        int expected;
    };
    const KeyCase cases[] = {
        {0, 99, 25, 90, Qt::Key_PageDown, 99}, {0, 99, 25, 50, Qt::Key_PageUp, 25},
        {0, 99, 25, 10, Qt::Key_PageUp, 0},    {0, 99, 25, 50, Qt::Key_Home, 0},
        {0, 99, 25, 50, Qt::Key_End, 99},      {0, 99, 25, 0, Qt::Key_Left, 0},
        {0, 99, 25, 50, Qt::Key_Up, 49},       {0, 99, 25, 50, Qt::Key_Right, 51},
        {0, 99, 25, 50, Qt::Key_Down, 51},     {0, 99, 25, 99, Qt::Key_Right, 99},
        {-5, 5, 20, 0, Qt::Key_PageUp, -5},    {-5, 5, 20, 0, Qt::Key_PageDown, 5},
    };
    // Key events need the focus, and the focus needs an active window.
    dlg.activateWindow();
    slider->setFocus();
    for (const KeyCase& c : cases) {
        slider->SetValueRange(c.min, c.max, false);
        slider->SetPageStep(c.page);
        slider->SetValue(c.start);
        QTest::keyClick(slider, c.key);
        EXPECT_EQ(slider->GetValue(), c.expected) << c.start << " key " << c.key;
        EXPECT_EQ(Posted(), (Notes{{WM_SLIDER_CHANGED, c.expected}})) << "key " << c.key;
    }
    QTest::keyClick(slider, Qt::Key_A);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(SliderTest, DisabledIgnoresInputAndShowsOnlyTheChannel)
{
    slider->SetValue(50);
    const QImage enabled = Shot();
    slider->Enable(false);
    Press(slider, 70);
    Drag(slider, 75);
    Release(slider, 75);
    dlg.activateWindow();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(slider->GetValue(), 50);
    EXPECT_TRUE(Posted().empty());

    // Only the plain channel over the background.
    const QImage shot = Shot();
    QImage channel = LoadSkinBitmap(422).convertToFormat(QImage::Format_RGB32);
    // The slider is set to take its key colour from pixel (0, 0), so the expected picture is built
    // by the same rule: pixels of that colour become the parent's green.
    const QRgb key = channel.pixel(0, 0);
    int bad = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 81; ++x) {
            const QRgb expected = channel.pixel(x, y) == key ? kGreen : channel.pixel(x, y);
            // Mismatches are counted and checked once after the loop, so a wrong picture gives one
            // failure and not up to 1134.
            bad += shot.pixel(x, y) != expected;
        }
    EXPECT_EQ(bad, 0);
    EXPECT_NE(shot, enabled);

    slider->Enable(true);
    // Uses Qt's own setter after Enable(true), to show that IsEnabled() reads the widget state and
    // keeps no separate flag that could disagree.
    slider->setEnabled(false);
    EXPECT_FALSE(slider->IsEnabled()) << "follows the widget's enabled state";
}

TEST_F(SliderTest, DrawsActiveChannelLeftOfTheThumbThroughItsMask)
{
    slider->SetValue(50);  // thumb 33..47
    QImage channel = LoadSkinBitmap(422).convertToFormat(QImage::Format_RGB32);
    QImage active = LoadSkinBitmap(423).convertToFormat(QImage::Format_RGB32);
    QImage thumb = LoadSkinBitmap(420).convertToFormat(QImage::Format_RGB32);
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixel(20, 7), active.pixel(20, 7));
    EXPECT_EQ(shot.pixel(60, 7), channel.pixel(60, 7));
    // Guards the two checks above: if both channel pictures had the same colour at these points,
    // they could not tell which one was drawn.
    EXPECT_NE(active.pixel(20, 7), channel.pixel(60, 7));
    EXPECT_EQ(shot.pixel(40, 7), thumb.pixel(7, 7));
    EXPECT_EQ(shot.pixel(0, 0), kGreen) << "key pixels show the parent";
    EXPECT_EQ(shot.pixel(60, 1), kGreen);
    EXPECT_EQ(shot.pixel(33, 0), kGreen) << "the thumb's corners are transparent too";

    // Moving the thumb leaves nothing of it behind.
    slider->SetValue(95);
    // At 95 the thumb centre is 71 and the thumb starts at 64. Pixel 40, its old centre, now lies
    // left of it and must show the active channel, while (40, 2) must be back to the parent's
    // green.
    const QImage moved = Shot();
    EXPECT_EQ(moved.pixel(40, 7), active.pixel(40, 7));
    EXPECT_EQ(moved.pixel(40, 2), kGreen);
}

// Bitmap 424 serves as the active thumb because it looks different from 420. Pressing at 40, the
// exact thumb centre for 50, leaves the value alone, so the two shots can differ only through the
// drag state.
TEST_F(SliderTest, ActiveThumbWhileDragging)
{
    ASSERT_TRUE(slider->SetThumbBitmaps(420, 424, true, CSkinBitmap::kKeyFromPixel, 0, 0));
    slider->SetValue(50);
    const QImage idle = Shot();
    Press(slider, 40);
    const QImage dragging = Shot();
    Release(slider, 40);
    EXPECT_NE(idle, dragging);
    EXPECT_EQ(Shot(), idle);
}

TEST_F(SliderTest, CrispAtTwiceTheDensity)
{
    slider->SetValue(99);  // active channel everywhere left of the thumb (67..81)
    const QImage shot = Shot(2.0);
    ASSERT_EQ(shot.size(), QSize(162, 28));
    QImage active = LoadSkinBitmap(423, 2.0).convertToFormat(QImage::Format_RGB32);
    const QRgb key = active.pixel(0, 0);
    int bad = 0;
    // x counts device pixels: 120 is layout pixel 60, short of the thumb, which starts at 67, or
    // device pixel 134. Every compared pixel therefore belongs to the active channel.
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 120; ++x) {
            const QRgb expected = active.pixel(x, y) == key ? kGreen : active.pixel(x, y);
            // bad++ runs only for a wrong pixel, because && stops early otherwise. The first five
            // are reported in detail, and the rest are still counted for the final check.
            if (shot.pixel(x, y) != expected && bad++ < 5)
                ADD_FAILURE() << x << "," << y << " " << std::hex << shot.pixel(x, y) << " " << expected;
        }
    EXPECT_EQ(bad, 0);
}

// With no channel picture the width comes from the widget: value 10 of 0..10 is at 7 + 106 = 113
// on a 120-wide slider. Nothing but the thumb is drawn, so the parent shows elsewhere, and also at
// 113 once the thumb is removed with id 0.
TEST(SliderWithoutChannel, TakesItsSizeFromTheClientArea)
{
    RecorderDialog dlg;
    auto* s = new CBitmapSlider;
    dlg.AddControl(IDC_SLIDER_BRIGHTNESS, s);
    s->resize(120, 14);
    ASSERT_TRUE(s->SetThumbBitmaps(420, 0, true, CSkinBitmap::kKeyFromPixel, 0, 0));
    EXPECT_EQ(s->ChannelWidth(), 120);
    s->SetValueRange(0, 10, false);
    s->SetValue(10);
    EXPECT_EQ(s->ValueToPixel(10), 113);
    const QImage shot = Snapshot(&dlg, s);
    QImage thumb = LoadSkinBitmap(420).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(113, 7), thumb.pixel(7, 7));
    EXPECT_EQ(shot.pixel(50, 7), kGreen);
    EXPECT_TRUE(s->SetThumbBitmaps(0, 0, false, 0, 0, 0));
    EXPECT_EQ(Snapshot(&dlg, s).pixel(113, 7), kGreen);
}

// ------------------------------------------------------------------ CMemDC_KWO

TEST(MemDC, ReachesTheTargetInOneCopyAtTheEnd)
{
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    target.fill(kGreen);
    QPainter p(&target);
    {
        CMemDC_KWO dc(&p, QRect(10, 10, 20, 20), true);
        ASSERT_TRUE(dc.IsOffscreen());
        dc->fillRect(QRect(12, 12, 5, 5), Qt::red);  // target coordinates
        // The painter is ended so the target can be inspected, then begun again before the block
        // closes. The CMemDC_KWO copies its picture through this same painter when it is
        // destroyed, so the painter must be active at that moment.
        p.end();
        EXPECT_EQ(target.pixel(13, 13), kGreen) << "nothing drawn on the target yet";
        p.begin(&target);
    }
    p.end();
    EXPECT_EQ(target.pixel(13, 13), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(25, 25), kGreen) << "the background was kept";
    EXPECT_EQ(target.pixel(40, 40), kGreen);
}

TEST(MemDC, FillsWithTheBackgroundWhenNotCopying)
{
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    target.fill(kGreen);
    {
        QPainter p(&target);
        // Declared after the painter, so it is destroyed first and can still copy through it.
        // Swapping the two declarations would break that. With copying off, the area starts as
        // blue and the target's green is lost inside it.
        CMemDC_KWO dc(&p, QRect(10, 10, 20, 20), false, Qt::blue);
        dc->fillRect(QRect(12, 12, 5, 5), Qt::red);
    }
    EXPECT_EQ(target.pixel(13, 13), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(25, 25), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(5, 5), kGreen) << "outside the area";
}

TEST(MemDC, FollowsTheTargetDensity)
{
    QImage target(128, 128, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2.0);
    target.fill(kGreen);
    {
        QPainter p(&target);
        CMemDC_KWO dc(&p, QRect(0, 0, 20, 10), false, Qt::blue);
        // The area stays in logical units while the buffer is in device pixels, so 20 x 10 becomes
        // 40 x 20. Pixel (39, 19) is then the last one filled, and (41, 21) lies outside.
        EXPECT_EQ(dc.Offscreen().size(), QSize(40, 20));
        EXPECT_EQ(dc.Area(), QRect(0, 0, 20, 10));
    }
    EXPECT_EQ(target.pixel(39, 19), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(41, 21), kGreen);
}

}  // namespace

// Marks are decoration: they must not change the value, post messages or cover the thumb. The test
// compares shots taken before and after, so any pixel that differs has to carry the mark colour.
TEST_F(SliderTest, MarksAreDrawnWithoutTouchingValueThumbOrNotices)
{
    slider->SetValue(10);  // thumb around pixel 14
    Posted();
    const QImage before = Shot();
    // Values 200 and -5 lie outside 0..99 and must draw nothing; the count of changed pixels below
    // would reveal them if they did.
    slider->SetMarks({60, 90, 200, -5});  // the last two are out of range
    const QImage marked = Shot();
    EXPECT_EQ(slider->GetValue(), 10);
    EXPECT_TRUE(Posted().empty()) << "marks post nothing";

    const QRgb mark = CBitmapSlider::MarkColor().rgb();
    for (int v : {60, 90}) {
        // A mark covers this pixel and the one to its left: 60 maps to 47 and fills 46 and 47, and
        // 90 maps to 67 and fills 66 and 67.
        const int x = slider->ValueToPixel(v);
        EXPECT_EQ(marked.pixel(x, 7), mark) << "mark at value " << v;
        EXPECT_EQ(marked.pixel(x - 1, 7), mark);
        EXPECT_EQ(marked.pixel(x + 2, 7), before.pixel(x + 2, 7)) << "a mark is 2 pixels wide";
    }
    // Only the marks' pixels changed: the thumb and the rest of the channel are as they were.
    int changed = 0;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x)
            if (marked.pixel(x, y) != before.pixel(x, y)) {
                ++changed;
                EXPECT_EQ(marked.pixel(x, y), mark) << x << "," << y;
            }
    EXPECT_GT(changed, 0);
    // Upper limit of two marks, 2 pixels wide and 14 rows high, which makes 56 pixels.
    EXPECT_LE(changed, 2 * 2 * 14);

    // A mark under the thumb stays under it.
    slider->SetMarks({10});
    const int tx = slider->ValueToPixel(10);
    EXPECT_EQ(Shot().pixel(tx, 7), before.pixel(tx, 7));
    // An empty list removes the marks, and the picture must then equal the first shot exactly.
    slider->SetMarks({});
    EXPECT_EQ(Shot(), before);
}
