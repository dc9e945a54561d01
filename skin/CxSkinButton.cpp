/*
 * Draws a button from bitmaps and keeps a check state of its own beside the pushed state held by
 * CButton. The pointer handlers maintain three shared fields (hover, left button down, last
 * position), and DrawItem turns these, the check and the item state into a picture. A user's check
 * change goes through SetCheck to WindowProc, which also has a newly checked radio button post an
 * uncheck message to the others of its group. Release and key handlers change the check before
 * calling CButton, so the parent's click handler reads the new value.
 */
#include "skin/CxSkinButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/WindowMessages.h"

namespace {

// A 2-pixel edge in the spirit of the desktop's raised / sunken edge, drawn with translucent
// light and shade so it suits any background.
void DrawEdge(QPainter& p, const QRect& r, bool raised)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < 2; ++i) {
        // outer ring stronger than the inner one
        const QColor light(255, 255, 255, i == 0 ? (raised ? 48 : 20) : (raised ? 20 : 8));
        const QColor shade(0, 0, 0, i == 0 ? 170 : 80);
        // Raised puts light on the top and left and shade on the bottom and right; sunken swaps
        // the two.
        const QColor& tl = raised ? light : shade;
        const QColor& br = raised ? shade : light;
        // Each pass moves in by one pixel: for a 40 x 20 rectangle at 0,0 the outer ring runs from
        // 0,0 to 39,19 and the inner one from 1,1 to 38,18.
        QRect e = r.adjusted(i, i, -i, -i);
        p.setPen(tl);
        p.drawLine(e.topLeft(), e.topRight());
        p.drawLine(e.topLeft(), e.bottomLeft());
        p.setPen(br);
        p.drawLine(e.bottomLeft(), e.bottomRight());
        p.drawLine(e.topRight(), e.bottomRight());
    }
    p.restore();
}

}  // namespace

CxSkinButton::CxSkinButton(QWidget* parent) : CButton(parent)
{
    // Taken from the palette once; a later palette change does not alter the caption colour, only
    // SetTextColor does.
    m_crText = palette().color(QPalette::ButtonText);
}

void CxSkinButton::SetButtonStyle(unsigned style)
{
    // The check box test comes first because a style can match both: 3 is a check box, 9 (binary
    // 1001) fails the first test and is a radio button, 11 matches both and counts as a check box.
    if ((style & 3) == 3)
        m_nKind = 2;
    else if ((style & 9) == 9)
        m_nKind = 4;
    else
        m_nKind = 0;
    // A push button has no check, so one left from the former kind is dropped; BM_SETCHECK keeps
    // the same rule.
    if (m_nKind == 0 && m_nCheck != 0) {
        m_nCheck = 0;
        update();
    }
}

void CxSkinButton::LoadSkin(int normalId, int pressedId, int hoverId, int disabledId, int focusId, int maskId,
                            int drawMode, int border, int focusMargin)
{
    // Unloading first means that an id of 0 leaves its bitmap empty instead of keeping the one
    // from the previous skin.
    for (CSkinBitmap* b : {&m_bmpNormal, &m_bmpPressed, &m_bmpDisabled, &m_bmpMask, &m_bmpHover, &m_bmpFocus})
        b->Delete();
    m_nNormalId = normalId;
    if (normalId)
        m_bmpNormal.Load(normalId);
    if (pressedId)
        m_bmpPressed.Load(pressedId);
    if (hoverId)
        m_bmpHover.Load(hoverId);
    // Without a disabled bitmap the normal one is used, so a disabled button looks blank only when
    // neither is loaded.
    if (disabledId)
        m_bmpDisabled.Load(disabledId);
    else if (normalId)
        m_bmpDisabled.Load(normalId);
    if (focusId)
        m_bmpFocus.Load(focusId);
    (void)maskId;  // masks are not supported: the control stays rectangular
    // Out-of-range modes are clamped: 7 becomes 2 (tiled), -3 becomes 0 (own size).
    m_nDrawMode = short(drawMode > 1 ? 2 : (drawMode < 0 ? 0 : drawMode));
    m_bBorder = short(border);
    m_nFocusMargin = short(focusMargin < 0 ? 0 : focusMargin);
    update();
}

