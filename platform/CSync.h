#pragma once
// Mutual exclusion between threads. Not recursive: no caller takes a lock it already holds.
#include <mutex>

class CSync {
public:
    explicit CSync(const char* name = "none");
    virtual ~CSync();
    void Lock();
    void Unlock();
    // Takes the lock when it comes free within ms milliseconds; false (not held) otherwise. For
    // a thread that must not wait long on a holder that may be kept (a read of a stalling card).
    bool TryLockFor(int ms);
    // For std::condition_variable_any and std::lock_guard.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::mutex m_mutex;
};

// Scoped Lock()/Unlock().
class CSyncGuard {
public:
    explicit CSyncGuard(CSync& s) : m_s(s) { m_s.Lock(); }
    ~CSyncGuard() { m_s.Unlock(); }
    CSyncGuard(const CSyncGuard&) = delete;
    CSyncGuard& operator=(const CSyncGuard&) = delete;

private:
    CSync& m_s;
};
