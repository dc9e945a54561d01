// The skin artwork: every bitmap loads at the size the window's layout needs, keeps to its
// key-colour rules, and renders crisply at 200 %. With BBV_SKIN_PREVIEW_DIR set, the background
// and a sheet of every bitmap are written there as PNG files for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QPainter>
#include <set>

#include "resources/SkinBitmaps.h"

namespace {

struct SizeCase {
    int id;
    int w, h;
};

// Sizes from the window's normal layout (client pixels of each control).
const SizeCase kSizes[] = {
    {421, 975, 635}, {469, 15, 17}, {470, 15, 17}, {511, 15, 17}, {466, 19, 17}, {467, 19, 17},
    {489, 15, 17},   {490, 15, 17}, {472, 31, 17}, {473, 31, 17}, {478, 25, 16}, {479, 25, 16},
    {481, 25, 16},   {482, 25, 16}, {460, 31, 17}, {461, 31, 17}, {463, 65, 24}, {464, 65, 24},
    {437, 65, 24},   {438, 65, 24}, {457, 65, 24}, {458, 65, 24}, {445, 65, 24}, {446, 65, 24},
    {417, 65, 24},   {418, 65, 24}, {505, 117, 20}, {506, 117, 20}, {431, 161, 24}, {432, 161, 24},
    {433, 161, 24},  {428, 161, 24}, {429, 161, 24}, {430, 161, 24}, {440, 25, 25}, {441, 25, 25},
    {451, 25, 25},   {452, 25, 25}, {434, 25, 25}, {435, 25, 25}, {502, 25, 25}, {503, 25, 25},
    {484, 21, 21},   {485, 21, 21}, {496, 21, 21}, {497, 21, 21}, {425, 30, 20}, {426, 30, 20},
    {424, 24, 25},   {448, 161, 24}, {449, 161, 24}, {450, 161, 24}, {475, 161, 24}, {476, 161, 24},
    {477, 161, 24},  {486, 161, 24}, {487, 161, 24}, {488, 161, 24}, {454, 30, 23}, {455, 30, 23}, {495, 27, 22}, {494, 27, 22},
    {443, 390, 14},  {444, 390, 14}, {422, 81, 14}, {423, 81, 14}, {420, 14, 14}, {143, 64, 64},
};

// Bitmaps drawn with black as the transparent colour.
bool IsKeyedButton(int id)
{
    static const int kChecks[] = {448, 449, 450, 475, 476, 477, 486, 487, 488, 454, 455, 494, 495};
    static const int kOther[] = {143, 420, 421, 422, 423, 443, 444};
    for (int c : kChecks)
        if (c == id)
            return false;
    for (int c : kOther)
        if (c == id)
            return false;
    return true;
}

bool IsSliderPart(int id)
{
    return id == 420 || id == 422 || id == 423 || id == 443 || id == 444;
}

TEST(SkinArt, EveryBitmapHasTheLayoutSize)
{
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(HasSkinBitmap(c.id));
        EXPECT_EQ(SkinBitmapSize(c.id), QSize(c.w, c.h));
        QImage img = LoadSkinBitmap(c.id);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), QSize(c.w, c.h));
    }
    EXPECT_EQ(SkinBitmapIds().size(), std::size(kSizes));
}

TEST(SkinArt, UnknownIdGivesNullImage)
{
    EXPECT_FALSE(HasSkinBitmap(9999));
    EXPECT_TRUE(LoadSkinBitmap(9999).isNull());
    EXPECT_TRUE(SkinBitmapSize(9999).isEmpty());
}

TEST(SkinArt, ButtonsHaveTransparentAndVisiblePixels)
{
    for (int id : SkinBitmapIds()) {
        if (!IsKeyedButton(id))
            continue;
        SCOPED_TRACE(id);
        QImage img = LoadSkinBitmap(id);
        int key = 0, visible = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ((img.pixel(x, y) & 0xFFFFFF) == 0 ? key : visible)++;
        // The middle segments of the kind-button row fill their whole rectangle.
        if (id != 437 && id != 438 && id != 457 && id != 458 && id != 445 && id != 446) {
            EXPECT_GT(key, 0) << "no transparent pixel";
        }
        EXPECT_GT(visible, 0) << "nothing visible";
    }
}

