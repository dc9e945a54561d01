#pragma once
// One skin bitmap held by a control: loaded by resource id, rendered again whenever the widget's
// device pixel ratio changes, and optionally drawn through a mask made from a key colour (pixels
// of exactly that colour are not drawn and leave the target as it was).
// Owned by one control; UI thread only.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/ui/WinDefs.h"

class QPainter;

class CSkinBitmap {
public:
    // Key value meaning "the colour of the bitmap's pixel at the key position".
    static constexpr COLORREF kKeyFromPixel = 0xFF000000;

    bool Load(int resourceId);  // false (and unloaded) for an unknown id
    void Delete();
    bool IsLoaded() const { return m_id != 0; }
    int Id() const { return m_id; }
    QSize Size() const { return m_size; }  // logical pixels
    int Width() const { return m_size.width(); }
    int Height() const { return m_size.height(); }

    // Makes the mask: pixels of colour key (COLORREF, or kKeyFromPixel with the logical position
    // keyPos) become transparent. ClearMask draws opaque again.
    void PrepareMask(COLORREF key, QPoint keyPos = QPoint(0, 0));
    void ClearMask();
    bool HasMask() const { return m_masked; }
    COLORREF KeyColor() const { return m_key; }  // the key (from a pixel: once drawn)
    COLORREF KeyArgument() const { return m_keyArg; }

    // Picture for the device pixel ratio: opaque (Format_RGB32) or, with a mask, premultiplied
    // ARGB whose key pixels have alpha 0. devicePixelRatio() of the result is dpr.
    const QImage& Image(qreal dpr);

    // Draws the part source (logical, of this bitmap; empty = all) at logical position at.
    void Draw(QPainter& p, QPoint at, QRect source = QRect());
    // Draws the whole bitmap stretched over target.
    void DrawStretched(QPainter& p, const QRect& target);

private:
    int m_id = 0;
    QSize m_size;
    bool m_masked = false;
    COLORREF m_keyArg = 0;
    QPoint m_keyPos;
    COLORREF m_key = 0;
    qreal m_dpr = 0;  // ratio m_image was made for
    QImage m_image;
};
