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
    int w = 0, h = 0;
    if (width() > 0 && height() > 0 && m_pane.CopyPicture(m_picture, &w, &h)) {
        QImage image(m_picture.data(), w, h, w * 3, QImage::Format_BGR888);
        if (w == qRound(width() * m_paneDpr) && h == qRound(height() * m_paneDpr)) {
            image.setDevicePixelRatio(m_paneDpr);  // one picture pixel to one device pixel
            painter.drawImage(QPointF(0, 0), image);
        } else {
            painter.drawImage(rect(), image);  // made for an older size
        }
    } else {
        painter.fillRect(rect(), Qt::black);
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
