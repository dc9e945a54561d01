/*
 * Keeps one integer value and turns it into pixels for painting, and pointer positions back into
 * values. The bitmap setters fix the widths that both conversions rely on, so they come before any
 * use of pixel positions. Mouse presses and moves go through MoveTo, while keys go straight to
 * SetValue; both paths then post a notice to the parent through Notify. paintEvent draws channel,
 * marks, span, thumb and focus frame in that order, each over the one before.
 */
#include "skin/CBitmapSlider.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/ui/CDialogBase.h"
#include "platform/ui/WindowMessages.h"
#include "skin/CMemDC_KWO.h"

CBitmapSlider::CBitmapSlider(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);  // never erased: transparent parts show the parent
    setAutoFillBackground(false);
}

// The thumb's centre travels W - T pixels, shifted by half a thumb so that the thumb stays inside
// the channel. With W = 200, T = 20 and range 0 to 99, value 50 gives 50 / 99 * 180 = 90.9, cut to
// 90, plus 10 = pixel 100. The early return avoids a division by zero.
int CBitmapSlider::ValueToPixel(int value) const
{
    const int half = m_nThumbWidth / 2;
    if (m_nMaxValue == m_nMinValue)
        return half;
    const double q = double(value - m_nMinValue) / double(m_nMaxValue - m_nMinValue) * double(m_nWidth - m_nThumbWidth);
    return int(std::trunc(q)) + half;
}

int CBitmapSlider::ValueToPixelF(double value) const
{
    const int half = m_nThumbWidth / 2;
    if (m_nMaxValue == m_nMinValue)
        return half;
    const double q = (value - m_nMinValue) / double(m_nMaxValue - m_nMinValue) * double(m_nWidth - m_nThumbWidth);
    return int(std::trunc(q)) + half;
}

// A thumb as wide as the channel would divide by zero, and an empty range has one value, so both
// return the minimum. Truncation makes the way back inexact: with W = 200, T = 20 and range 0 to
// 99, value 50 sits at pixel 100, but pixel 100 gives 90 / 180 * 99 = 49.5, hence 49. The pixel is
// not limited here; MoveTo does that first.
int CBitmapSlider::PixelToValue(int pixel) const
{
    const int half = m_nThumbWidth / 2;
    if (m_nMaxValue == m_nMinValue || m_nWidth == m_nThumbWidth)
        return m_nMinValue;
    const double v = double(pixel - half) / double(m_nWidth - m_nThumbWidth) * double(m_nMaxValue - m_nMinValue) + m_nMinValue;
    return int(std::trunc(v));
}

bool CBitmapSlider::SetChannelBitmaps(int channelId, int activeId, bool transparent, COLORREF key, int keyX, int keyY)
{
    if (channelId == 0) {
        m_bHasChannel = false;
        m_bmpChannel.Delete();
        m_bmpChannelActive.Delete();
        update();
        return true;
    }
    if (!m_bmpChannel.Load(channelId))
        return false;
    // The mask comes after Load, since Load resets the bitmap and with it a mask prepared earlier.
    if (transparent)
        m_bmpChannel.PrepareMask(key, QPoint(keyX, keyY));
    if (activeId != 0) {
        if (!m_bmpChannelActive.Load(activeId)) {
            // A failed active bitmap takes the normal one with it, so the channel is not drawn
            // half set up.
            m_bmpChannel.Delete();
            m_bHasChannel = false;
            return false;
        }
        if (transparent)
            m_bmpChannelActive.PrepareMask(key, QPoint(keyX, keyY));
        m_bHasActiveChannel = true;
    } else {
        m_bmpChannelActive.Delete();
        m_bHasActiveChannel = false;
    }
    // The channel sets the geometry: the widget takes its size, and both conversions use this
    // width.
    m_nWidth = m_bmpChannel.Width();
    m_nHeight = m_bmpChannel.Height();
    resize(m_nWidth, m_nHeight);
    m_rcClient = rect();
    m_bChannelTransparent = transparent;
    m_bHasChannel = true;
    update();
    return true;
}

