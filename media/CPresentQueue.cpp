/*
 * Holds m_sync around each use of the packet store, so a push, pop or look-ahead sees whole
 * packets.
 */
#include "media/CPresentQueue.h"

CPresentQueue::CPresentQueue() = default;
CPresentQueue::~CPresentQueue() = default;

void CPresentQueue::Clear()
{
    CSyncGuard g(m_sync);
    m_store.Clear();
}

bool CPresentQueue::Push(const void* data, int length, int type)
{
    if (length <= 0 || !data)
        return false;
    CSyncGuard g(m_sync);
    m_store.Push(data, length, type);
    return true;
}

bool CPresentQueue::Pop(void* dest, int* length, int* type)
{
    CSyncGuard g(m_sync);
    return m_store.Pop(dest, length, type);
}

int CPresentQueue::PacketCount()
{
    CSyncGuard g(m_sync);
    return static_cast<int>(m_store.Packets());
}

int CPresentQueue::NextPictureType()
{
    CSyncGuard g(m_sync);
    // Text and member packets are skipped: stored types 2, 4, 1 give 1. TypeAt's -1 past the last
    // packet ends the loop, also on an empty queue.
    for (size_t i = 0;; ++i) {
        const int type = m_store.TypeAt(i);
        if (type == kFront || type == kRear || type == kHold || type < 0)
            return type;
    }
}
