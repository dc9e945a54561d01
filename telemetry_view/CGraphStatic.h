#pragma once
// A small line-graph control (the G-sensor strip under the video): lines of scaled values,
// newest value at the plot's left edge, each older one m_nStep pixels further right, over an
// optional frame and grid. Everything is drawn into an off-screen image (the memory DC) whose
// size is taken once, when the control is attached (PreSubclassWindow); the paint handler
// only copies that image. Later moves or resizes change neither the image nor the plot area.
//
// Owns its lines (deleted with the control). UI thread only.
#include <QImage>
#include <QRect>
#include <QWidget>
#include <list>

#include "telemetry_view/CGraphLine.h"

class CGraphStatic : public QWidget {
    Q_OBJECT
public:
    explicit CGraphStatic(QWidget* parent = nullptr);
    ~CGraphStatic() override;

    // Takes the current client size as the control's geometry and makes the off-screen image.
    // Call once, after the control has its rectangle.
    void PreSubclassWindow();

    void SetRange(int range, int division);
    void SetStep(int step);
    void ShowGrid(int flag);
    // A new line of that colour (COLORREF) and pen width, appended to the list; no redraw.
    CGraphLine* AddLine(COLORREF color, int width);
    // Zeroes the line's values and count when it is one of this control's lines; no redraw.
    void ClearLine(CGraphLine* line);
    // Stores one value of a line of this control (scaled by the client height, clipped to
    // the plot) and redraws; does nothing for any other pointer.
    void AddValue(CGraphLine* line, int value);
    // Paints everything into the off-screen image and repaints the window at once.
    void Redraw();

    // While deferred, AddValue stores without drawing; EndDefer draws once. The picture after
    // EndDefer is the one the last AddValue would have drawn.
    void BeginDefer() { m_bDefer = true; }
    void EndDefer();

    // The off-screen image (tests, screenshots).
    const QImage& Image() const { return m_bmpMem; }
    // Plot area as GDI gives it: right and bottom are the first pixels outside.
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Rect PlotRect() const { return m_rcPlot; }
    // Off-screen redraws since the control was made (cost measurements).
    long long RedrawCount() const { return m_nRedraws; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool Owns(const CGraphLine* line) const;

    QImage m_bmpMem;  // the memory DC's bitmap, m_nWidth x m_nHeight
    COLORREF m_crBackground = 0x000001;
    COLORREF m_crGrid = 0x292929;
    Rect m_rcClient;  // client rectangle when attached
    Rect m_rcPlot;    // client left + 4, top + 2, right - 2, bottom - 2
    int m_bShowGrid = 1;
    int m_nRange = 100;
    int m_nDivision = 0;
    int m_nGridRows = 0;
    int m_nStep = 0;
    int m_nWidth = 0, m_nHeight = 0;
    std::list<CGraphLine*> m_listLines;
    bool m_bDefer = false;
    long long m_nRedraws = 0;
};
