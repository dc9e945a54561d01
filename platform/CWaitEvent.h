#pragma once
// An auto-reset event: SetEvent signals it; WaitEvent blocks until it is signalled or the timeout
// passes, and consumes the signal. Because the signal is consumed, a wait that starts while the
// signalling thread is busy returns only after that thread signals again, that is after it has
// become idle (the card reader's seek hand-over relies on this).
#include <condition_variable>
#include <mutex>

class CWaitEvent {
public:
    static constexpr unsigned kInfinite = 0xFFFFFFFFu;
    CWaitEvent();
    virtual ~CWaitEvent();
    void SetEvent();
    // Returns 0 when signalled, 0x102 (timeout) otherwise. A wait discards any signal raised
    // before it started, so it sees only signals raised after the call.
    unsigned WaitEvent(unsigned timeoutMs);

private:
    std::mutex m_mutex;                 // guards m_generation
    std::condition_variable m_cond;
    unsigned long long m_generation = 0;
};
