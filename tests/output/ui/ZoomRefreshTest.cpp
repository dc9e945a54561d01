// The magnifier's refresh as a pure function: which region of the screen it reads for a
// pointer and a client rectangle, and every pixel it then shows.
#include <gtest/gtest.h>

#include <string>

#include "output/ui/ZoomRefresh.h"

namespace {

// A screen whose every pixel names its own place: red = x mod 256, green = y mod 256,
// blue = 16 * (x / 256) + y / 256. Unique below 2304 x 2304 and never the magnifier's grey.
QRgb ScreenCode(int x, int y)
{
    return qRgb(x & 255, y & 255, (x >> 8) * 16 + (y >> 8));
}

QImage CodedScreen(QSize size, QRect part = QRect())
{
    if (part.isNull())
        part = QRect(QPoint(0, 0), size);
    QImage img(part.size(), QImage::Format_RGB32);
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            img.setPixel(x, y, ScreenCode(part.x() + x, part.y() + y));
    return img;
}

// What the magnifier must show at (i, j): the screen pixel that the nearest-neighbour stretch
// of `src` to the client size picks; grey where that pixel is under the magnifier's own client
// rectangle, black where it lies off the screen.
QRgb Expected(QSize screen, QRect src, QRect client, int i, int j)
{
    const int sx = src.x() + int(int64_t(i) * src.width() / client.width());
    const int sy = src.y() + int(int64_t(j) * src.height() / client.height());
    if (sx < 0 || sy < 0 || sx >= screen.width() || sy >= screen.height())
        return qRgb(0, 0, 0);
    if (client.contains(sx, sy))
        return kZoomOwnAreaGrey;
    return ScreenCode(sx, sy);
}

struct Case {
    const char* name;
    QSize screen;
    QPoint pointer;
    QRect client;   // the magnifier's client rectangle in screen pixels
    QRect source;   // the region it must read (worked out by hand)
    int greyShown;  // how many pixels of the picture must be the flat grey
};

const QSize kScreen(1280, 1024);
const QRect kClient(850, 465, 425, 330);  // half of it: 212 x 165

const Case kCases[] = {
    {"top-left corner", kScreen, {0, 0}, kClient, {0, 0, 212, 165}, 0},
    {"centred", kScreen, {400, 300}, kClient, {294, 218, 212, 165}, 0},
    {"near the right edge", kScreen, {1275, 300}, kClient, {1068, 218, 212, 165}, 0},
    {"near the bottom edge", kScreen, {400, 1020}, kClient, {294, 859, 212, 165}, 0},
    {"bottom-right corner", kScreen, {1279, 1023}, kClient, {1068, 859, 212, 165}, 0},
    {"left of the primary screen", kScreen, {-500, 300}, kClient, {0, 218, 212, 165}, 0},
    {"right of the primary screen", kScreen, {2000, -40}, kClient, {1068, 0, 212, 165}, 0},
    // Source (894, 518, 212, 165) lies inside the client: all of it flat grey.
    {"over the magnifier", kScreen, {1000, 600}, kClient, {894, 518, 212, 165}, 425 * 330},
    // Source (744, 383); the client covers its columns 106..211 and rows 82..164, which the
    // stretch shows as columns 213..424 and rows 164..329 (source column c fills 2c, 2c + 1,
    // the last source row also the odd last row).
    {"at the magnifier's corner", kScreen, {850, 465}, kClient, {744, 383, 212, 165}, 212 * 166},
    {"odd width", kScreen, {500, 500}, {0, 0, 427, 330}, {394, 418, 213, 165}, 0},
    {"odd width and height", kScreen, {500, 500}, {0, 0, 427, 333}, {394, 417, 213, 166}, 0},
    {"odd client at the edge", kScreen, {1279, 1023}, {0, 0, 425, 331}, {1068, 859, 212, 165}, 0},
    {"three pixels", kScreen, {10, 10}, {600, 600, 3, 3}, {10, 10, 1, 1}, 0},
    // The region is larger than the screen: after the right/bottom rule the origin goes
    // negative and what lies off the screen is black.
    {"screen smaller than the region", {200, 100}, {50, 50}, kClient, {-12, -65, 212, 165}, 0},
    {"screen smaller, magnifier on it", {200, 100}, {50, 50}, {20, 10, 425, 330}, {-12, -65, 212, 165},
     // Screen columns 20..199 and rows 10..99 are under the client: source columns 32..211
     // and rows 75..164, shown as columns 65..424 and rows 150..329.
     360 * 180},
};

TEST(ZoomRefreshTest, SourceRegionAndEveryPixelShown)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZoomSourceRect(c.screen, c.pointer, c.client.size(), 2), c.source);

        const ZoomScreen whole{c.screen, CodedScreen(c.screen), {0, 0}};
        const QImage shown = ZoomRefresh(whole, c.pointer, c.client, 2);
        ASSERT_EQ(shown.size(), c.client.size());
        int grey = 0, wrong = 0;
        std::string firstWrong;
        for (int j = 0; j < shown.height(); ++j)
            for (int i = 0; i < shown.width(); ++i) {
                const QRgb got = shown.pixel(i, j);
                grey += got == kZoomOwnAreaGrey;
                if (got != Expected(c.screen, c.source, c.client, i, j) && wrong++ == 0)
                    firstWrong = std::to_string(i) + "," + std::to_string(j);
            }
        EXPECT_EQ(wrong, 0) << "first wrong pixel at " << firstWrong;
        EXPECT_EQ(grey, c.greyShown);

        // A picture of only the region that the refresh reads gives the same pixels as one of
        // the whole screen.
        const QRect read = c.source.intersected(QRect(QPoint(0, 0), c.screen));
        const ZoomScreen part{c.screen, CodedScreen(c.screen, read), read.topLeft()};
        EXPECT_EQ(ZoomRefresh(part, c.pointer, c.client, 2), shown);
    }
}

