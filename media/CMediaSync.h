#pragma once
// The media clock: the queue of PCM packets waiting for the sound output, the "MediaSync" feeder
// thread that hands them to the output as fast as the device takes them, and the frame-time
// sleep that paces front pictures.
// Threads: the playback thread calls Push, Clear, WaitDrain and PaceFrame; the feeder thread
// calls Pop. m_sync guards m_queue.
#include <cstdint>
#include <vector>

#include "platform/CSingleThread.h"
#include "platform/CSync.h"

class VAudio;

struct _packet_pcm {
    uint8_t data[3840];
    int32_t length;  // 0 to 3840
};

class CMediaSync {
public:
    CMediaSync();
    virtual ~CMediaSync();

    // Set before Start; none means packets are taken and dropped.
    void SetAudio(VAudio* audio) { m_pAudio = audio; }

    bool Push(const uint8_t* data, int length);  // cuts a length above 3840 to 3840
    bool Pop(uint8_t* buffer, int* length);
    void Clear();
    void WaitDrain();  // returns when at most one packet waits
    bool Start();
    void Stop();
    int QueuedPackets();

    // The frame-time sleep run before each front picture (pacing state is the playback thread's).
    void PaceFrame(int fps);

private:
    static bool FeederStep(void* self);

    VAudio* m_pAudio = nullptr;
    CSingleThread m_thread{"MediaSync"};
    CSync m_sync{"none"};  // guards m_queue
    std::vector<_packet_pcm> m_queue;
    _packet_pcm m_current{};  // feeder thread only

    // Pacing state: playback thread only.
    uint32_t m_lastTick = 0;
    std::vector<int32_t> m_recent;  // at most 24 entries
};
