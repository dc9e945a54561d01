#include "mainwnd/CVideoPaneWidget.h"

#include <QCursor>
#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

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
        PaintOverview(painter);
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
    PaintOverview(painter);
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

void CVideoPaneWidget::PaintOverview(QPainter& painter)
{
    const VideoPane::View view = m_pane.GetView();
    if (view.w >= 1.0 && view.h >= 1.0)
        return;
    // The whole picture at a fifth of the pane's width, the view's place framed inside it.
    const int margin = 8;
    const qreal ow = std::max<qreal>(32, width() / 5.0);
    const qreal oh = ow * height() / std::max(1, width());
    const QRectF whole(width() - margin - ow, height() - margin - oh, ow, oh);
    const QRectF part(whole.x() + view.x * ow, whole.y() + view.y * oh, view.w * ow, view.h * oh);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(whole, QColor(0, 0, 0, 110));
    painter.setPen(QPen(QColor(255, 255, 255, 200), 1));
    painter.drawRect(whole);
    painter.setPen(QPen(QColor(255, 210, 0), 2));
    painter.drawRect(part);
    painter.restore();
}

bool CVideoPaneWidget::ResetZoom()
{
    const bool changed = m_pane.ResetView();
    AfterViewChange(changed);
    return changed;
}

bool CVideoPaneWidget::PointerOver() const
{
    return isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
}

void CVideoPaneWidget::AfterViewChange(bool changed)
{
    setCursor(m_pane.Zoom() > 1.0 ? (m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor) : Qt::ArrowCursor);
    if (!changed)
        return;
    update();
    emit ViewChanged();
}

void CVideoPaneWidget::wheelEvent(QWheelEvent* event)
{
    if (width() <= 0 || height() <= 0) {
        event->ignore();
        return;
    }
    event->accept();
    // Whole steps of 15 degrees; a fine-grained wheel or touchpad adds up to them.
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps == 0)
        return;
    const QPointF at = event->position();
    AfterViewChange(m_pane.ZoomAbout(std::pow(kWheelStep, steps), at.x() / width(), at.y() / height()));
}

void CVideoPaneWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pane.Zoom() > 1.0) {
        m_dragging = true;
        m_dragFrom = event->position();
        AfterViewChange(false);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CVideoPaneWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton) || width() <= 0 || height() <= 0) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF d = event->position() - m_dragFrom;
    m_dragFrom = event->position();
    AfterViewChange(m_pane.PanBy(d.x() / width(), d.y() / height()));
}

void CVideoPaneWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        AfterViewChange(false);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CVideoPaneWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // Zoomed: back to the whole picture. Whole: the owner's meaning (full screen).
    if (ResetZoom())
        return;
    emit DoubleClicked();
}
