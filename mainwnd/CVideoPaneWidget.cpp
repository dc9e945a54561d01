#include "mainwnd/CVideoPaneWidget.h"

#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

CVideoPaneWidget::CVideoPaneWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Called on the playback thread: only queue the repaint onto the widget's (UI) thread.
    m_pane.SetRepaintCallback([this] {
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    });
    UpdatePaneSize();
}

CVideoPaneWidget::~CVideoPaneWidget()
{
    m_pane.SetRepaintCallback(nullptr);
}

void CVideoPaneWidget::UpdatePaneSize()
{
    // The renderer draws in device pixels, so that a scaled display shows the picture at its
    // own sharpness instead of enlarging a picture made for the widget's logical size.
    m_paneDpr = devicePixelRatioF();
    // Hidden by its own show state (not merely because the window is minimised): size 0 x 0.
    if (isHidden())
        m_pane.SetSize(0, 0);
    else
        m_pane.SetSize(qRound(width() * m_paneDpr), qRound(height() * m_paneDpr));
}

void CVideoPaneWidget::paintEvent(QPaintEvent*)
{
    if (devicePixelRatioF() != m_paneDpr)
        UpdatePaneSize();  // moved to a screen of another density: the next picture follows
    QPainter painter(this);
    if (width() <= 0 || height() <= 0)
        return;
    int w = 0, h = 0;
    if (m_pane.CopyPicture(m_picture, &w, &h)) {
        // Made for the pane's present size: one picture pixel to one device pixel.
        m_pictureSize = QSize(w, h);
        m_toldOutOfSize = QSize();
        QImage image(m_picture.data(), w, h, w * 3, QImage::Format_BGR888);
        image.setDevicePixelRatio(m_paneDpr);
        painter.drawImage(QPointF(0, 0), image);
        return;
    }
    if (m_pictureSize.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The pane has left the size of the last picture painted: that one scaled to the new size
    // until a picture made for it arrives, asked for once per size.
    const QImage image(m_picture.data(), m_pictureSize.width(), m_pictureSize.height(), m_pictureSize.width() * 3,
                       QImage::Format_BGR888);
    painter.drawImage(rect(), image);
    const QSize paneSize(qRound(width() * m_paneDpr), qRound(height() * m_paneDpr));
    if (m_toldOutOfSize != paneSize) {
        m_toldOutOfSize = paneSize;
        emit PictureOutOfSize();
    }
}

void CVideoPaneWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdatePaneSize();
}

void CVideoPaneWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdatePaneSize();
}

void CVideoPaneWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    UpdatePaneSize();
}

void CVideoPaneWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    emit DoubleClicked();
}
