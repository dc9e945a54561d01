#include "media/CThreadQueue.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

CThreadQueue::CThreadQueue() = default;
CThreadQueue::~CThreadQueue() = default;

bool CThreadQueue::Init(int capacity)
{
    m_bytes.clear();
    m_bytes.reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0);
    m_lengths.clear();
    m_lengths.reserve(100);
    m_types.clear();
    m_types.reserve(100);
    m_head = m_first = m_byteCount = 0;
    m_nCapacity = capacity;
    return true;
}

void CThreadQueue::Clear()
{
    {
        CSyncGuard g(m_sync);
        m_bytes.clear();
        m_lengths.clear();
        m_types.clear();
        m_head = m_first = m_byteCount = 0;
    }
    m_changed.notify_all();
}

bool CThreadQueue::Push(const void* data, int length, int type)
{
    if (length < 0)
        return false;
    {
        CSyncGuard g(m_sync);
        if (static_cast<long long>(m_byteCount) + length >= m_nCapacity)
            return false;
        // Popped bytes stay at the front until the tail would outgrow the reserved capacity;
        // then the rest moves down once, so a pop never moves the whole store.
        if (m_bytes.size() + static_cast<size_t>(length) > static_cast<size_t>(m_nCapacity)) {
            std::memmove(m_bytes.data(), m_bytes.data() + m_head, m_byteCount);
            m_bytes.resize(m_byteCount);
            m_head = 0;
        }
        if (m_first > 0 && m_first * 2 >= m_lengths.size()) {
            m_lengths.erase(m_lengths.begin(), m_lengths.begin() + static_cast<long>(m_first));
            m_types.erase(m_types.begin(), m_types.begin() + static_cast<long>(m_first));
            m_first = 0;
        }
        const auto* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + length);
        m_lengths.push_back(length);
        m_types.push_back(type);
        m_byteCount += static_cast<size_t>(length);
    }
    m_changed.notify_all();
    return true;
}

bool CThreadQueue::Pop(void* dest, int* length, int* type)
{
    {
        CSyncGuard g(m_sync);
        if (m_byteCount == 0) {
            std::printf("[CThreadQueue] Pop Empty\n");
            return false;
        }
        const int n = m_lengths[m_first];
        if (n > 0)
            std::memcpy(dest, m_bytes.data() + m_head, static_cast<size_t>(n));
        if (length)
            *length = n;
        if (type)
            *type = m_types[m_first];
        ++m_first;
        m_head += static_cast<size_t>(n);
        m_byteCount -= static_cast<size_t>(n);
        if (m_first == m_lengths.size()) {
            m_bytes.clear();
            m_lengths.clear();
            m_types.clear();
            m_head = m_first = 0;
        }
    }
    m_changed.notify_all();
    return true;
}

void CThreadQueue::WaitForRoom(int length, int ms)
{
    std::unique_lock<CSync> lk(m_sync);
    m_changed.wait_for(lk, std::chrono::milliseconds(ms), [&] {
        return static_cast<long long>(m_byteCount) + length < m_nCapacity;
    });
}

void CThreadQueue::WaitForData(int ms)
{
    std::unique_lock<CSync> lk(m_sync);
    m_changed.wait_for(lk, std::chrono::milliseconds(ms), [&] { return m_byteCount > 0; });
}

int CThreadQueue::ByteCount()
{
    CSyncGuard g(m_sync);
    return static_cast<int>(m_byteCount);
}

int CThreadQueue::PacketCount()
{
    CSyncGuard g(m_sync);
    return static_cast<int>(m_lengths.size() - m_first);
}
