/*
 * Turns Qt mouse, key and focus events into push-button behaviour built on window messages. The
 * input handlers change the pushed state through SetState, whose message comes back through event
 * to WindowProc and, unless handled there, to DefWindowProc, where m_pushed is stored. A derived
 * class can thus watch or replace a step in WindowProc. A completed click ends in NotifyClicked,
 * and paintEvent passes the current state to DrawItem.
 */
#include "skin/CButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/CDialogBase.h"
#include "platform/ui/CMessageEvent.h"
#include "platform/ui/WindowMessages.h"

CButton::CButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // pointer moves without a button: hover
    // Never erase: the parent's picture stays under the transparent parts.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

int CButton::GetCheck() { return int(::SendMessage(this, BM_GETCHECK)); }
void CButton::SetCheck(int check) { ::SendMessage(this, BM_SETCHECK, WPARAM(check)); }
int CButton::GetState() { return int(::SendMessage(this, BM_GETSTATE)); }
void CButton::SetState(bool pushed) { ::SendMessage(this, BM_SETSTATE, pushed ? 1 : 0); }

void CButton::SetWindowText(const QString& text)
{
    m_text = text;
    update();
}

int CButton::GetDlgCtrlID() const
{
    return CDialogBase::GetDlgCtrlID(this);
}

LRESULT CButton::WindowProc(UINT, WPARAM, LPARAM, bool* handled)
{
    *handled = false;
    return 0;
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case BM_GETCHECK:
        return BST_UNCHECKED;
    case BM_SETCHECK:
        return 0;
    case BM_GETSTATE:
        // The check part is asked for by message, not taken as 0, so a WindowProc that answers
        // BM_GETCHECK shows up in the state as well.
        return (m_pushed ? BST_PUSHED : 0) | (hasFocus() ? BST_FOCUS : 0) | int(::SendMessage(this, BM_GETCHECK));
    case BM_SETSTATE:
        if (m_pushed != (wParam != 0)) {
            m_pushed = wParam != 0;
            update();
        }
        return 0;
    default:
        return 0;
    }
}

void CButton::ReleaseCapture()
{
    m_capture = false;
}

// The send is synchronous, so the parent's handler has finished before clicked is emitted.
void CButton::NotifyClicked()
{
    const int id = GetDlgCtrlID();
    ::SendMessage(parentWidget(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    emit clicked(id);
}

bool CButton::event(QEvent* e)
{
    if (CMessageEvent* m = CMessageEvent::From(e)) {
        bool handled = false;
        LRESULT r = WindowProc(m->Message(), m->WParam(), m->LParam(), &handled);
        m->SetResult(handled ? r : DefWindowProc(m->Message(), m->WParam(), m->LParam()));
        return true;
    }
    return QWidget::event(e);
}

void CButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    unsigned state = 0;
    if (m_pushed)
        state |= ODS_SELECTED;
    if (hasFocus())
        state |= ODS_FOCUS;
    if (!isEnabled())
        state |= ODS_DISABLED;
    DrawItem(p, rect(), state);
}

void CButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    m_capture = true;
    SetState(true);
}

void CButton::mouseMoveEvent(QMouseEvent* e)
{
    // Without the capture a move is just hover and leaves the state alone; the comparison sends
    // one message per crossing of the edge, not per move.
    if (m_capture) {
        bool inside = rect().contains(e->position().toPoint());
        if (inside != m_pushed)
            SetState(inside);
    }
}

void CButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_capture) {
        e->ignore();
        return;
    }
    m_capture = false;
    // Read before SetState(false), which clears m_pushed; otherwise no release would count as a
    // click.
    const bool wasPushed = m_pushed;
    SetState(false);
    if (wasPushed)
        NotifyClicked();
}

void CButton::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space) {
        // Auto-repeat is swallowed, so a held Space pushes once and clicks on the real release.
        if (!e->isAutoRepeat()) {
            m_spaceDown = true;
            SetState(true);
        }
        return;
    }
    e->ignore();
}

void CButton::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        const bool click = m_spaceDown && m_pushed;
        m_spaceDown = false;
        SetState(false);
        if (click)
            NotifyClicked();
        return;
    }
    e->ignore();
}

void CButton::focusInEvent(QFocusEvent*)
{
    update();
}

void CButton::focusOutEvent(QFocusEvent*)
{
    // Both press flags are cleared, so a release after the focus has gone finds nothing to finish
    // and sends no click.
    m_capture = false;
    m_spaceDown = false;
    if (m_pushed)
        SetState(false);
    update();
}
