#include "platform/CSync.h"

#include <chrono>
#include <thread>

CSync::CSync(const char*) {}
CSync::~CSync() = default;
void CSync::Lock() { m_mutex.lock(); }
void CSync::Unlock() { m_mutex.unlock(); }
bool CSync::TryLockFor(int ms)
{
    // Tries again each millisecond (a plain mutex: its waits are seen by the thread checker,
    // which a timed lock's clock wait is not).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