TEST(SkinArt, OpaqueArtHasNoBlack)
{
    // Check boxes are drawn without a key: they must not contain the buttons' key colour either,
    // so the art can be shared between both kinds of control.
    for (int id : {448, 449, 450, 475, 476, 477, 486, 487, 488, 454, 455, 494, 495}) {
        SCOPED_TRACE(id);
        QImage img = LoadSkinBitmap(id);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ASSERT_NE(img.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
    }
}

TEST(SkinArt, SliderPartsTakeTheirKeyFromTheCorner)
{
    for (int id : {420, 422, 423, 443, 444}) {
        SCOPED_TRACE(id);
        QImage img = LoadSkinBitmap(id);
        const QRgb key = img.pixel(0, 0);
        int keyed = 0, visible = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                (img.pixel(x, y) == key ? keyed : visible)++;
        EXPECT_GT(keyed, 0);
        EXPECT_GT(visible, 0);
        // The track runs through the middle row; the corner colour stays outside the art.
        EXPECT_NE(img.pixel(img.width() / 2, img.height() / 2), key);
    }
}

TEST(SkinArt, RendersAtTwiceTheDensity)
{
    for (int id : {421, 469, 463, 443, 420}) {
        SCOPED_TRACE(id);
        QImage one = LoadSkinBitmap(id, 1.0);
        QImage two = LoadSkinBitmap(id, 2.0);
        EXPECT_EQ(two.size(), one.size() * 2);
        EXPECT_DOUBLE_EQ(two.devicePixelRatio(), 2.0);
        // The same key rules hold at the higher density.
        if (IsKeyedButton(id)) {
            EXPECT_EQ(two.pixel(0, 0) & 0xFFFFFF, 0u);
        }
        if (IsSliderPart(id)) {
            EXPECT_EQ(two.pixel(0, 0), one.pixel(0, 0));
        }
    }
}

// Preview sheets for a person (only with BBV_SKIN_PREVIEW_DIR).
TEST(SkinArt, WritesPreviewWhenAsked)
{
    const QString dir = qEnvironmentVariable("BBV_SKIN_PREVIEW_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "BBV_SKIN_PREVIEW_DIR not set";
    QDir().mkpath(dir);
    for (qreal dpr : {1.0, 2.0}) {
        const QString suffix = dpr == 1.0 ? "" : "@2x";
        ASSERT_TRUE(LoadSkinBitmap(421, dpr).save(dir + "/background" + suffix + ".png"));
        QImage sheet(QSize(900, 560) * dpr, QImage::Format_RGB32);
        sheet.setDevicePixelRatio(dpr);
        sheet.fill(QColor(0x1a, 0x1d, 0x23));
        QPainter p(&sheet);
        QFont f("Noto Sans CJK KR");
        f.setPixelSize(9);
        p.setFont(f);
        int x = 10, y = 10, rowH = 0;
        for (int id : SkinBitmapIds()) {
            if (id == 421)
                continue;
            QImage img = LoadSkinBitmap(id, dpr);
            // Key pixels shown as the panel colour, as the controls draw them.
            QImage shown = img.convertToFormat(QImage::Format_ARGB32);
            const QRgb key = IsSliderPart(id) ? img.pixel(0, 0) : (IsKeyedButton(id) ? 0xFF000000 : 0x1);
            for (int yy = 0; yy < shown.height(); ++yy)
                for (int xx = 0; xx < shown.width(); ++xx)
                    if ((shown.pixel(xx, yy) | 0xFF000000) == key)
                        shown.setPixel(xx, yy, 0);
            const QSize s = SkinBitmapSize(id);
            if (x + s.width() + 10 > 900) {
                x = 10;
                y += rowH + 22;
                rowH = 0;
            }
            p.drawImage(QPoint(x, y), shown);
            p.setPen(QColor(120, 128, 140));
            p.drawText(QPoint(x, y + s.height() + 11), QString::number(id));
            x += std::max(s.width(), 24) + 12;
            rowH = std::max(rowH, s.height());
        }
        p.end();
        ASSERT_TRUE(sheet.save(dir + "/sheet" + suffix + ".png"));

        // The normal layout put together: background, buttons at their places, sliders.
        QImage mock = LoadSkinBitmap(421, dpr).convertToFormat(QImage::Format_RGB32);
        QPainter m(&mock);
        auto put = [&](int id, int px, int py) {
            QImage img = LoadSkinBitmap(id, dpr).convertToFormat(QImage::Format_ARGB32);
            const QRgb key = IsSliderPart(id) ? img.pixel(0, 0) : (IsKeyedButton(id) ? 0xFF000000 : 0x1);
            for (int yy = 0; yy < img.height(); ++yy)
                for (int xx = 0; xx < img.width(); ++xx)
                    if ((img.pixel(xx, yy) | 0xFF000000) == key)
                        img.setPixel(xx, yy, 0);
            m.drawImage(QPoint(px, py), img);
        };
        const int places[][3] = {
            {496, 431, 471}, {484, 546, 471}, {454, 599, 470}, {425, 484, 472}, {440, 922, 5},
            {451, 898, 5},   {434, 946, 5},   {431, 326, 38},  {428, 485, 38},  {476, 650, 246},
            {448, 809, 246}, {464, 650, 38},  {437, 714, 38},  {457, 778, 38},  {445, 842, 38},
            {417, 906, 38},  {505, 825, 218}, {466, 28, 473},  {489, 87, 474},  {472, 137, 473},
            {478, 198, 473}, {511, 261, 473}, {481, 313, 473}, {460, 368, 473}, {443, 92, 432},
            {422, 715, 474}, {424, 832, 472}, {495, 684, 472}, {422, 864, 474},
        };
        for (const auto& pl : places)
            put(pl[0], pl[1], pl[2]);
        put(444, 92, 432);  // active part left of the thumb
        put(420, 92 + 150 - 7, 432);
        put(420, 715 + 40 - 7, 474);
        put(420, 864 + 40 - 7, 474);
        QFont lf("Noto Sans CJK KR");
        lf.setPixelSize(11);
        m.setFont(lf);
        m.setPen(Qt::white);
        m.drawText(QRect(25, 433, 56, 14), Qt::AlignCenter, "00:01:23");
        m.drawText(QRect(495, 433, 56, 14), Qt::AlignCenter, "00:01:00");
        m.setPen(QColor(255, 0, 0));
        m.drawText(QRect(580, 433, 56, 14), Qt::AlignCenter, "42Km/h");
        m.end();
        ASSERT_TRUE(mock.save(dir + "/layout" + suffix + ".png"));
    }
}

}  // namespace

// The words on the art follow the language: every bitmap with words has its own Korean
// drawing at the same size; the others are the same in both languages.
TEST(SkinArt, WordsFollowTheLanguage)
{
    const std::set<int> worded = {417, 418, 421, 428, 429, 430, 431, 432, 433, 437, 438, 445, 446, 448, 449,
                                  450, 457, 458, 463, 464, 475, 476, 477, 486, 487, 488, 505, 506};
    for (int id : SkinBitmapIds()) {
        SCOPED_TRACE(id);
        SetSkinLanguage(0x0409);
        const QImage english = LoadSkinBitmap(id);
        SetSkinLanguage(0x0412);
        const QImage korean = LoadSkinBitmap(id);
        SetSkinLanguage(0x0409);
        ASSERT_FALSE(english.isNull());
        EXPECT_EQ(korean.size(), english.size());
        EXPECT_EQ(korean != english, worded.count(id) == 1);
    }
    // The two names of the small slot's box differ.
    EXPECT_NE(LoadSkinBitmap(IDB_CHK_FRONT), LoadSkinBitmap(IDB_CHK_REAR));
}
