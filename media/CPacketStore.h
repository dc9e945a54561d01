#pragma once
// First-in, first-out store of typed byte packets: payloads concatenated in one byte array, one
// length and one type per packet. No lock of its own: the owning queue locks around every call.
// Popped packets stay at the front until they make up half of the store, or until an append
// would outgrow the reserved capacity; then the rest moves down once. So a pop never moves the
// whole store, and a store reserved once does not grow while what it holds fits.
#include <cstddef>
#include <cstdint>
#include <vector>

class CPacketStore {
public:
    void Reserve(size_t bytes, size_t packets);
    void Clear();
    void Push(const void* data, int length, int type);  // length >= 0
    // Copies the oldest packet out and removes it; false when no packet is stored.
    bool Pop(void* dest, int* length, int* type);

    // The type of the packet `index` places after the oldest (0: the oldest); -1 past the last.
    int TypeAt(size_t index) const
    {
        return m_first + index < m_types.size() ? m_types[m_first + index] : -1;
    }

    size_t Bytes() const { return m_bytes.size() - m_head; }
    size_t Packets() const { return m_lengths.size() - m_first; }

private:
    std::vector<uint8_t> m_bytes;    // payloads in arrival order
    size_t m_head = 0;               // bytes before m_head are already popped
    std::vector<int32_t> m_lengths;  // one entry per packet
    std::vector<int32_t> m_types;    // one entry per packet
    size_t m_first = 0;              // index of the oldest packet in m_lengths/m_types
};
