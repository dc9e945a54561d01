#pragma once
// The toolkit event that carries one window message (message id, wParam, lParam).
// Made by PostMessage (any thread, queued to the receiver's thread) and SendMessage (same thread,
// delivered at once, the receiver stores its answer in Result).
//
// Receiving: any QObject may handle it in event(): 
//     if (auto* m = CMessageEvent::From(e)) { ...; m->SetResult(answer); return true; }
// CDialogBase does this for its message map; the skinned controls for their button messages.
#include <QEvent>

#include "platform/ui/WinDefs.h"

class CMessageEvent : public QEvent {
public:
    CMessageEvent(UINT message, WPARAM wParam, LPARAM lParam, bool posted);

    static QEvent::Type EventType();          // registered once, the same for every message
    static CMessageEvent* From(QEvent* e);    // null when e is no window message

    UINT Message() const { return m_message; }
    WPARAM WParam() const { return m_wParam; }
    LPARAM LParam() const { return m_lParam; }
    bool Posted() const { return m_posted; }  // true: came through the queue (PostMessage)
    LRESULT Result() const { return m_result; }
    void SetResult(LRESULT r) { m_result = r; }

private:
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
    bool m_posted;
    LRESULT m_result = 0;
};
