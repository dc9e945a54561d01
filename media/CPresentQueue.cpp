#include "media/CPresentQueue.h"

#include <cstring>

CPresentQueue::CPresentQueue() = default;
CPresentQueue::~CPresentQueue() = default;

void CPresentQueue::Clear()
{
    CSyncGuard g(m_sync);
    m_bytes.clear();
    m_lengths.clear();
    m_types.clear();
    m_head = m_first = 0;
}

bool CPresentQueue::Push(const void* data, int length, int type)
{
    if (length <= 0 || !data)
        return false;
    CSyncGuard g(m_sync);
    // Popped packets stay at the front until they make up half of the store; then the rest
    // moves down once. The arrays keep their capacity, so steady play allocates nothing.
    if (m_head > 0 && m_head * 2 >= m_bytes.size()) {
        const size_t rest = m_bytes.size() - m_head;
        std::memmove(m_bytes.data(), m_bytes.data() + m_head, rest);
        m_bytes.resize(rest);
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
    return true;
}

bool CPresentQueue::Pop(void* dest, int* length, int* type)
{
    CSyncGuard g(m_sync);
    if (m_first >= m_lengths.size())
        return false;
    const int n = m_lengths[m_first];
    std::memcpy(dest, m_bytes.data() + m_head, static_cast<size_t>(n));
    if (length)
        *length = n;
    if (type)
        *type = m_types[m_first];
    m_head += static_cast<size_t>(n);
    ++m_first;
    if (m_first == m_lengths.size()) {  // empty again: start over at the front
        m_bytes.clear();
        m_lengths.clear();
        m_types.clear();
        m_head = m_first = 0;
    }
    return true;
}

int CPresentQueue::PacketCount()
{
    CSyncGuard g(m_sync);
    return static_cast<int>(m_lengths.size() - m_first);
}
