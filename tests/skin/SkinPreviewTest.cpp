// The skin as the window shows it: real controls at their normal-layout places over the
// background, rendered at 100 % and 200 %. The picture files are written only when
// BBV_SKIN_PREVIEW_DIR is set (for a person to look at); the checks always run.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QTest>

#include "mainwnd/ControlIds.h"
#include "platform/ui/CDialogBase.h"
#include "resources/SkinBitmaps.h"
#include "skin/CBitmapButtonTrans.h"
#include "skin/CBitmapSlider.h"
#include "skin/CxSkinButton.h"

namespace {

// Builds the window's normal layout from real skin controls on a BackgroundDialog, renders it into
// an image at 100 % and 200 %, and compares chosen pixels with the source bitmaps. The dialog
// paints only the background art; buttons, check boxes and sliders are child widgets drawn on top
// by the same render() call. Tables give each control its bitmap ids and its client position, and
// loops turn the rows into controls. The states set before rendering, such as the pressed button,
// decide which picture the pixel checks expect.
class BackgroundDialog : public CDialogBase {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // When render() draws into an image, the scale of that image reaches the painter's
        // transform but not necessarily the widget's own ratio. Taking the larger of the two picks
        // the 200 % art for the second pass; otherwise the 100 % art would be stretched and the
        // background comparison could fail.
        const qreal dpr = std::max(devicePixelRatioF(), p.deviceTransform().m11());
        p.drawImage(QPoint(0, 0), LoadSkinBitmap(IDB_BACKGROUND, dpr));
    }
};

// The three picture fields are skin bitmap ids, with 0 where a button has no such picture; x and y
// are client pixels at 100 %.
struct ButtonPlace {
    int id, normal, pressed, disabled, x, y;
};

