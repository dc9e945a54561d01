#include "mainwnd/CTransportHold.h"

#include <QPointer>

CTransportHold::CTransportHold(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CTransportHold::End);
}

void CTransportHold::Begin(int ms)
{
    m_bHeld = true;
    m_timer.start(ms > 0 ? ms : 0);
}

bool CTransportHold::Defer(std::function<void()> command)
{
    if (!m_bHeld)
        return false;
    m_pending.push_back(std::move(command));
    return true;
}

void CTransportHold::Cancel()
{
    m_timer.stop();
    m_bHeld = false;
    m_pending.clear();
}

void CTransportHold::End()
{
    m_bHeld = false;
    QPointer<CTransportHold> self(this);
    // One at a time: a command may begin a new hold (the rest then wait for it) or cancel.
    while (self && !m_bHeld && !m_pending.empty()) {
        std::function<void()> command = std::move(m_pending.front());
        m_pending.pop_front();
        command();
    }
}
