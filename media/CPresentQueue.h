#pragma once
// The playback engine's presentation queue: a locked first-in, first-out store of typed byte
// packets with no capacity limit. Packets of length 0 or less are not stored.
// Threads: the playback thread pushes and pops; the window thread empties it through the
// engine's open and seek (under the engine's control lock). m_sync guards every member below it
// and is taken only inside these operations (after the engine's control lock, never before).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/CPacketStore.h"
#include "platform/CSync.h"

class CPresentQueue {
public:
    // Packet types of this queue. kHold keeps the place of a front picture the source left out
    // (one byte, no picture): paced like a picture while the last one stays on screen. kMember
    // is a trip's member notice (media/CTripParser.h's member packet), taken in its place.
    enum { kFront = 0, kRear = 1, kText = 2, kHold = 3, kMember = 4 };

    CPresentQueue();
    virtual ~CPresentQueue();

    void Clear();
    // False (nothing stored) for a length of 0 or less.
    bool Push(const void* data, int length, int type);
    // False on an empty queue. The destination must hold the longest packet pushed.
    bool Pop(void* dest, int* length, int* type);
    int PacketCount();
    // The type of the oldest picture packet (kFront, kRear or kHold) stored; -1: none.
    int NextPictureType();

private:
    CSync m_sync{"none"};  // guards m_store
    CPacketStore m_store;
};
