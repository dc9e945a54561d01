#pragma once
// The widget of one video surface (controls 1238 front, 1239 rear). It owns the thread-safe
// VideoPane that the engine draws into: the pane's size is the widget's size in device pixels
// (0 x 0 while the widget is hidden, so the renderer skips the channel), and each presented
// picture queues a repaint on the UI thread. UI thread only, except the repaint callback
// (playback thread), which only queues a call. The owner stops the playback thread before the
// widget goes away.
//
// Size handshake: the pane holds only a picture made for its present size (VideoPane), so after
// the widget changed size it paints its copy of the last picture scaled to the new size, and
// says so once per size (PictureOutOfSize), until the pane holds a picture made for the new
// size. Nothing waits for the renderer to meet a new size: while playing the next picture
// does, and the owner asks the engine for the picture standing again otherwise.
//
// Zoom: the wheel zooms about the pointer (1x..8x), a drag with the left button pans, and a
// double-click while zoomed (or ResetZoom, the window's `0`) shows the whole picture again; a
// double-click on the whole picture is the owner's (DoubleClicked). The view lives in the pane
// (VideoPane::View), where the renderer crops the full-size picture to it; each change says
// ViewChanged so that the owner has a standing picture made again for it. While zoomed, a small
// overview in the bottom right corner shows where the view lies in the picture.
#include <QPoint>
#include <QWidget>

#include "platform/VideoPane.h"

class CVideoPaneWidget : public QWidget {
    Q_OBJECT
public:
    explicit CVideoPaneWidget(QWidget* parent = nullptr);
    ~CVideoPaneWidget() override;

    VideoPane* Pane() { return &m_pane; }

    // The whole picture again; false when it was shown already.
    bool ResetZoom();
    // The mouse pointer is over the widget.
    bool PointerOver() const;
    // Zoom multiplied per step of the wheel (15 degrees).
    static constexpr double kWheelStep = 1.189207115002721;  // the fourth root of 2

signals:
    // A double-click with the left button on the picture (UI thread).
    void DoubleClicked();
    // A paint found the picture made for another size than the widget's (UI thread).
    void PictureOutOfSize();
    // The view changed by zoom, pan or reset (UI thread).
    void ViewChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdatePaneSize();
    void AfterViewChange(bool changed);
    void PaintOverview(QPainter& painter);

    VideoPane m_pane;
    std::vector<uint8_t> m_picture;  // UI thread: copy of the pane's last picture for painting
    QSize m_pictureSize;             // its size in pixels; empty before the first
    qreal m_paneDpr = 1.0;           // device pixels per widget pixel when the pane was sized
    QSize m_toldOutOfSize;           // the pane size PictureOutOfSize was last emitted at
    bool m_dragging = false;         // a left-button drag pans the zoomed view
    QPointF m_dragFrom;              // where the drag was last, in widget pixels
    int m_wheelRest = 0;             // wheel angle short of a whole step, in 1/8 degrees
};
