#pragma once
// Base of every dialog window: numbered child controls, a message map fed by posted and sent
// window messages, a key/message filter that runs before normal dispatch, numbered timers, and
// the borderless "drag by the background" behaviour of skinned windows (a drag begins only when
// the pointer moves beyond the toolkit's drag distance with the button held, and ends with the
// release).
//
// Threads: everything here runs on the UI thread, except PostMessage, which any thread may call.
//
// Use:
//   class CMyDlg : public CDialogBase {
//       bool PreTranslateMessage(MSG& msg) override;     // keys of the dialog and its children,
//                                                        // and posted messages, before dispatch
//       LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override;  // the message map
//       void OnCommand(int id, int code) override;       // button clicks: code BN_CLICKED
//       void OnTimer(UINT_PTR id) override;
//   };
//   AddControl(1006, button);            // the dialog owns it (Qt parent) and finds it by id
//   GetDlgItem(1006)->setGeometry(...);  // client pixels
//   PostMessage(0x7E8, 0, 0);            // from the engine's thread: arrives in OnMessage on the
//                                        // UI thread, after PreTranslateMessage saw it
//   SetTimer(100, 100); KillTimer(100);  // OnTimer(100) every 100 ms on the UI thread
//
// Dispatch order of a posted message: PreTranslateMessage (true = consumed) -> OnMessage.
// A sent message (SendMessage) goes straight to OnMessage. OnMessage's default handles WM_COMMAND
// (calls OnCommand) and WM_CLOSE (calls OnCancel).
// A key press on the dialog or on any of its descendants first reaches PreTranslateMessage as
// WM_KEYDOWN (wParam = virtual-key code, lParam = repeat count, bit 30 set for auto-repeat);
// true swallows the key, false lets the focused widget have it. Each press is seen once, also
// while the receiver passes it on to its parents. Unhandled Escape calls OnCancel, unhandled
// Enter OnOK (the dialog's normal key handling). A press not swallowed ends accepted, whoever
// took it.
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <map>

#include "platform/ui/WinDefs.h"

class QEventLoop;
class QKeyEvent;
class QTimer;

// One message as PreTranslateMessage sees it.
struct MSG {
    QObject* hwnd = nullptr;       // receiver: the dialog, or the child a key went to
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    QKeyEvent* keyEvent = nullptr;  // the toolkit's key event for WM_KEYDOWN, else null
};

class CDialogBase : public QWidget {
    Q_OBJECT
public:
    explicit CDialogBase(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CDialogBase() override;

    // --- controls -------------------------------------------------------------------------
    // Makes control a child of the dialog with the given id; a second control with the same id
    // replaces the first in the lookup (the first stays a child).
    void AddControl(int id, QWidget* control);
    // The child with that id, or null.
    QWidget* GetDlgItem(int id) const;
    template <class T> T* GetDlgItemAs(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }
    // Control id stored on any widget (0 when none). Set by AddControl.
    static int GetDlgCtrlID(const QWidget* control);
    static void SetDlgCtrlID(QWidget* control, int id);

    // --- messages ---------------------------------------------------------------------------
    // Any thread. Queued; delivered on the UI thread through PreTranslateMessage and OnMessage.
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // UI thread. Calls OnMessage at once and returns its answer.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // --- timers -----------------------------------------------------------------------------
    // Starts (or restarts with the new period) the timer with this id; OnTimer(id) then runs on
    // the UI thread every ms milliseconds until KillTimer(id). False for ms == 0.
    bool SetTimer(UINT_PTR id, unsigned ms);
    // Stops the timer; false when no such timer runs.
    bool KillTimer(UINT_PTR id);
    bool IsTimerRunning(UINT_PTR id) const;

    // --- window -----------------------------------------------------------------------------
    // A frameless top-level window (the skin draws its own title area).
    void SetBorderless(bool borderless);
    // Minimises the window (top-level only).
    void Minimize();
    // Shows the dialog (modal to its owner when it has one; a window without an owner blocks no
    // other window) and runs a local event loop until
    // EndDialog; returns its result. A dialog object runs once: after EndDialog, DoModal returns
    // the old result at once.
    // A dialog with an owner opens centred over the owner's window, kept on its screen, as the
    // system's dialog manager places one.
    int DoModal();
    // Ends the dialog: hides it, calls OnDestroy once, and makes DoModal return result.
    void EndDialog(int result);
    // Calls OnDestroy once if it has not run yet (EndDialog calls it too).
    void DestroyWindow();
    // Whether the dialog has ended (or was destroyed), and the result EndDialog gave it.
    bool IsEnded() const { return m_destroyed; }
    int ModalResult() const { return m_modalResult; }

signals:
    // Emitted after OnCommand for every WM_COMMAND (other code may listen to clicks).
    void commandReceived(int id, int code);

protected:
    virtual bool PreTranslateMessage(MSG& msg);
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnCommand(int id, int code);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnOK();      // default: EndDialog(IDOK)
    virtual void OnCancel();  // default: EndDialog(IDCANCEL)
    virtual void OnDestroy();
    // Where the window may be dragged from. pos is in client pixels and lies on the dialog's own
    // background (or on a child that ignores the mouse). HTCAPTION drags the window; the default
    // answers HTCAPTION for a borderless dialog and HTCLIENT otherwise.
    virtual int OnNcHitTest(const QPoint& pos);

    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool FilterKey(QObject* watched, QKeyEvent* key);

    void CenterOnOwner();

    std::map<int, QPointer<QWidget>> m_controls;  // id -> control; null once destroyed
    std::map<UINT_PTR, QTimer*> m_timers;     // id -> running timer (children of this dialog)
    QEventLoop* m_modalLoop = nullptr;        // set while DoModal runs
    int m_modalResult = 0;
    bool m_destroyed = false;
    bool m_borderless = false;
    // The key press that FilterKey is delivering itself, from its receiver up through the
    // parents, after PreTranslateMessage has seen it once; null otherwise.
    QKeyEvent* m_deliveringKey = nullptr;
    // Dragging by the background: a press on it is pending until the pointer moves beyond the
    // drag distance with the button held; then the window manager moves the window, or, where
    // it cannot, the window follows the pointer here (m_dragging) until the release.
    bool m_dragPending = false;
    QPoint m_dragPress;  // global position of the pending press
    bool m_dragging = false;
    QPoint m_dragOffset;
};