TEST(ZoomRefreshTest, EachScreenPixelBecomesATwoByTwoBlock)
{
    const ZoomScreen whole{kScreen, CodedScreen(kScreen), {0, 0}};
    // An even client of 424 x 330 reads the source (294, 218, 212, 165): shown pixel
    // (2c + dx, 2r + dy) is screen pixel (294 + c, 218 + r).
    const QImage shown = ZoomRefresh(whole, {400, 300}, QRect(850, 465, 424, 330), 2);
    struct Probe { int c, r; };
    for (const Probe p : {Probe{0, 0}, Probe{1, 0}, Probe{0, 1}, Probe{105, 81}, Probe{211, 164}})
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                EXPECT_EQ(shown.pixel(2 * p.c + dx, 2 * p.r + dy), ScreenCode(294 + p.c, 218 + p.r))
                    << p.c << "," << p.r << " +" << dx << "," << dy;
}

TEST(ZoomRefreshTest, NoPictureMeansBlackAndEmptyClientMeansNothing)
{
    // A grab that gave nothing: black, and the own area still grey.
    const ZoomScreen none{kScreen, QImage(), {0, 0}};
    const QImage shown = ZoomRefresh(none, {850, 465}, kClient, 2);
    ASSERT_EQ(shown.size(), kClient.size());
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(424, 329), kZoomOwnAreaGrey);

    struct Small { QSize client; bool null; QRgb first; };
    for (const Small s : {Small{{0, 0}, true, 0}, Small{{0, 10}, true, 0}, Small{{1, 1}, false, qRgb(0, 0, 0)}}) {
        const QImage img = ZoomRefresh({kScreen, CodedScreen(kScreen), {0, 0}}, {5, 5}, QRect({0, 0}, s.client), 2);
        EXPECT_EQ(img.isNull(), s.null) << s.client.width() << "x" << s.client.height();
        if (!s.null) {
            EXPECT_EQ(img.pixel(0, 0), s.first) << "a source of 0 x 0 shows nothing of the screen";
        }
    }
}

}  // namespace
