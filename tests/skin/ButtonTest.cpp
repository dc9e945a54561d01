// Skinned buttons: which bitmap each state shows, transparent drawing, the click and check state
// machines, radio groups and the drawing modes.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "mainwnd/ControlIds.h"
#include "platform/ui/WindowMessages.h"
#include "resources/SkinBitmaps.h"
#include "skin/CBitmapButtonTrans.h"
#include "skin/CxSkinButton.h"
#include "tests/skin/SkinTestUtil.h"

namespace {

// Must equal the background the dialog paints, because Mismatches expects this colour wherever a
// key pixel lets it through.
const QRgb kGreen = qRgb(0, 200, 0);

// Counts the pixels of shot that differ from bitmap id drawn over the green background with
// key pixels (exactly keyColor) left transparent. keyColor 0x1000000 = no key.
int Mismatches(const QImage& shot, int id, qreal dpr = 1.0, uint32_t keyColor = 0x000000)
{
    // The loops below cover only the area both images share, so a difference in size adds nothing
    // to the count. Tests that care about size check it separately.
    QImage bmp = LoadSkinBitmap(id, dpr).convertToFormat(QImage::Format_RGB32);
    int bad = 0;
    for (int y = 0; y < bmp.height() && y < shot.height(); ++y)
        for (int x = 0; x < bmp.width() && x < shot.width(); ++x) {
            const QRgb b = bmp.pixel(x, y);
            // The pixel is masked to 24 bits before the comparison, so a keyColor of 0x1000000,
            // with bit 24 set, can equal none.
            const QRgb expected = (b & 0xFFFFFF) == keyColor ? kGreen : b;
            // Alpha is forced to opaque on both sides, so only the colours are compared.
            bad += (shot.pixel(x, y) | 0xFF000000) != (expected | 0xFF000000);
        }
    return bad;
}

// sendEvent hands the event straight to w and returns once it is handled. The state can be checked
// on the next line, and a position outside the widget still reaches it, as it would with the mouse
// captured.
void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// The last two arguments follow Qt's rule: first the button that caused the event, then those down
// after it. A press therefore names the left button twice, a release leaves none down, and a move
// has no causing button.
void Press(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
void Move(QWidget* w, QPoint p, bool held) { SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton); }
void Release(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
void DoubleClick(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton); }

class BitmapButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        btn = new CBitmapButtonTrans;
        dlg.AddControl(IDC_PLAY, btn);
        btn->move(10, 10);
        dlg.show();
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test takes pictures of a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    QImage Shot() { return Snapshot(&dlg, btn); }
    RecorderDialog dlg;
    CBitmapButtonTrans* btn = nullptr;
};

// The four ids are in the order LoadBitmaps takes them, with 0 for no bitmap; shown is the id
// expected on screen.
struct StateCase {
    const char* name;
    int normal, selected, focus, disabled;
    bool pressed, focused, enabled;
    int shown;
};

// The table fixes the order of choice: pressed wins over focused when there is a selected bitmap,
// and a state without its own bitmap falls back to the normal one. So 469, 470, 489 pressed and
// focused shows 470, while 469 alone pressed shows 469.
TEST_F(BitmapButtonTest, ShowsTheBitmapOfItsState)
{
    // Same-size bitmaps (15 x 17) standing for the four states.
    const StateCase cases[] = {
        {"normal", 469, 470, 0, 0, false, false, true, 469},
        {"pressed with a selected bitmap", 469, 470, 0, 0, true, false, true, 470},
        {"pressed without one", 469, 0, 0, 0, true, false, true, 469},
        {"focused with a focus bitmap", 469, 470, 489, 0, false, true, true, 489},
        {"focused without one", 469, 470, 0, 0, false, true, true, 469},
        {"pressed and focused", 469, 470, 489, 0, true, true, true, 470},
        {"disabled with a disabled bitmap", 469, 470, 0, 490, false, false, false, 490},
        {"disabled without one", 469, 470, 0, 0, false, false, false, 469},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One button serves all the cases, so what the last case left (disabled, pushed, focused)
        // is undone first.
        btn->setEnabled(true);
        btn->SetState(false);
        btn->clearFocus();
        // Black has to be the key here because Mismatches takes black as transparent by default.
        btn->SetTransparentColor(0);
        ASSERT_TRUE(btn->LoadBitmaps(c.normal, c.selected, c.focus, c.disabled));
        btn->SizeToContent();
        EXPECT_EQ(btn->size(), QSize(15, 17));
        if (c.focused) {
            // A widget gets the keyboard focus only in the active window, so the window is
            // activated first.
            dlg.activateWindow();
            btn->setFocus();
        }
        if (c.pressed)
            btn->SetState(true);
        // Comes after the focus step, since a disabled widget cannot take the focus.
        btn->setEnabled(c.enabled);
        EXPECT_EQ(Mismatches(Shot(), c.shown), 0);
    }
}