bool CBitmapSlider::SetThumbBitmaps(int thumbId, int activeId, bool transparent, COLORREF key, int keyX, int keyY)
{
    if (thumbId == 0) {
        m_bHasThumb = false;
        m_bmpThumb.Delete();
        m_bmpThumbActive.Delete();
        update();
        return true;
    }
    if (!m_bmpThumb.Load(thumbId))
        return false;
    if (transparent)
        m_bmpThumb.PrepareMask(key, QPoint(keyX, keyY));
    if (activeId != 0) {
        if (!m_bmpThumbActive.Load(activeId)) {
            m_bmpThumb.Delete();
            m_bHasThumb = false;
            return false;
        }
        if (transparent)
            m_bmpThumbActive.PrepareMask(key, QPoint(keyX, keyY));
        m_bHasActiveThumb = true;
    } else {
        m_bmpThumbActive.Delete();
        m_bHasActiveThumb = false;
    }
    m_nThumbWidth = m_bmpThumb.Width();
    m_nThumbHeight = m_bmpThumb.Height();
    // Without a channel, the widget's present size serves as the track.
    if (!m_bHasChannel) {
        m_rcClient = rect();
        m_nWidth = m_rcClient.width();
        m_nHeight = m_rcClient.height();
    }
    m_bThumbTransparent = transparent;
    m_bHasThumb = true;
    update();
    return true;
}

void CBitmapSlider::SetValueRange(int minValue, int maxValue, bool redraw)
{
    m_nMinValue = minValue;
    m_nMaxValue = maxValue;
    if (redraw)
        update();
}

// Callers may pass values past either end, as the keys do. No notice is posted here: MoveTo and
// keyPressEvent do that themselves, so code that sets the value gets no message back.
void CBitmapSlider::SetValue(int value)
{
    if (value > m_nMaxValue)
        value = m_nMaxValue;
    if (value < m_nMinValue)
        value = m_nMinValue;
    m_nValue = value;
    update();
}

int CBitmapSlider::SetPageStep(int step)
{
    const int old = m_nPageStep;
    m_nPageStep = step;
    return old;
}

void CBitmapSlider::ShowFocusFrame(bool show, bool redraw)
{
    m_bShowFocusFrame = show;
    if (redraw)
        update();
}

void CBitmapSlider::Enable(bool enable)
{
    m_bEnabled = enable;
    update();
}

// setEnabled on the widget or a parent arrives here and is copied into m_bEnabled, the flag that
// the input handlers and paintEvent test. Enable called directly changes just that flag.
void CBitmapSlider::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange)
        Enable(isEnabled());
    QWidget::changeEvent(e);
}

// Posted, not sent: the parent handles the notice later, and lParam carries the value as it was at
// this call.
void CBitmapSlider::Notify(UINT message)
{
    ::PostMessage(parentWidget(), message, WPARAM(CDialogBase::GetDlgCtrlID(this)), LPARAM(m_nValue));
}

void CBitmapSlider::MoveTo(int x)
{
    const int half = m_nThumbWidth / 2;
    int p = x - m_nDragOffset;
    if (p > m_nWidth - half)
        p = m_nWidth - half;
    if (p < half)
        p = half;
    // Comparing pixels keeps a press on the thumb from altering the value: in the example at
    // PixelToValue, value 50 at pixel 100 would otherwise turn into 49.
    if (p != ValueToPixel(m_nValue)) {
        SetValue(PixelToValue(p));
        Notify(WM_SLIDER_MOVING);
    }
}

void CBitmapSlider::mousePressEvent(QMouseEvent* e)
{
    if (!m_bEnabled)
        return;
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_bDragging = true;
    const int x = e->position().toPoint().x();
    const int d = x - ValueToPixel(m_nValue);
    // With the centre at 100 and a width of 20, a press at 106 stores 6, so MoveTo aims at 100 and
    // nothing jumps; a press at 130 stores 0 and the centre goes to the pointer.
    m_nDragOffset = std::abs(d) <= m_nThumbWidth / 2 ? d : 0;  // on the thumb: keep the grip
    MoveTo(x);
    update();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_bEnabled || !m_bDragging)
        return;
    MoveTo(e->position().toPoint().x());
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_bEnabled)
        return;
    if (e->button() != Qt::LeftButton || !m_bDragging) {
        e->ignore();
        return;
    }
    m_bDragging = false;
    update();
    Notify(WM_SLIDER_CHANGED);
}

void CBitmapSlider::keyPressEvent(QKeyEvent* e)
{
    if (!m_bEnabled)
        return;
    int value;
    // The sums may leave the range; SetValue limits them. At 90 with a step of 25 and a maximum of
    // 99, Page Down gives 115 and ends at 99.
    switch (e->key()) {
    case Qt::Key_PageUp: value = m_nValue - m_nPageStep; break;
    case Qt::Key_PageDown: value = m_nValue + m_nPageStep; break;
    case Qt::Key_End: value = m_nMaxValue; break;
    case Qt::Key_Home: value = m_nMinValue; break;
    case Qt::Key_Left:
    case Qt::Key_Up: value = m_nValue - 1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: value = m_nValue + 1; break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    SetValue(value);
    Notify(WM_SLIDER_CHANGED);
}

void CBitmapSlider::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    m_bFocused = true;
    update();
}

void CBitmapSlider::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    m_bFocused = false;
    update();
}

