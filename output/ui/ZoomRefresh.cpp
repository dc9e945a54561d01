#include "output/ui/ZoomRefresh.h"

#include <QPainter>
#include <vector>

QRect ZoomSourceRect(QSize screen, QPoint pointer, QSize client, int zoom)
{
    if (zoom < 1)
        zoom = 1;
    const int sw = client.width() / zoom;
    const int sh = client.height() / zoom;
    int x = pointer.x() - sw / 2;
    int y = pointer.y() - sh / 2;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    if (x + sw > screen.width())
        x = screen.width() - sw;
    if (y + sh > screen.height())
        y = screen.height() - sh;
    return QRect(x, y, sw, sh);
}

QImage ZoomRefresh(const ZoomScreen& screen, QPoint pointer, const QRect& client, int zoom)
{
    const int dw = client.width(), dh = client.height();
    if (dw <= 0 || dh <= 0)
        return QImage();
    const QRect src = ZoomSourceRect(screen.size, pointer, client.size(), zoom);
    QImage out(dw, dh, QImage::Format_RGB32);
    out.fill(Qt::black);
    if (src.width() <= 0 || src.height() <= 0)
        return out;  // a client smaller than the zoom: nothing to stretch from

    // The source region of the screen copy: what the picture holds of it, inside the screen;
    // black elsewhere (a screen smaller than the region).
    QImage patch(src.size(), QImage::Format_RGB32);
    patch.fill(Qt::black);
    const QRect onScreen(QPoint(0, 0), screen.size);
    const QRect held = QRect(screen.origin, screen.picture.size()).intersected(onScreen).intersected(src);
    QPainter p(&patch);
    if (!held.isEmpty()) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(held.topLeft() - src.topLeft(), screen.picture, held.translated(-screen.origin));
    }
    // The magnifier's own rectangle, as far as it lies on the screen copy.
    const QRect own = client.intersected(onScreen).intersected(src);
    if (!own.isEmpty())
        p.fillRect(own.translated(-src.topLeft()), QColor::fromRgb(kZoomOwnAreaGrey));
    p.end();

    // Nearest-neighbour stretch.
    std::vector<int> column(static_cast<size_t>(dw));
    for (int x = 0; x < dw; ++x)
        column[size_t(x)] = int(int64_t(x) * src.width() / dw);
    for (int y = 0; y < dh; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(patch.constScanLine(int(int64_t(y) * src.height() / dh)));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < dw; ++x)
            o[x] = in[column[size_t(x)]];
    }
    return out;
}
