/*
 * Turns a COLORREF into a QColor and builds a line's pen and brush from it; the pen is cosmetic,
 * so painter scaling leaves its width alone.
 */
#include "telemetry_view/CGraphLine.h"

QColor ColorFromColorRef(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

CGraphLine::CGraphLine(COLORREF color, int width)
    : m_crColor(color), m_pen(ColorFromColorRef(color), width, Qt::SolidLine), m_brush(ColorFromColorRef(color))
{
    m_pen.setCosmetic(true);
}