TEST_F(BitmapButtonTest, HoverBitmapReplacesEveryState)
{
    btn->SetTransparentColor(0);
    // The selected bitmap is 489 and the hover bitmap 470, so a picture tells which of the two the
    // pressed button chose.
    btn->LoadBitmaps(469, 489, 0, 0);
    btn->SizeToContent();
    btn->SetHoverBitmap(470);
    Move(btn, QPoint(5, 5), false);
    EXPECT_TRUE(btn->IsHover());
    EXPECT_EQ(Mismatches(Shot(), 470), 0);
    Press(btn, QPoint(5, 5));
    EXPECT_EQ(Mismatches(Shot(), 470), 0) << "pressed shows hover, not selected";
    Release(btn, QPoint(5, 5));
    // The moves are made by hand and never take the pointer out of the button, so the leave event
    // has to be sent too.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(btn, &leave);
    EXPECT_FALSE(btn->IsHover());
    EXPECT_EQ(Mismatches(Shot(), 469), 0);
    // With the hover gone the same pushed state shows 489, which proves that it was the hover
    // bitmap that hid it before.
    btn->SetState(true);
    EXPECT_EQ(Mismatches(Shot(), 489), 0);
}

TEST_F(BitmapButtonTest, BlackIsTransparentOnlyOnceSet)
{
    btn->LoadBitmaps(469, 0, 0, 0);
    btn->SizeToContent();
    // RGB() puts red in the low byte and Qt's pixels put it in the third. Magenta and black read
    // the same either way, so both forms can be mixed in this test.
    EXPECT_EQ(btn->GetTransparentColor(), RGB(255, 0, 255));
    QImage bmp = LoadSkinBitmap(469);
    // The corner checks below mean something only if this pixel is black in the art.
    ASSERT_EQ(bmp.pixel(0, 0) & 0xFFFFFF, 0u) << "the art's corner is the key colour";
    // Magenta: nothing in the art is magenta, so the black corner is drawn.
    EXPECT_EQ(Shot().pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(Mismatches(Shot(), 469, 1.0, 0xFF00FF), 0);
    btn->SetTransparentColor(0);
    EXPECT_EQ(Shot().pixel(0, 0), kGreen) << "the background shows through";
    EXPECT_EQ(Mismatches(Shot(), 469), 0);
}

TEST_F(BitmapButtonTest, CrispAtTwiceTheDensity)
{
    btn->SetTransparentColor(0);
    btn->LoadBitmaps(437, 438, 0, 0);
    btn->SizeToContent();
    // The size stays in logical pixels whatever the density: 65 x 24 here becomes 130 x 48 in the
    // picture taken at 2.0.
    EXPECT_EQ(btn->size(), QSize(65, 24));
    QImage shot = Snapshot(&dlg, btn, 2.0);
    EXPECT_EQ(shot.size(), QSize(130, 48));
    EXPECT_EQ(Mismatches(shot, 437, 2.0), 0) << "drawn from the 2x rendering, not scaled up";
}

TEST_F(BitmapButtonTest, ClickNeedsAReleaseOverTheButton)
{
    btn->LoadBitmaps(469, 470, 0, 0);
    btn->SizeToContent();
    int clickSignals = 0;
    // Adds one only when the signal carries this button's own id, so a wrong id shows up as a
    // missing count.
    QObject::connect(btn, &CButton::clicked, [&](int id) { clickSignals += id == IDC_PLAY; });

    Press(btn, QPoint(5, 5));
    EXPECT_TRUE(btn->IsPushed());
    Release(btn, QPoint(5, 5));
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(dlg.commands.size(), 1u);
    EXPECT_EQ(dlg.commands[0], std::make_pair(int(IDC_PLAY), BN_CLICKED));
    EXPECT_EQ(clickSignals, 1);

    Press(btn, QPoint(5, 5));
    // The button is 15 pixels wide, so x = 40 lies outside it while the left button is still held.
    Move(btn, QPoint(40, 5), true);
    EXPECT_FALSE(btn->IsPushed()) << "dragged off: pops out";
    Release(btn, QPoint(40, 5));
    EXPECT_EQ(dlg.commands.size(), 1u) << "released elsewhere: no click";

    Press(btn, QPoint(5, 5));
    Move(btn, QPoint(40, 5), true);
    Move(btn, QPoint(6, 6), true);
    EXPECT_TRUE(btn->IsPushed()) << "dragged back: pushed again";
    Release(btn, QPoint(6, 6));
    EXPECT_EQ(dlg.commands.size(), 2u);
}

// Key down only pushes the button in, and the command comes with key up. A check box differs: it
// already toggles on key down.
TEST_F(BitmapButtonTest, SpaceClicksOnRelease)
{
    btn->LoadBitmaps(469, 470, 0, 0);
    dlg.activateWindow();
    btn->setFocus();
    QTest::keyPress(btn, Qt::Key_Space);
    EXPECT_TRUE(btn->IsPushed());
    EXPECT_TRUE(dlg.commands.empty());
    QTest::keyRelease(btn, Qt::Key_Space);
    EXPECT_EQ(dlg.commands.size(), 1u);
}

TEST_F(BitmapButtonTest, ButtonStateMessages)
{
    btn->LoadBitmaps(469, 470, 0, 0);
    // GetState returns several flags in one value, the checked one among them, so the pushed bit
    // is masked out.
    EXPECT_EQ(btn->GetState() & BST_PUSHED, 0);
    btn->SetState(true);
    EXPECT_EQ(btn->GetState() & BST_PUSHED, BST_PUSHED);
    btn->SetCheck(1);
    EXPECT_EQ(btn->GetCheck(), 0) << "a push button has no check";
    // State set by the program sends no command; only the user's clicks do.
    EXPECT_TRUE(dlg.commands.empty());
}

// ------------------------------------------------------------------ CxSkinButton

class SkinCheckTest : public ::testing::Test {
protected:
    void SetUp() override { dlg.show(); ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg)); }
    // Makes a button showing 454 when unchecked and 455 when checked, with no other bitmaps. The
    // size is that of bitmap 454, 30 x 23, so callers place further buttons at least 40 pixels
    // apart to keep them from overlapping.
    CxSkinButton* Make(int id, unsigned style, int group = 0, QPoint at = QPoint(10, 10))
    {
        auto* b = new CxSkinButton;
        b->SetButtonStyle(style);
        b->SetGroup(group);
        b->LoadSkin(454, 455, 0, 0, 0, 0, 0, 0, 0);
        b->setGeometry(QRect(at, QSize(30, 23)));
        dlg.AddControl(id, b);
        // SetUp has already shown the dialog, and Qt does not show a child added to a visible
        // parent by itself.
        b->show();
        return b;
    }
    RecorderDialog dlg;
};

