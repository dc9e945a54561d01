#include "skin/CSkinBitmap.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "resources/SkinBitmaps.h"

namespace {

QRgb ToRgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Device pixels per logical pixel of the painter's target: the device's ratio, or the scale of
// the device transform when the widget is rendered into another device (an image at 2x).
qreal EffectiveDpr(QPainter& p)
{
    const qreal device = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const qreal scale = std::abs(p.deviceTransform().m11());
    return std::max(device, scale > 0 ? scale : 1.0);
}

}  // namespace

bool CSkinBitmap::Load(int resourceId)
{
    Delete();
    if (resourceId == 0 || !HasSkinBitmap(resourceId))
        return false;
    m_id = resourceId;
    m_size = SkinBitmapSize(resourceId);
    return true;
}

void CSkinBitmap::Delete()
{
    m_id = 0;
    m_size = QSize();
    m_masked = false;
    m_dpr = 0;
    m_image = QImage();
}

void CSkinBitmap::PrepareMask(COLORREF key, QPoint keyPos)
{
    m_masked = true;
    m_keyArg = key;
    m_keyPos = keyPos;
    m_key = key == kKeyFromPixel ? 0 : (key & 0xFFFFFF);  // a pixel's key is resolved at Image()
    m_dpr = 0;  // made again at the next Image()
}

void CSkinBitmap::ClearMask()
{
    m_masked = false;
    m_dpr = 0;
}

const QImage& CSkinBitmap::Image(qreal dpr)
{
    if (dpr <= 0)
        dpr = 1;
    if (!IsLoaded() || (m_dpr == dpr && !m_image.isNull()))
        return m_image;
    QImage img = LoadSkinBitmap(m_id, dpr).convertToFormat(QImage::Format_RGB32);
    if (m_masked && !img.isNull()) {
        // The key: the given colour, or the colour at the key position (logical -> device).
        QRgb key;
        if (m_keyArg == kKeyFromPixel) {
            QPoint at(int(std::floor(m_keyPos.x() * dpr)), int(std::floor(m_keyPos.y() * dpr)));
            at.setX(qBound(0, at.x(), img.width() - 1));
            at.setY(qBound(0, at.y(), img.height() - 1));
            key = img.pixel(at) | 0xFF000000u;
            m_key = RGB(qRed(key), qGreen(key), qBlue(key));
        } else {
            key = ToRgb(m_keyArg) | 0xFF000000u;
            m_key = m_keyArg & 0xFFFFFF;
        }
        // Mask in the alpha channel: key pixels become fully transparent (drawing them leaves
        // the target untouched), all others opaque.
        QImage masked = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < masked.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(masked.scanLine(y));
            for (int x = 0; x < masked.width(); ++x)
                if ((row[x] | 0xFF000000u) == key)
                    row[x] = 0;
        }
        img = masked;
    }
    img.setDevicePixelRatio(dpr);
    m_image = img;
    m_dpr = dpr;
    return m_image;
}

void CSkinBitmap::Draw(QPainter& p, QPoint at, QRect source)
{
    if (!IsLoaded())
        return;
    const qreal dpr = EffectiveDpr(p);
    const QImage& img = Image(dpr);
    if (source.isNull())
        source = QRect(QPoint(0, 0), m_size);
    source = source.intersected(QRect(QPoint(0, 0), m_size));
    if (source.isEmpty())
        return;
    // Device-pixel source rectangle: the image has dpr device pixels per logical pixel.
    QRectF src(source.x() * img.devicePixelRatio(), source.y() * img.devicePixelRatio(),
               source.width() * img.devicePixelRatio(), source.height() * img.devicePixelRatio());
    QPainter::CompositionMode old = p.compositionMode();
    p.setCompositionMode(m_masked ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
    p.drawImage(QRectF(at, source.size()), img, src);
    p.setCompositionMode(old);
}

void CSkinBitmap::DrawStretched(QPainter& p, const QRect& target)
{
    if (!IsLoaded() || target.isEmpty())
        return;
    const qreal dpr = EffectiveDpr(p);
    const QImage& img = Image(dpr);
    QPainter::CompositionMode old = p.compositionMode();
    p.setCompositionMode(m_masked ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
    p.drawImage(QRectF(target), img, QRectF(img.rect()));
    p.setCompositionMode(old);
}
