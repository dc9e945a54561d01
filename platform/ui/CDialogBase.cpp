#include "platform/ui/CDialogBase.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include "platform/ui/CMessageEvent.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowMessages.h"

namespace {
const char kCtrlIdProperty[] = "bbvCtrlId";
}

CDialogBase::CDialogBase(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // Sees every key press before the focused widget does (PreTranslateMessage).
    if (qApp)
        qApp->installEventFilter(this);
}

CDialogBase::~CDialogBase()
{
    if (qApp)
        qApp->removeEventFilter(this);
    for (auto& t : m_timers)
        t.second->stop();
}

void CDialogBase::AddControl(int id, QWidget* control)
{
    if (!control)
        return;
    if (control->parentWidget() != this)
        control->setParent(this);
    SetDlgCtrlID(control, id);
    m_controls[id] = control;
}

QWidget* CDialogBase::GetDlgItem(int id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.data();
}

int CDialogBase::GetDlgCtrlID(const QWidget* control)
{
    return control ? control->property(kCtrlIdProperty).toInt() : 0;
}

void CDialogBase::SetDlgCtrlID(QWidget* control, int id)
{
    if (control)
        control->setProperty(kCtrlIdProperty, id);
}

bool CDialogBase::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(this, message, wParam, lParam);
}

LRESULT CDialogBase::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(this, message, wParam, lParam);
}

bool CDialogBase::SetTimer(UINT_PTR id, unsigned ms)
{
    if (ms == 0)
        return false;
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id]() { OnTimer(id); });
    }
    timer->start(int(ms));
    return true;
}

bool CDialogBase::KillTimer(UINT_PTR id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    QTimer* timer = it->second;
    m_timers.erase(it);
    timer->stop();
    timer->deleteLater();  // may be inside its own timeout right now
    return true;
}

bool CDialogBase::IsTimerRunning(UINT_PTR id) const
{
    return m_timers.count(id) != 0;
}

void CDialogBase::SetBorderless(bool borderless)
{
    m_borderless = borderless;
    setWindowFlag(Qt::FramelessWindowHint, borderless);
}

void CDialogBase::Minimize()
{
    if (isWindow())
        showMinimized();
}

int CDialogBase::DoModal()
{
    if (m_destroyed)
        return m_modalResult;
    // A modal dialog disables its owner (and the owner's owners) only: windows of their own,
    // such as the magnifier, stay usable, also while the owner-less main dialog runs.
    if (isWindow())
        setWindowModality(parentWidget() ? Qt::WindowModal : Qt::NonModal);
    CenterOnOwner();
    show();
    QEventLoop loop;
    m_modalLoop = &loop;
    loop.exec();
    m_modalLoop = nullptr;
    return m_modalResult;
}

void CDialogBase::CenterOnOwner()
{
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!isWindow() || !owner || !owner->isVisible())
        return;
    // The size the dialog will show with: a fixed-size layout sets it when activated.
    ensurePolished();
    if (layout())
        layout()->activate();
    // The frame the system adds, as far as it is known before the first show.
    if (!testAttribute(Qt::WA_WState_Created))
        create();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect over = owner->frameGeometry();
    QRect r(QPoint(0, 0), size().grownBy(frame));
    r.moveCenter(over.center());
    // Whole on the owner's screen, title bar first when it does not fit.
    if (const QScreen* screen = owner->screen()) {
        const QRect avail = screen->availableGeometry();
        r.moveRight(std::min(r.right(), avail.right()));
        r.moveBottom(std::min(r.bottom(), avail.bottom()));
        r.moveLeft(std::max(r.left(), avail.left()));
        r.moveTop(std::max(r.top(), avail.top()));
    }
    move(r.topLeft());
}

void CDialogBase::EndDialog(int result)
{
    m_modalResult = result;
    hide();
    DestroyWindow();
    if (m_modalLoop)
        m_modalLoop->exit(result);
}

void CDialogBase::DestroyWindow()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    for (auto& t : m_timers) {
        t.second->stop();
        t.second->deleteLater();
    }
    m_timers.clear();
    OnDestroy();
}

bool CDialogBase::PreTranslateMessage(MSG&)
{
    return false;
}

LRESULT CDialogBase::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        emit commandReceived(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_CLOSE:
        OnCancel();
        return 0;
    default:
        return 0;
    }
}

