#pragma once
// A short pause after a transport command (play waits 500 ms, pause 300 ms) in which the window
// takes no further command: the engine settles first. The event loop runs on meanwhile, so
// painting, the position display and the card poll go on; each command that arrives during the
// hold (a click, a key, a slider notice, an end notice) is kept and run in arrival order when it
// ends. A kept command that starts a new hold makes the ones after it wait for that one too.
//
// UI thread only. Owned by the window; commands capture the window and are dropped by Cancel.
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

class CTransportHold : public QObject {
    Q_OBJECT
public:
    explicit CTransportHold(QObject* parent = nullptr);

    // Holds for ms from now (a hold already running is restarted with the new length).
    void Begin(int ms);
    bool IsHeld() const { return m_bHeld; }
    // While held, keeps command for later and returns true; otherwise returns false and the
    // caller runs the command itself, now.
    bool Defer(std::function<void()> command);
    // Ends the hold without running what it kept (the window is going away).
    void Cancel();
    size_t PendingCount() const { return m_pending.size(); }

private:
    void End();

    QTimer m_timer;  // single shot: the end of the hold
    bool m_bHeld = false;
    std::deque<std::function<void()>> m_pending;  // kept commands, oldest first
};
