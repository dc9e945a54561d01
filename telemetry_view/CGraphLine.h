#pragma once
// One polyline of the G-sensor graph: its colour, pen and brush and a ring of 1024 scaled
// values (pixels above the plot bottom). Allocated, owned and deleted by CGraphStatic; the
// main window keeps plain pointers to it as handles. UI thread only.
#include <QBrush>
#include <QColor>
#include <QPen>
#include <cstdint>

using COLORREF = uint32_t;  // 0x00BBGGRR

// The colour a COLORREF names.
QColor ColorFromColorRef(COLORREF c);

class CGraphLine {
public:
    static constexpr int kValues = 1024;

    CGraphLine(COLORREF color, int width);

    COLORREF m_crColor;
    int m_bVisible = 1;  // 0: skipped when drawing
    QPen m_pen;          // solid, of the line's width and colour
    QBrush m_brush;      // solid, of the colour
    int m_anValues[kValues] = {};
    int m_nCount = 0;  // index of the next value to write; also the number of values drawn
};
