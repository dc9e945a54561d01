#pragma once
// The off-screen drawing context of one paint: drawing goes into an image of the area (at the
// target's device pixel ratio, in the target's coordinates) and reaches the target in one copy
// when the object is destroyed, so the widget never shows a half-drawn picture.
// copyBackground: start from the target's current pixels under the area, i.e. transparent, so
// what the parent painted beneath the widget stays visible where nothing is drawn; otherwise
// start filled with the background colour given.
// When the target is not a raster device (a printer, a picture) drawing goes straight to it.
// Lives for one paint; UI thread only.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

class CMemDC_KWO {
public:
    CMemDC_KWO(QPainter* target, const QRect& area, bool copyBackground, QColor background = Qt::black);
    ~CMemDC_KWO();
    CMemDC_KWO(const CMemDC_KWO&) = delete;
    CMemDC_KWO& operator=(const CMemDC_KWO&) = delete;

    QPainter* operator->() { return Painter(); }
    QPainter* Painter() { return m_bOffscreen ? &m_painter : m_pTargetDC; }
    const QImage& Offscreen() const { return m_bmpOffscreen; }  // valid while off-screen
    bool IsOffscreen() const { return m_bOffscreen; }
    QRect Area() const { return m_rcArea; }

private:
    QPainter* m_pTargetDC;
    QImage m_bmpOffscreen;
    QPainter m_painter;
    QRect m_rcArea;
    bool m_bOffscreen;
};
