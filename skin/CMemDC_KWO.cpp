#include "skin/CMemDC_KWO.h"

#include <QPaintDevice>
#include <algorithm>
#include <cmath>

CMemDC_KWO::CMemDC_KWO(QPainter* target, const QRect& area, bool copyBackground, QColor background)
    : m_pTargetDC(target), m_rcArea(area)
{
    QPaintDevice* device = target ? target->device() : nullptr;
    const int type = device ? device->devType() : 0;
    m_bOffscreen = device && type != QInternal::Printer && type != QInternal::Picture;
    if (!m_bOffscreen)
        return;
    if (m_rcArea.isNull())
        m_rcArea = target->hasClipping() ? target->clipBoundingRect().toAlignedRect()
                                         : QRect(0, 0, device->width(), device->height());
    // Device pixels per logical pixel; a widget rendered into a denser image shows it as the
    // scale of the device transform.
    const qreal dpr = std::max(device->devicePixelRatioF(), std::abs(target->deviceTransform().m11()));
    m_bmpOffscreen = QImage(m_rcArea.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    m_bmpOffscreen.setDevicePixelRatio(dpr);
    // Starting transparent keeps the target's pixels (what the parent painted) where nothing is
    // drawn: the off-screen copy of the background.
    m_bmpOffscreen.fill(copyBackground ? QColor(Qt::transparent) : background);
    m_painter.begin(&m_bmpOffscreen);
    // Drawing uses the target's coordinates.
    m_painter.translate(-m_rcArea.topLeft());
}

CMemDC_KWO::~CMemDC_KWO()
{
    if (!m_bOffscreen)
        return;
    m_painter.end();
    m_pTargetDC->drawImage(m_rcArea.topLeft(), m_bmpOffscreen);
}