void CDialogBase::OnCommand(int, int) {}
void CDialogBase::OnTimer(UINT_PTR) {}
void CDialogBase::OnOK() { EndDialog(IDOK); }
void CDialogBase::OnCancel() { EndDialog(IDCANCEL); }
void CDialogBase::OnDestroy() {}

int CDialogBase::OnNcHitTest(const QPoint&)
{
    return m_borderless ? HTCAPTION : HTCLIENT;
}

bool CDialogBase::event(QEvent* e)
{
    if (CMessageEvent* m = CMessageEvent::From(e)) {
        if (m->Posted()) {
            MSG msg;
            msg.hwnd = this;
            msg.message = m->Message();
            msg.wParam = m->WParam();
            msg.lParam = m->LParam();
            if (PreTranslateMessage(msg))
                return true;
        }
        m->SetResult(OnMessage(m->Message(), m->WParam(), m->LParam()));
        return true;
    }
    if (e->type() == QEvent::Close && !m_destroyed) {
        // The window manager's close button: the same path as WM_CLOSE.
        e->ignore();
        SendMessage(WM_CLOSE);
        return true;
    }
    return QWidget::event(e);
}

bool CDialogBase::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        QWidget* w = static_cast<QWidget*>(watched);
        if (w == this || isAncestorOf(w))
            return FilterKey(watched, static_cast<QKeyEvent*>(e));
    }
    return QWidget::eventFilter(watched, e);
}

bool CDialogBase::FilterKey(QObject* watched, QKeyEvent* key)
{
    // The press this filter is delivering itself (below), on its way from the receiver up to
    // the parents: not a new press.
    if (key == m_deliveringKey)
        return false;

    MSG msg;
    msg.hwnd = watched;
    msg.message = WM_KEYDOWN;
    msg.wParam = WPARAM(QtKeyToVk(key->key()));
    msg.lParam = LPARAM((key->count() > 0 ? key->count() : 1) & 0xFFFF) | (key->isAutoRepeat() ? (LPARAM(1) << 30) : 0);
    msg.keyEvent = key;
    if (PreTranslateMessage(msg))
        return true;

    // Deliver the press here, to its receiver and on to the parents that the receiver leaves
    // it to, as the toolkit would, and end the toolkit's own delivery. The event is alive all
    // that time, so no other event can share its address: every press is pre-translated once,
    // however the toolkit reuses event objects. (The spontaneous flag is kept: notify, not
    // sendEvent.)
    QPointer<CDialogBase> self(this);
    QKeyEvent* const outer = m_deliveringKey;  // a press delivered from inside another one
    m_deliveringKey = key;
    QCoreApplication::instance()->notify(watched, key);
    if (self)
        m_deliveringKey = outer;
    key->accept();  // the receiver's parents have had it
    return true;
}

void CDialogBase::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        OnCancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnOK();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

void CDialogBase::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && isWindow() && OnNcHitTest(e->position().toPoint()) == HTCAPTION) {
        // Only noted: a press is not yet a drag. A tap (press and release sent together, as a
        // touchpad gives them) must not hand the window to the window manager's move, which
        // would then follow the pointer until the next click.
        m_dragPending = true;
        m_dragPress = e->globalPosition().toPoint();
        m_dragOffset = m_dragPress - frameGeometry().topLeft();
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void CDialogBase::mouseMoveEvent(QMouseEvent* e)
{
    if ((m_dragPending || m_dragging) && !(e->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (another window took the pointer): no drag.
        m_dragPending = m_dragging = false;
    }
    if (m_dragPending) {
        const QPoint at = e->globalPosition().toPoint();
        if ((at - m_dragPress).manhattanLength() < QApplication::startDragDistance()) {
            e->accept();
            return;
        }
        // Motion beyond the toolkit's drag distance with the button held: the drag begins,
        // by the window manager where it moves windows itself, else here until the release.
        m_dragPending = false;
        QWindow* handle = windowHandle();
        if (!(handle && handle->startSystemMove()))
            m_dragging = true;
    }
    if (m_dragging) {
        move(e->globalPosition().toPoint() - m_dragOffset);
        e->accept();
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void CDialogBase::mouseReleaseEvent(QMouseEvent* e)
{
    if ((m_dragPending || m_dragging) && e->button() == Qt::LeftButton) {
        m_dragPending = m_dragging = false;
        e->accept();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}
