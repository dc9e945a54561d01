/*
 * Passes typed packets between threads through one store, with the byte total deciding both
 * fullness and emptiness. Push, Pop and Clear change the store under m_sync and signal m_changed
 * after releasing it, so a woken thread can take the lock at once. The waits test the same
 * conditions as Push and Pop but reserve nothing.
 */
#include "media/CThreadQueue.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/DiagnosticLog.h"

CThreadQueue::CThreadQueue() = default;
CThreadQueue::~CThreadQueue() = default;

bool CThreadQueue::Init(int capacity)
{
    m_store.Clear();
    m_store.Reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0, 100);
    // With zero or less, Push refuses even an empty packet.
    m_nCapacity = capacity;
    return true;
}

void CThreadQueue::Clear()
{
    {
        CSyncGuard g(m_sync);
        m_store.Clear();
    }
    m_changed.notify_all();
}

bool CThreadQueue::Push(const void* data, int length, int type)
{
    if (length < 0 || (length > 0 && !data))
        return false;
    {
        CSyncGuard g(m_sync);
        // The total stays strictly below the capacity: with 100 and 60 bytes held, 39 more fit but
        // 40 do not. The sum is widened so it cannot overflow int.
        if (static_cast<long long>(m_store.Bytes()) + length >= m_nCapacity)
            return false;
        m_store.Push(data, length, type);
    }
    m_changed.notify_all();
    return true;
}

bool CThreadQueue::Pop(void* dest, int* length, int* type)
{
    {
        CSyncGuard g(m_sync);
        // Emptiness is decided by the payload bytes: packets of length 0 alone count as empty.
        if (m_store.Bytes() == 0) {
            DiagnosticNote("[CThreadQueue] Pop Empty\n");
            return false;
        }
        m_store.Pop(dest, length, type);
    }
    m_changed.notify_all();
    return true;
}

bool CThreadQueue::WaitForRoom(int length, int ms)
{
    std::unique_lock<CSync> lk(m_sync);
    return m_changed.wait_for(lk, std::chrono::milliseconds(ms), [&] {
        return static_cast<long long>(m_store.Bytes()) + length < m_nCapacity;
    });
}

bool CThreadQueue::WaitForRoom(int length, const std::atomic<bool>& keepWaiting)
{
    std::unique_lock<CSync> lk(m_sync);
    bool room = false;
    // keepWaiting is tested under the lock, and WakeWaiters takes it: a change made before
    // WakeWaiters is either seen here or wakes this wait.
    m_changed.wait(lk, [&] {
        // Room wins over a cleared keepWaiting. A length at or above the capacity never fits, so
        // only keepWaiting ends that wait.
        room = static_cast<long long>(m_store.Bytes()) + length < m_nCapacity;
        return room || !keepWaiting.load();
    });
    return room;
}

bool CThreadQueue::WaitForData(int ms)
{
    std::unique_lock<CSync> lk(m_sync);
    // A Clear after this returns can still make Pop fail.
    return m_changed.wait_for(lk, std::chrono::milliseconds(ms), [&] { return m_store.Bytes() > 0; });
}

void CThreadQueue::WakeWaiters()
{
    {
        // Taking the lock keeps the signal from falling between a waiter's test and its sleep.
        CSyncGuard g(m_sync);
    }
    m_changed.notify_all();
}

int CThreadQueue::ByteCount()
{
    CSyncGuard g(m_sync);
    return static_cast<int>(m_store.Bytes());
}

int CThreadQueue::PacketCount()
{
    CSyncGuard g(m_sync);
    return static_cast<int>(m_store.Packets());
}