TEST_F(SkinCheckTest, KindFromStyle)
{
    // The kind comes from the low bits of the style: 0x10003 is a check box (2) like 0x3, and
    // 0x20009 a radio button (4) like 0x9, whatever the high bits hold.
    const std::pair<unsigned, int> table[] = {
        {BS_PUSHBUTTON, 0}, {0x1, 0}, {0x2, 0}, {BS_AUTOCHECKBOX, 2}, {0x4, 0},
        {BS_AUTORADIOBUTTON, 4}, {0x10003, 2}, {0x20009, 4}, {BS_OWNERDRAW, 2},
    };
    auto* b = Make(1, 0);
    // The same button takes every style in turn, so the kind must be worked out anew on each
    // SetButtonStyle and keep nothing of the last one.
    for (const auto& [style, kind] : table) {
        b->SetButtonStyle(style);
        EXPECT_EQ(b->GetKind(), kind) << std::hex << style;
    }
}

TEST_F(SkinCheckTest, CheckBoxTogglesBeforeTheParentHearsTheClick)
{
    auto* chk = Make(IDC_MUTE, BS_AUTOCHECKBOX);
    std::vector<int> seen;
    // Reads the check while the command is being delivered. Were the toggle made afterwards, the
    // list would be 0, 1 instead of 1, 0.
    dlg.onCommand = [&](int id) { seen.push_back(chk->GetCheck()); };
    QTest::mouseClick(chk, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(chk, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    ASSERT_EQ(dlg.commands.size(), 2u);
    EXPECT_EQ(dlg.commands[0], std::make_pair(int(IDC_MUTE), BN_CLICKED));
}

TEST_F(SkinCheckTest, ReleasedOutsideNeitherTogglesNorClicks)
{
    auto* chk = Make(IDC_MUTE, BS_AUTOCHECKBOX);
    Press(chk, QPoint(5, 5));
    EXPECT_TRUE(chk->IsPushed());
    // The button is 30 pixels wide, so x = 60 is outside.
    Move(chk, QPoint(60, 5), true);
    EXPECT_FALSE(chk->IsPushed());
    Release(chk, QPoint(60, 5));
    EXPECT_EQ(chk->GetCheck(), 0);
    EXPECT_TRUE(dlg.commands.empty());

    Press(chk, QPoint(5, 5));
    Move(chk, QPoint(60, 5), true);
    Move(chk, QPoint(4, 4), true);
    EXPECT_TRUE(chk->IsPushed()) << "back over the button: pushed again";
    Release(chk, QPoint(4, 4));
    EXPECT_EQ(chk->GetCheck(), 1);
    EXPECT_EQ(dlg.commands.size(), 1u);
}

TEST_F(SkinCheckTest, SpaceTogglesACheckBoxButOnlyClicksAPushButton)
{
    auto* chk = Make(IDC_REAR_MIRROR, BS_AUTOCHECKBOX);
    auto* push = Make(IDC_BRIGHTNESS_ICON, BS_PUSHBUTTON, 0, QPoint(60, 10));
    dlg.activateWindow();
    chk->setFocus();
    // The toggle and the command come apart here: the check changes on key down, but the parent
    // hears of it only on key up.
    QTest::keyPress(chk, Qt::Key_Space);
    EXPECT_EQ(chk->GetCheck(), 1) << "toggled on key down";
    EXPECT_TRUE(dlg.commands.empty());
    QTest::keyRelease(chk, Qt::Key_Space);
    EXPECT_EQ(dlg.commands.size(), 1u);

    push->setFocus();
    QTest::keyClick(push, Qt::Key_Space);
    EXPECT_EQ(push->GetCheck(), 0);
    ASSERT_EQ(dlg.commands.size(), 2u);
    EXPECT_EQ(dlg.commands[1].first, IDC_BRIGHTNESS_ICON);
}

TEST_F(SkinCheckTest, SetCheckRulesAndNoNotification)
{
    auto* push = Make(1, BS_PUSHBUTTON);
    auto* chk = Make(2, BS_AUTOCHECKBOX, 0, QPoint(60, 10));
    push->SetCheck(1);
    EXPECT_EQ(push->GetCheck(), 0);
    // Any non-zero value is kept as 1, so 5 reads back as 1, through the message and the state
    // bits as well.
    chk->SetCheck(5);
    EXPECT_EQ(chk->GetCheck(), 1);
    EXPECT_EQ(::SendMessage(chk, BM_GETCHECK), 1);
    EXPECT_EQ(chk->GetState() & BST_CHECKED, BST_CHECKED);
    chk->SetCheck(0);
    EXPECT_EQ(chk->GetCheck(), 0);
    EXPECT_TRUE(dlg.commands.empty());
}

TEST_F(SkinCheckTest, RadioGroupUnchecksTheOthersAMomentLater)
{
    auto* a = Make(1, BS_AUTORADIOBUTTON, 1, QPoint(10, 10));
    auto* b = Make(2, BS_AUTORADIOBUTTON, 1, QPoint(50, 10));
    auto* c = Make(3, BS_AUTORADIOBUTTON, 1, QPoint(90, 10));
    auto* other = Make(4, BS_AUTORADIOBUTTON, 2, QPoint(130, 10));
    a->SetCheck(1);
    other->SetCheck(1);
    // Delivers the unchecks posted so far, so that none of them is still waiting when the next
    // button is checked.
    Pump();
    // Until the queue is run a and b are both checked, so code that reads a group right after
    // SetCheck can find two.
    b->SetCheck(1);
    EXPECT_EQ(a->GetCheck(), 1) << "the uncheck is posted";
    Pump();
    EXPECT_EQ(a->GetCheck(), 0);
    EXPECT_EQ(b->GetCheck(), 1);
    EXPECT_EQ(c->GetCheck(), 0);
    EXPECT_EQ(other->GetCheck(), 1) << "another group";

    QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(c->GetCheck(), 1);
    QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(c->GetCheck(), 1) << "a radio button only checks";
    // A click goes the same posted way as SetCheck: b is cleared only once the queue has run.
    Pump();
    EXPECT_EQ(b->GetCheck(), 0);
}

TEST_F(SkinCheckTest, FocusLossWhilePressedReleasesTheCapture)
{
    auto* chk = Make(1, BS_AUTOCHECKBOX);
    auto* other = Make(2, BS_PUSHBUTTON, 0, QPoint(60, 10));
    dlg.activateWindow();
    Press(chk, QPoint(5, 5));
    ASSERT_TRUE(chk->HasCapture());
    ASSERT_TRUE(chk->IsLButtonDown());
    // Losing the focus ends the press as a whole: capture, button-down and pushed state all go.
    // The release that follows then finds no press to complete, and so neither toggles nor sends a
    // command.
    other->setFocus();
    EXPECT_FALSE(chk->HasCapture());
    EXPECT_FALSE(chk->IsLButtonDown());
    EXPECT_FALSE(chk->IsPushed());
    Release(chk, QPoint(5, 5));
    EXPECT_EQ(chk->GetCheck(), 0);
    EXPECT_TRUE(dlg.commands.empty());
}

// In a double click Qt sends the second press as a double-click event, so the button has to take
// that event as a press. The check goes 0, 1, 0 and each release sends its command.
TEST_F(SkinCheckTest, DoubleClickTogglesTwice)
{
    auto* chk = Make(1, BS_AUTOCHECKBOX);
    Press(chk, QPoint(5, 5));
    Release(chk, QPoint(5, 5));
    EXPECT_EQ(chk->GetCheck(), 1);
    DoubleClick(chk, QPoint(5, 5));
    Release(chk, QPoint(5, 5));
    EXPECT_EQ(chk->GetCheck(), 0);
    EXPECT_EQ(dlg.commands.size(), 2u);
}

TEST_F(SkinCheckTest, HoverClearedByAPress)
{
    auto* chk = Make(1, BS_AUTOCHECKBOX);
    Move(chk, QPoint(5, 5), false);
    EXPECT_TRUE(chk->IsHover());
    Press(chk, QPoint(5, 5));
    EXPECT_FALSE(chk->IsHover());
    Move(chk, QPoint(6, 6), true);
    EXPECT_FALSE(chk->IsHover()) << "no hover while held";
    Release(chk, QPoint(6, 6));
    // The release alone is not relied on to bring the hover back; a move with no button held does.
    Move(chk, QPoint(6, 6), false);
    EXPECT_TRUE(chk->IsHover());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chk, &leave);
    EXPECT_FALSE(chk->IsHover());
}

TEST_F(SkinCheckTest, DrawsNormalCheckedAndDisabledBitmaps)
{
    auto* chk = Make(1, BS_AUTOCHECKBOX);
    const uint32_t noKey = 0x1000000;
    EXPECT_EQ(Mismatches(Snapshot(&dlg, chk), 454, 1.0, noKey), 0);
    chk->SetCheck(1);
    EXPECT_EQ(Mismatches(Snapshot(&dlg, chk), 455, 1.0, noKey), 0);
    chk->SetCheck(0);
    // No disabled id: the disabled state draws the normal bitmap.
    chk->setEnabled(false);
    EXPECT_EQ(Mismatches(Snapshot(&dlg, chk), 454, 1.0, noKey), 0);

    // With a disabled bitmap of its own.
    chk->LoadSkin(448, 449, 0, 450, 0, 0, 0, 0, 0);
    // Mismatches compares only the shared area, so a button left at 30 x 23 would have just a
    // corner of the new bitmap checked.
    chk->resize(161, 24);
    EXPECT_EQ(Mismatches(Snapshot(&dlg, chk), 450, 1.0, noKey), 0);
    chk->setEnabled(true);
    EXPECT_EQ(Mismatches(Snapshot(&dlg, chk), 448, 1.0, noKey), 0);
}

TEST_F(SkinCheckTest, DisabledCaptionIsDrawn)
{
    auto* chk = Make(1, BS_AUTOCHECKBOX);
    chk->resize(161, 24);
    chk->LoadSkin(448, 449, 0, 0, 0, 0, 0, 0, 0);
    chk->setEnabled(false);
    // Both pictures are of the disabled button and differ only in the caption, so any difference
    // between them comes from the text.
    const QImage plain = Snapshot(&dlg, chk);
    chk->SetWindowText("Mirror");
    const QImage captioned = Snapshot(&dlg, chk);
    EXPECT_NE(plain, captioned);
}

TEST_F(SkinCheckTest, DrawModes)
{
    auto* b = Make(1, BS_PUSHBUTTON);
    b->resize(70, 40);  // larger than the 30 x 23 bitmap
    QImage bmp = LoadSkinBitmap(454).convertToFormat(QImage::Format_RGB32);

    b->LoadSkin(454, 455, 0, 0, 0, 0, 0, 0, 0);
    QImage own = Snapshot(&dlg, b);
    EXPECT_EQ(own.pixel(3, 3), bmp.pixel(3, 3));
    // The point (50, 30) lies inside the 70 x 40 button but beyond the 30 x 23 bitmap, so it tells
    // whether a mode fills the rest.
    EXPECT_EQ(own.pixel(50, 30), kGreen) << "mode 0 leaves the rest of the button to the parent";

    // The seventh argument is the draw mode; 2 repeats the bitmap from the top left corner.
    b->LoadSkin(454, 455, 0, 0, 0, 0, 2, 0, 0);
    EXPECT_EQ(b->DrawMode(), 2);
    QImage tiled = Snapshot(&dlg, b);
    EXPECT_EQ(tiled.pixel(30 + 3, 3), bmp.pixel(3, 3));
    // Tiles start every 30 pixels across and 23 down, so this is pixel (5, 4) of the third tile in
    // the second row. Only 10 of its 30 columns and 17 of its 23 rows fit in 70 x 40.
    EXPECT_EQ(tiled.pixel(60 + 5, 23 + 4), bmp.pixel(5, 4)) << "last tile cut to fit";

    b->LoadSkin(454, 455, 0, 0, 0, 0, 1, 0, 0);
    QImage stretched = Snapshot(&dlg, b);
    EXPECT_NE(stretched.pixel(50, 30), kGreen) << "mode 1 covers the whole button";

    // A mode out of range is brought to the nearest valid one: 7 becomes 2 and -3 becomes 0.
    b->LoadSkin(454, 455, 0, 0, 0, 0, 7, 0, 0);
    EXPECT_EQ(b->DrawMode(), 2);
    b->LoadSkin(454, 455, 0, 0, 0, 0, -3, 0, 0);
    EXPECT_EQ(b->DrawMode(), 0);
}

}  // namespace
