/*
 * Keeps lines of scaled values and paints them into an off-screen image that paintEvent copies to
 * the window. PreSubclassWindow must come first: it makes the image, without which Redraw returns
 * at once, and it resets step and division, so SetStep and SetRange belong after it. AddValue
 * scales and stores a value, then redraws unless drawing is deferred.
 */
#include "telemetry_view/CGraphStatic.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>

CGraphStatic::CGraphStatic(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CGraphStatic::~CGraphStatic()
{
    // The pointers handed out by AddLine end here with the control.
    for (CGraphLine* line : m_listLines)
        delete line;
}

void CGraphStatic::PreSubclassWindow()
{
    m_rcClient = {0, 0, width(), height()};
    // A 100 x 60 control gets a plot from 4,2 to 98,58, which is 56 pixels high.
    m_rcPlot = {m_rcClient.left + 4, m_rcClient.top + 2, m_rcClient.right - 2, m_rcClient.bottom - 2};
    m_nWidth = m_rcClient.right - m_rcClient.left;
    m_nHeight = m_rcClient.bottom - m_rcClient.top;
    m_nStep = 10;
    m_nDivision = 10;
    m_nGridRows = m_nRange / 10;
    // At least 1 x 1, so the image is not null and Redraw can paint even for a control without
    // size.
    m_bmpMem = QImage(std::max(m_nWidth, 1), std::max(m_nHeight, 1), QImage::Format_RGB32);
    m_bmpMem.fill(Qt::black);
}

void CGraphStatic::SetRange(int range, int division)
{
    m_nRange = range;
    m_nDivision = division;
    m_nGridRows = division != 0 ? range / division : 0;
    Redraw();
}

void CGraphStatic::SetStep(int step)
{
    m_nStep = step;
    Redraw();
}

void CGraphStatic::ShowGrid(int flag)
{
    m_bShowGrid = flag;
    Redraw();
}

CGraphLine* CGraphStatic::AddLine(COLORREF color, int width)
{
    auto* line = new CGraphLine(color, width);
    m_listLines.push_back(line);
    return line;
}

bool CGraphStatic::Owns(const CGraphLine* line) const
{
    // Compares addresses only, so null or a foreign pointer is turned down before the callers read
    // through it.
    return line && std::find(m_listLines.begin(), m_listLines.end(), line) != m_listLines.end();
}

void CGraphStatic::ClearLine(CGraphLine* line)
{
    if (!Owns(line))
        return;
    line->m_nCount = 0;
    std::fill(std::begin(line->m_anValues), std::end(line->m_anValues), 0);
}

void CGraphStatic::AddValue(CGraphLine* line, int value)
{
    if (!Owns(line))
        return;
    // 64-bit so that no value overflows on the way; the result is clipped to the plot anyway.
    int64_t y = m_nRange != 0 ? int64_t(value) * m_nHeight / m_nRange : 0;
    // Values scale by the client height but are clipped to the lower plot height: with range 100
    // and height 60, 50 is stored as 30, and 100 gives 60, cut to 56.
    const int plotHeight = m_rcPlot.bottom - m_rcPlot.top;
    if (y > plotHeight)
        y = plotHeight;
    if (y < 0)
        y = 0;
    line->m_anValues[line->m_nCount] = int(y);
    line->m_nCount += 1;
    // Wrapping here keeps the count within 0 to 1023, so the write above stays inside the array.
    if (line->m_nCount == CGraphLine::kValues)
        line->m_nCount = 0;
    Redraw();
}

void CGraphStatic::EndDefer()
{
    // Must be cleared first, since Redraw does nothing while it is set.
    m_bDefer = false;
    Redraw();
}

// Lines include both end pixels; a point (the ellipse whose bounding box has both corners at
// it) is the one pixel of the pen there.
void CGraphStatic::Redraw()
{
    if (m_bDefer || m_bmpMem.isNull())
        return;
    ++m_nRedraws;
    QPainter p(&m_bmpMem);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(m_rcClient.left, m_rcClient.top, m_nWidth, m_nHeight), ColorFromColorRef(m_crBackground));
    const Rect& r = m_rcPlot;
    if (m_bShowGrid) {
        QPen grid(ColorFromColorRef(m_crGrid), 1);
        grid.setCosmetic(true);
        p.setPen(grid);
        p.drawLine(r.left, r.top, r.left, r.bottom);
        p.drawLine(r.right, r.top, r.right, r.bottom);
        const int rowStep = m_nGridRows > 0 ? (r.bottom - r.top) / m_nGridRows : 0;
        if (rowStep > 0) {
            for (int y = r.bottom; y >= r.top; y -= rowStep)
                if (y != r.top && y != r.bottom)
                    p.drawLine(r.left, y, r.right, y);
        }
    }
    for (const CGraphLine* line : m_listLines) {
        if (!line->m_bVisible)
            continue;
        p.setPen(line->m_pen);
        p.setBrush(line->m_brush);
        QPoint previous;
        for (int k = 0; k < line->m_nCount; ++k) {
            // Walks back from the newest value: with 3 values and a step of 10, indexes 2, 1, 0
            // land at 4, 14 and 24.
            const QPoint at(r.left + k * m_nStep, r.bottom - line->m_anValues[line->m_nCount - 1 - k]);
            p.drawPoint(at);
            if (k > 0)
                p.drawLine(previous, at);
            previous = at;
            // Every later point and its joining line lie wholly right of the image.
            if (m_nStep > 0 && at.x() >= m_nWidth)
                break;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::NoBrush);
    }
    // The painter has to finish before repaint, which runs paintEvent at once and reads this
    // image.
    p.end();
    repaint();
}

void CGraphStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_bmpMem, QRect(0, 0, m_nWidth, m_nHeight));
}
