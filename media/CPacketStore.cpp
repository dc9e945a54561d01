/*
 * Keeps payloads end to end in one array and reads them through two cursors: Pop advances m_head
 * by bytes and m_first by packets, and Push drops the popped front before it appends.
 */
#include "media/CPacketStore.h"

#include <cstring>

void CPacketStore::Reserve(size_t bytes, size_t packets)
{
    m_bytes.reserve(bytes);
    m_lengths.reserve(packets);
    m_types.reserve(packets);
}

void CPacketStore::Clear()
{
    m_bytes.clear();
    m_lengths.clear();
    m_types.clear();
    m_head = m_first = 0;
}

void CPacketStore::Push(const void* data, int length, int type)
{
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    // With 100 bytes stored and m_head at 50, the 50 left move to the front. The capacity case can
    // move more bytes than were popped, so the ranges may overlap and need memmove.
    if (m_head > 0 && (m_head * 2 >= m_bytes.size() || m_bytes.size() + n > m_bytes.capacity())) {
        const size_t rest = m_bytes.size() - m_head;
        std::memmove(m_bytes.data(), m_bytes.data() + m_head, rest);
        m_bytes.resize(rest);
        m_head = 0;
    }
    // Trimmed apart from the bytes, because an empty packet advances m_first but not m_head.
    if (m_first > 0 && m_first * 2 >= m_lengths.size()) {
        m_lengths.erase(m_lengths.begin(), m_lengths.begin() + static_cast<long>(m_first));
        m_types.erase(m_types.begin(), m_types.begin() + static_cast<long>(m_first));
        m_first = 0;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    if (n > 0)
        m_bytes.insert(m_bytes.end(), p, p + n);
    m_lengths.push_back(static_cast<int32_t>(n));
    m_types.push_back(type);
}

bool CPacketStore::Pop(void* dest, int* length, int* type)
{
    if (m_first >= m_lengths.size())
        return false;
    const int n = m_lengths[m_first];
    if (n > 0)
        std::memcpy(dest, m_bytes.data() + m_head, static_cast<size_t>(n));
    if (length)
        *length = n;
    if (type)
        *type = m_types[m_first];
    m_head += static_cast<size_t>(n);
    ++m_first;
    // Clear keeps the vectors' capacity, so the room from Reserve survives.
    if (m_first == m_lengths.size())  // empty again: start over at the front
        Clear();
    return true;
}