LRESULT CxSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM, bool* handled)
{
    switch (message) {
    case BM_GETCHECK:
        *handled = true;
        return m_nCheck;
    case BM_SETCHECK: {
        *handled = true;
        // The stored check is 0 or 1 only: a wParam of 2 is kept as 1, and a push button stays at
        // 0.
        m_nCheck = (m_nKind == 0) ? 0 : (wParam != 0 ? 1 : 0);
        if (m_nKind == 4 && m_nCheck == 1 && parentWidget()) {
            // Posted, so the others of the group redraw a moment later.
            for (QObject* o : parentWidget()->children()) {
                auto* other = qobject_cast<CxSkinButton*>(o);
                if (other && other != this && other->m_nKind == 4 && other->m_nGroup == m_nGroup)
                    ::PostMessage(other, WM_SKIN_UNCHECK);
            }
        }
        update();
        return 0;
    }
    case WM_SKIN_UNCHECK:
        *handled = true;
        if (m_nCheck == 1) {
            m_nCheck = 0;
            update();
        }
        return 0;
    default:
        *handled = false;
        return 0;
    }
}

// A check box flips, but a radio button is only ever set: clicking a checked one leaves it
// checked. Push buttons do nothing here.
void CxSkinButton::ToggleFromUser()
{
    if (m_nKind == 2)
        SetCheck(m_nCheck ? 0 : 1);
    else if (m_nKind == 4)
        SetCheck(1);
}

void CxSkinButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        // An ignored event goes on to the parent widget, and no press begins.
        e->ignore();
        return;
    }
    m_lastPos = e->position().toPoint();
    if (m_bHover)
        m_bHover = false;  // no leave notice while the button is held
    CButton::mousePressEvent(e);
    m_bLButtonDown = true;
}

void CxSkinButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click counts as a second press.
    mousePressEvent(e);
}

void CxSkinButton::mouseMoveEvent(QMouseEvent* e)
{
    m_lastPos = e->position().toPoint();
    // While a press is held, the pushed look follows the pointer in and out of the button, and
    // SetState is called only on a change. Otherwise the first move switches hover on, and it
    // stays on until a press or leaveEvent.
    if (m_bLButtonDown && HasCapture()) {
        const bool pressed = rect().contains(m_lastPos);
        if (pressed != IsPushed())
            SetState(pressed);
    } else if (!m_bHover) {
        m_bHover = true;
        update();
    }
    CButton::mouseMoveEvent(e);
}

void CxSkinButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    m_lastPos = e->position().toPoint();
    // Released over the button after a press on it: the check changes before the click reaches
    // the parent.
    if ((m_nKind == 2 || m_nKind == 4) && HasCapture() && rect().contains(m_lastPos))
        ToggleFromUser();
    // Cleared before the base call, so a click handler run from there already finds the button up.
    m_bLButtonDown = false;
    CButton::mouseReleaseEvent(e);
}

void CxSkinButton::keyPressEvent(QKeyEvent* e)
{
    // Auto-repeat is skipped, otherwise holding Space would flip a check box again and again.
    if ((m_nKind == 2 || m_nKind == 4) && e->key() == Qt::Key_Space && !e->isAutoRepeat())
        ToggleFromUser();
    CButton::keyPressEvent(e);
}

void CxSkinButton::leaveEvent(QEvent*)
{
    m_bHover = false;
    update();
}

void CxSkinButton::focusOutEvent(QFocusEvent* e)
{
    // Losing the focus ends a press in progress. With the capture gone, a later release over the
    // button no longer changes the check.
    if (HasCapture()) {
        ReleaseCapture();
        m_bLButtonDown = false;
    }
    CButton::focusOutEvent(e);
}

