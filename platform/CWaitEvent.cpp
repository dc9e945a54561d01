/*
 * Signals are counted under a mutex, and a wait ends once the count differs from the one it read
 * on entry.
 */
#include "platform/CWaitEvent.h"

#include <chrono>

CWaitEvent::CWaitEvent() = default;
CWaitEvent::~CWaitEvent() = default;

void CWaitEvent::SetEvent()
{
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        ++m_generation;
    }
    m_cond.notify_all();
}

unsigned CWaitEvent::WaitEvent(unsigned timeoutMs)
{
    std::unique_lock<std::mutex> lk(m_mutex);
    // Each waiter keeps its own start, so one SetEvent (4 to 5) releases every thread that read 4.
    const unsigned long long start = m_generation;
    auto signalled = [&] { return m_generation != start; };
    if (timeoutMs == kInfinite) {
        m_cond.wait(lk, signalled);
        return 0;
    }
    // The predicate is checked once more at the deadline, so a signal counted by then still gives
    // 0.
    return m_cond.wait_for(lk, std::chrono::milliseconds(timeoutMs), signalled) ? 0 : 0x102;
}