void CBitmapSlider::SetMarks(std::vector<int> values)
{
    if (values == m_marks)
        return;
    m_marks = std::move(values);
    update();
}

void CBitmapSlider::SetSpan(double start, double end)
{
    if (start == m_spanStart && end == m_spanEnd)
        return;
    m_spanStart = start;
    m_spanEnd = end;
    update();
}

void CBitmapSlider::paintEvent(QPaintEvent*)
{
    // The off-screen context is declared after this painter, so it is destroyed first and its
    // image reaches the widget while the painter is still active.
    QPainter screen(this);
    const QRect area = m_rcClient.isNull() ? rect() : m_rcClient;
    // Transparent channel: start from what lies beneath; opaque: the background colour.
    CMemDC_KWO dc(&screen, area, m_bChannelTransparent || !m_bHasChannel, palette().color(QPalette::Window));
    QPainter& p = *dc.Painter();

    if (m_bHasChannel) {
        // The thumb's centre splits the channel: active bitmap left of px, normal bitmap from px
        // on, so neither shows through the other's transparent parts.
        if (m_bHasActiveChannel && m_bEnabled) {
            const int px = ValueToPixel(m_nValue);
            m_bmpChannel.Draw(p, QPoint(px, 0), QRect(px, 0, m_nWidth - px, m_nHeight));
            m_bmpChannelActive.Draw(p, QPoint(0, 0), QRect(0, 0, px, m_nHeight));
        } else {
            m_bmpChannel.Draw(p, QPoint(0, 0));
        }
    }
    if (!m_marks.empty() && m_bEnabled) {
        // A 2-pixel tick over the middle half of the channel's height.
        const int h = std::max(2, m_nHeight / 2);
        for (int v : m_marks) {
            if (v < m_nMinValue || v > m_nMaxValue)
                continue;
            p.fillRect(QRect(ValueToPixel(v) - 1, (m_nHeight - h) / 2, 2, h), MarkColor());
        }
    }
    if ((m_spanStart >= 0 || m_spanEnd >= 0) && m_bEnabled) {
        // The band over the middle half (wider than the skin's thin channel line, in a colour
        // of its own beside the played part's blue), the brackets the channel's full height with
        // a foot turned inwards, so that a start and an end read apart.
        const double lo = std::clamp(m_spanStart >= 0 ? m_spanStart : double(m_nMinValue), double(m_nMinValue), double(m_nMaxValue));
        // A side that is not set takes the range's end, and the clamp keeps a span beyond the
        // range on the channel.
        const double hi = std::clamp(m_spanEnd >= 0 ? m_spanEnd : double(m_nMaxValue), double(m_nMinValue), double(m_nMaxValue));
        const int x0 = ValueToPixelF(lo), x1 = ValueToPixelF(hi);
        const int bandH = std::max(2, m_nHeight / 2);
        QColor band = SpanColor();
        band.setAlpha(120);
        if (x1 > x0)
            p.fillRect(QRect(x0, (m_nHeight - bandH) / 2, x1 - x0, bandH), band);
        const int foot = std::max(3, m_nHeight / 4);
        if (m_spanStart >= 0) {
            p.fillRect(QRect(x0 - 1, 0, 2, m_nHeight), SpanColor());
            p.fillRect(QRect(x0 - 1, 0, foot, 2), SpanColor());
            p.fillRect(QRect(x0 - 1, m_nHeight - 2, foot, 2), SpanColor());
        }
        // With x1 = 100 and foot 5, the post covers pixels 99 to 100 and the feet 96 to 100, so
        // they share the right edge.
        if (m_spanEnd >= 0) {
            p.fillRect(QRect(x1 - 1, 0, 2, m_nHeight), SpanColor());
            p.fillRect(QRect(x1 + 1 - foot, 0, foot, 2), SpanColor());
            p.fillRect(QRect(x1 + 1 - foot, m_nHeight - 2, foot, 2), SpanColor());
        }
    }
    // The old thumb never needs repairing here: the window system composes the parent beneath
    // this widget again on every paint, so only the new thumb is ever drawn.
    if (m_bHasThumb && m_bEnabled) {
        CSkinBitmap& thumb = (m_bDragging && m_bHasActiveThumb) ? m_bmpThumbActive : m_bmpThumb;
        thumb.Draw(p, QPoint(ValueToPixel(m_nValue) - m_nThumbWidth / 2, 0));
    }
    if (m_bShowFocusFrame && m_bFocused && m_bEnabled) {
        QPen pen(palette().color(QPalette::Highlight), 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // One pixel less each way, since a one-pixel outline reaches one pixel beyond the
        // rectangle's width and height.
        p.drawRect(area.adjusted(0, 0, -1, -1));
    }
}
