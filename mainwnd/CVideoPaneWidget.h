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
#include <QWidget>

#include "platform/VideoPane.h"

class CVideoPaneWidget : public QWidget {
    Q_OBJECT
public:
    explicit CVideoPaneWidget(QWidget* parent = nullptr);
    ~CVideoPaneWidget() override;

    VideoPane* Pane() { return &m_pane; }

signals:
    // A double-click with the left button on the picture (UI thread).
    void DoubleClicked();
    // A paint found the picture made for another size than the widget's (UI thread).
    void PictureOutOfSize();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdatePaneSize();

    VideoPane m_pane;
    std::vector<uint8_t> m_picture;  // UI thread: copy of the pane's last picture for painting
    QSize m_pictureSize;             // its size in pixels; empty before the first
    qreal m_paneDpr = 1.0;           // device pixels per widget pixel when the pane was sized
    QSize m_toldOutOfSize;           // the pane size PictureOutOfSize was last emitted at
};