void CxSkinButton::DrawBitmap(QPainter& p, CSkinBitmap& bmp, const QRect& r)
{
    switch (m_nDrawMode) {
    case 0:
        // Draws at most a part of the size of r, from the bitmap's top left corner, so a larger
        // bitmap is cut off at the right and bottom.
        bmp.Draw(p, r.topLeft(), QRect(QPoint(0, 0), r.size()));
        break;
    case 1:
        bmp.DrawStretched(p, r);
        break;
    default: {
        const int bw = bmp.Width(), bh = bmp.Height();
        // A step of zero would keep the loops below from ever ending.
        if (bw <= 0 || bh <= 0)
            break;
        for (int y = r.top(); y <= r.bottom(); y += bh)
            for (int x = r.left(); x <= r.right(); x += bw) {
                // The last column and row are cut to fit: a 30 pixel bitmap across 70 pixels gives
                // widths 30, 30 and 10. QRect's right() is the last pixel inside, hence the + 1.
                const int w = qMin(bw, r.right() + 1 - x), h = qMin(bh, r.bottom() + 1 - y);
                bmp.Draw(p, QPoint(x, y), QRect(0, 0, w, h));
            }
        break;
    }
    }
}

void CxSkinButton::DrawItem(QPainter& p, const QRect& r, unsigned itemState)
{
    // A press that left the button and came back shows pushed again (the change repaints).
    if (m_bLButtonDown && HasCapture()) {
        const bool inside = rect().contains(m_lastPos);
        if (inside && !IsPushed()) {
            SetState(true);
            return;
        }
        if (!inside && IsPushed()) {
            SetState(false);
            return;
        }
    }
    const QString caption = GetWindowText();
    // Keeps the caption 2 pixels clear of the focus rectangle: a margin of 3 insets the text by 5
    // on each side.
    const int inset = m_nFocusMargin + 2;
    QRect t = r.adjusted(inset, 0, -inset, 0);
    const QColor face = palette().color(QPalette::Button);
    QColor textColor = m_crText;

    // Disabled wins over pressed, checked, hover and focus; a check then shows only as a shift of
    // the caption.
    if (itemState & ODS_DISABLED) {
        if (m_bmpDisabled.IsLoaded())
            DrawBitmap(p, m_bmpDisabled, r);
        else
            p.fillRect(r, face);
        if (m_bBorder)
            DrawEdge(p, r, true);
        // Embossed caption: light copy first, grey text over it.
        if (m_nCheck == 1)
            t.translate(1, 1);
        p.setPen(palette().color(QPalette::Light));
        if (!caption.isEmpty())
            p.drawText(t, Qt::AlignCenter | Qt::TextSingleLine, caption);
        textColor = palette().color(QPalette::Disabled, QPalette::WindowText);
        // The grey text lies one pixel up and left of the light copy: unchecked at -1,-1 over 0,0,
        // checked at 0,0 over 1,1.
        t.translate(-1, -1);
    } else {
        // A checked button looks the same as a held one, and the hover and focus bitmaps are not
        // used for it.
        if ((itemState & ODS_SELECTED) || m_nCheck == 1) {
            if (m_bmpPressed.IsLoaded())
                DrawBitmap(p, m_bmpPressed, r);
            else
                p.fillRect(r, face);
            t.translate(1, 1);
            if (m_bBorder)
                DrawEdge(p, r, false);
        } else {
            if (m_bmpNormal.IsLoaded()) {
                // Hover takes precedence over focus, and both only replace a loaded normal bitmap:
                // without one the plain face is drawn.
                CSkinBitmap* bmp = &m_bmpNormal;
                if (m_bHover && m_bmpHover.IsLoaded())
                    bmp = &m_bmpHover;
                else if ((itemState & ODS_FOCUS) && m_bmpFocus.IsLoaded())
                    bmp = &m_bmpFocus;
                DrawBitmap(p, *bmp, r);
            } else {
                p.fillRect(r, face);
            }
            if (m_bBorder)
                DrawEdge(p, r, true);
        }
        if ((itemState & ODS_FOCUS) && m_nFocusMargin > 0) {
            p.save();
            QPen pen(palette().color(QPalette::ButtonText), 1, Qt::DotLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // An outline drawn with a 1 pixel pen reaches one pixel beyond the QRect at the right
            // and bottom, hence the extra - 1. With a margin of 3 in a 40 pixel width it covers 3
            // to 36, leaving 3 pixels free on both sides.
            p.drawRect(r.adjusted(m_nFocusMargin, m_nFocusMargin, -m_nFocusMargin - 1, -m_nFocusMargin - 1));
            p.restore();
        }
    }
    if (!caption.isEmpty()) {
        p.setPen(textColor);
        p.drawText(t, Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
}
