#pragma once
// Locked first-in, first-out store of typed byte packets with a byte capacity.
// One producer (Push), one consumer (Pop), any thread may Clear. The lock guards every member
// below it. Push and Pop also signal a condition so that a producer waiting for room and a
// consumer waiting for a packet wake as soon as the other side acts, instead of sleeping blindly.
#include <atomic>
#include <condition_variable>
#include <cstdint>

#include "media/CPacketStore.h"
#include "platform/CSync.h"

class CThreadQueue {
public:
    CThreadQueue();
    virtual ~CThreadQueue();

    // Not locked: called before any other thread uses the queue.
    bool Init(int capacity);
    void Clear();
    // False (nothing stored) when byte count + length would reach the capacity.
    bool Push(const void* data, int length, int type);
    // False and "[CThreadQueue] Pop Empty\n" when the queue holds no bytes. The destination must
    // hold m_nCapacity bytes.
    bool Pop(void* dest, int* length, int* type);

    // Waits at most ms until a packet of this length would fit; true when it would. Producer.
    bool WaitForRoom(int length, int ms);
    // Waits without limit until a packet of this length would fit (true) or keepWaiting is
    // false (false). Whoever clears keepWaiting calls WakeWaiters afterwards. Producer side.
    bool WaitForRoom(int length, const std::atomic<bool>& keepWaiting);
    // Waits at most ms until the queue holds bytes; true when it does. Consumer side.
    bool WaitForData(int ms);
    // Wakes every waiter to test its condition again (after a change the queue cannot see).
    void WakeWaiters();

    int ByteCount();
    int PacketCount();

    int32_t m_nCapacity = 0;

private:
    CSync m_sync{"none"};  // guards m_store
    std::condition_variable_any m_changed;  // signalled by Push, Pop and Clear
    CPacketStore m_store;
};
