#pragma once
// Packet-type codes, stream tags and the media-info record shared by every packet source.
#include <cstdint>
#include <vector>

enum PacketType : int {
    PT_VIDEO_FRONT = 0,  // "00dc"
    PT_VIDEO_REAR = 1,   // "01dc"
    PT_AUDIO = 2,        // "02wb"
    PT_TEXT = 3,         // "03tx"
    PT_NONE = 4,         // nothing delivered this time; ask again
    PT_END = 5,          // end of the recording, or a failed read
    PT_STOPPED = 6,      // the parser's reader is no longer running (inside ParseMedia only)
    PT_MEMBER = 7,       // "00mb": a trip's member begins or ended (media/CTripParser.h)
};

// Classifies a stream tag by its last two characters ("dc", "wb", "tx", "mb") and, for video, by its
// first two read as a decimal number (0 front, any other rear). Anything else is PT_END.
int ClassifyTag(const char* tag);

struct _tagMediaInfo {
    uint32_t nFps0 = 0;         // front frames per second; 0 after Open: length unknown
    uint32_t nFps1 = 0;         // rear frames per second; 0: no rear channel
    int32_t nFrameCount0 = 0;   // front video packets
    uint32_t nFrameCount1 = 0;  // rear video packets
    std::vector<uint32_t> arrChunkOffsets;  // front chunk file offsets | 0x80000000 (AVI reader only)
};

// Size of every packet buffer handed to ParseMedia/ReadFrame.
constexpr int kPacketBufferSize = 1048576;
