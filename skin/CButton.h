#pragma once
// An owner-drawn push button with the behaviour of the desktop's button control, on which the
// skinned buttons build (their "default handling"):
// - left press: takes the focus, "captures" the mouse (until release or focus loss) and shows
//   itself pushed; moving off the button while captured pops it out, moving back pushes it;
//   releasing over the button (pushed) sends the click; releasing elsewhere sends nothing.
// - Space: pushed on key down, click on key up.
// - focus loss while pressed: capture released, not pushed, no click.
// - button messages by SendMessage: BM_GETSTATE (check | BST_PUSHED | BST_FOCUS),
//   BM_SETSTATE (wParam: pushed), BM_GETCHECK / BM_SETCHECK (a push button keeps 0).
// The click goes to the parent as WM_COMMAND, MAKEWPARAM(control id, BN_CLICKED), sent
// synchronously (SendMessage), and is also emitted as clicked(id).
// Painting calls DrawItem with the owner-draw item state (ODS_SELECTED while pushed, ODS_FOCUS
// with the keyboard focus, ODS_DISABLED). The button never erases its background: whatever the
// parent painted shows where DrawItem draws nothing.
// UI thread only.
#include <QWidget>

#include "platform/ui/WinDefs.h"

class CButton : public QWidget {
    Q_OBJECT
public:
    explicit CButton(QWidget* parent = nullptr);

    int GetCheck();              // BM_GETCHECK
    void SetCheck(int check);    // BM_SETCHECK
    int GetState();              // BM_GETSTATE
    void SetState(bool pushed);  // BM_SETSTATE
    bool IsPushed() const { return m_pushed; }
    bool HasCapture() const { return m_capture; }  // pressed on this button and not yet released

    void SetWindowText(const QString& text);
    QString GetWindowText() const { return m_text; }
    void EnableWindow(bool enable) { setEnabled(enable); }
    int GetDlgCtrlID() const;

signals:
    void clicked(int id);

protected:
    // Owner draw: r is the client rectangle, state ODS_* bits.
    virtual void DrawItem(QPainter& p, const QRect& r, unsigned itemState) = 0;
    // Window messages reaching the control (sent or posted). Set *handled to stop the default.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
    // Default handling of the button messages.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    void ReleaseCapture();
    void NotifyClicked();

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool m_pushed = false;   // BST_PUSHED
    bool m_capture = false;  // the left button went down here and the capture is held
    bool m_spaceDown = false;
    QString m_text;
};