TEST(SkinPreview, NormalLayoutWithRealControls)
{
    BackgroundDialog dlg;
    dlg.resize(975, 635);
    const ButtonPlace buttons[] = {
        {IDC_ZOOM, 496, 497, 0, 431, 471}, {IDC_SETTINGS, 484, 485, 0, 546, 471}, {IDC_CAPTURE, 425, 426, 0, 484, 472},
        {IDC_FULLSCREEN, 440, 441, 0, 922, 5},   {IDC_MINIMIZE, 451, 452, 0, 898, 5},   {IDC_CLOSE, 434, 435, 0, 946, 5},
        {IDC_SWAP, 431, 432, 433, 326, 38}, {IDC_MAP_ENLARGE, 428, 429, 430, 485, 38}, {IDC_DRIVING, 463, 464, 0, 650, 38},
        {IDC_EVENT, 437, 438, 0, 714, 38},  {IDC_PARKING, 457, 458, 0, 778, 38},  {IDC_USER, 445, 446, 0, 842, 38},
        {IDC_ALL, 417, 418, 0, 906, 38},  {IDC_DOWNLOAD, 505, 506, 0, 825, 218}, {IDC_OPEN, 466, 467, 0, 28, 473},
        {IDC_STOP, 489, 490, 0, 87, 474},  {IDC_PREV, 472, 473, 0, 137, 473}, {IDC_BACK, 478, 479, 0, 198, 473},
        {IDC_PLAY, 469, 470, 0, 261, 473}, {IDC_FORWARD, 481, 482, 0, 313, 473}, {IDC_NEXT, 460, 461, 0, 368, 473},
        {IDC_BRIGHTNESS_ICON, 424, 0, 0, 832, 472},
    };
    for (const ButtonPlace& b : buttons) {
        auto* btn = new CBitmapButtonTrans;
        btn->SetTransparentColor(0);
        // Bitmap 424 is the only picture of its control, so it passes 0 for the third id as well.
        // The other buttons repeat their normal picture there.
        ASSERT_TRUE(btn->LoadBitmaps(b.normal, b.pressed, b.normal == 424 ? 0 : b.normal, b.disabled));
        // Must follow LoadBitmaps, because the size comes from the loaded picture.
        btn->SizeToContent();
        dlg.AddControl(b.id, btn);
        btn->move(b.x, b.y);
    }
    dlg.GetDlgItem(IDC_SWAP)->setEnabled(false);  // disabled until a recording is open
    // The pixel check for bitmap 464 below depends on this pressed state.
    static_cast<CButton*>(dlg.GetDlgItem(IDC_DRIVING))->SetState(true);

    struct CheckPlace {
        int id, normal, checked, disabled, border, x, y, check;
    };
    const CheckPlace checks[] = {
        {IDC_REAR_CHOICE, 475, 476, 477, 0, 650, 246, 1}, {IDC_MAP_CHOICE, 448, 449, 450, 0, 809, 246, 0},
        {IDC_REAR_MIRROR, 454, 455, 0, 1, 599, 470, 0},   {IDC_MUTE, 495, 494, 0, 1, 684, 472, 0},
    };
    for (const CheckPlace& c : checks) {
        auto* chk = new CxSkinButton;
        chk->SetButtonStyle(BS_AUTOCHECKBOX);
        chk->LoadSkin(c.normal, c.checked, 0, c.disabled, 0, 0, 0, c.border, 0);
        // The size is taken from the normal picture here, where the buttons above use
        // SizeToContent.
        chk->setGeometry(c.x, c.y, SkinBitmapSize(c.normal).width(), SkinBitmapSize(c.normal).height());
        dlg.AddControl(c.id, chk);
        chk->SetCheck(c.check);
    }
    struct SliderPlace {
        int id, channel, active, x, y, min, max, value;
    };
    const SliderPlace sliders[] = {
        {IDC_SLIDER_SEEK, 443, 444, 92, 432, 0, 60, 23}, {IDC_SLIDER_VOLUME, 422, 423, 715, 474, 0, 99, 50},
        {IDC_SLIDER_BRIGHTNESS, 422, 423, 864, 474, -5, 5, 0},
    };
    for (const SliderPlace& s : sliders) {
        auto* sl = new CBitmapSlider;
        ASSERT_TRUE(sl->SetChannelBitmaps(s.channel, s.active, true, CSkinBitmap::kKeyFromPixel, 0, 0));
        ASSERT_TRUE(sl->SetThumbBitmaps(420, 420, true, CSkinBitmap::kKeyFromPixel, 0, 0));
        sl->ShowFocusFrame(false, false);
        // The range has to be set before the value: SetValue clamps to the current range, while a
        // later range change would leave the value as it is. For the seek bar, 23 in 0..60 puts
        // the thumb centre at 7 + 23 * 376 / 60 = 151, which is client x 243.
        sl->SetValueRange(s.min, s.max, false);
        sl->SetValue(s.value);
        dlg.AddControl(s.id, sl);
        sl->move(s.x, s.y);
    }

    const QString dir = qEnvironmentVariable("BBV_SKIN_PREVIEW_DIR");
    for (qreal dpr : {1.0, 2.0}) {
        QImage img(dlg.size() * dpr, QImage::Format_RGB32);
        // With the ratio set before rendering, the dialog still draws in its 975 x 635 layout
        // units while the second image holds 1950 x 1270 pixels.
        img.setDevicePixelRatio(dpr);
        dlg.render(&img);
        // A transparent corner of the close button shows the title bar beneath it.
        const QImage bg = LoadSkinBitmap(IDB_BACKGROUND, dpr);
        // img.pixel() takes device pixels, so the layout position is scaled by hand: (946, 5)
        // becomes (1892, 10) at 200 %.
        EXPECT_EQ(img.pixel(int(946 * dpr), int(5 * dpr)), bg.pixel(int(946 * dpr), int(5 * dpr)));
        // The pressed kind button shows its pressed art.
        EXPECT_EQ(img.pixel(int(680 * dpr), int(41 * dpr)), LoadSkinBitmap(464, dpr).pixel(int(30 * dpr), int(3 * dpr)));
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            ASSERT_TRUE(img.save(dir + (dpr == 1.0 ? "/window.png" : "/window@2x.png")));
        }
    }
}

}  // namespace
