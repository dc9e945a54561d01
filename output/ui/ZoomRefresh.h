#pragma once
// One refresh of the magnifier as a pure function of the screen picture, the pointer and the
// magnifier's own client rectangle, so that every pixel it shows can be checked without a
// display. Any thread; no state.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

// The primary screen as the refresh reads it: its size in pixels, and a picture of the whole
// screen or of a part of it whose top-left pixel is at `origin` on the screen. Pixels that the
// picture does not hold read as black.
struct ZoomScreen {
    QSize size;
    QImage picture;
    QPoint origin;
};

// The region of the screen that one refresh magnifies: half the client size (rounded down) for
// a zoom of 2, centred on the pointer, then pulled back inside the screen: x and y below 0
// become 0, then a region running past the right or bottom edge ends at it. On a screen
// smaller than the region the origin goes negative (the region sticks out on the left/top).
QRect ZoomSourceRect(QSize screen, QPoint pointer, QSize client, int zoom);

// The picture the magnifier shows: the source region of the screen copy, with the magnifier's
// own client rectangle (`client`, in screen pixels) filled with RGB(150, 150, 150) so that it
// never magnifies itself, stretched to the client size by nearest neighbour (destination pixel
// i takes source pixel i * sw / dw). Format_RGB32, client-sized; null for an empty client.
QImage ZoomRefresh(const ZoomScreen& screen, QPoint pointer, const QRect& client, int zoom);

// The grey of the magnifier's own area.
constexpr QRgb kZoomOwnAreaGrey = 0xFF969696u;
