#include "platform/CSync.h"

#include <chrono>

CSync::CSync(const char*) {}
CSync::~CSync() = default;
void CSync::Lock() { m_mutex.lock(); }
void CSync::Unlock() { m_mutex.unlock(); }
bool CSync::TryLockFor(int ms) { return m_mutex.try_lock_for(std::chrono::milliseconds(ms)); }
