#pragma once
// The media clock: the queue of PCM packets waiting for the sound output, the "MediaSync" feeder
// thread that hands them to the output as fast as the device takes them, and the frame-time
// sleep that paces front pictures.
// The sound of a new run (an open or a seek) is held back from the output until the run's first
// front picture is shown: the pre-roll is read much faster than it plays, and sound handed on
// while it is read would run ahead of the pictures by up to the pre-roll.
// Threads: the playback thread calls Push, WaitDrain, PaceFrame, Hold, Release and
// DiscardOutput; Clear, Start, Stop and SetOutputPaused come from the playback or window thread;
// the feeder thread calls Pop. m_sync guards the queue slots, m_head, m_bInHand, changes of
// m_count (m_count is also read without it for the quick emptiness tests) and changes of m_bHeld
// and m_bOutputPaused (read without it by WaitDrain's test and IsOutputPaused). m_drained wakes
// WaitDrain when the feeder takes a packet, and WaitDrain and PaceFrame's sleep at a pause (and
// the sleep at SetPaceCut); m_queued wakes the feeder, which sleeps while nothing
// can be handed on, when a packet comes, the hold ends or the feeder must stop; m_handEmpty wakes
// DiscardOutput when the feeder's Play of its packet has returned. The output's calls are never
// made with m_sync held.
#include <atomic>
#include <condition_variable>
#include <cstddef>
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
    static constexpr int kPacketBytes = 3840;
    static constexpr int kPaceWindow = 24;      // intervals in the running mean
    static constexpr int kMaxIntervalMs = 60;   // longer work between frames counts as this

    CMediaSync();
    virtual ~CMediaSync();  // stops the feeder

    // Set before Start; none means packets are taken and dropped.
    void SetAudio(VAudio* audio) { m_pAudio.store(audio); }

    bool Push(const uint8_t* data, int length);  // cuts a length above 3840 to 3840
    // False when the queue is empty or the output is held; buffer holds 3840 bytes.
    bool Pop(uint8_t* buffer, int* length);
    void Clear();
    // Hold: queued packets stay queued (the feeder takes none) until Release. Set at the start
    // of a run, released when its first front picture is shown. The run's first PaceFrame
    // counts one frame time, not the time since the last paced frame (the old run, a pause, the
    // pre-roll read), so that the first pictures of a run do not race ahead of its sound.
    void Hold();
    void Release();
    bool IsHeld() const { return m_bHeld.load(); }
    // With the hold set (a seek in play): drops the sound already handed on, the output's blocks
    // and the packet in the feeder's hand, so that the old place's sound does not play on into
    // the new place's pictures. A packet taken just before the hold may reach the output after
    // the output's Discard: the feeder's hand is awaited (at most 100 ms) and the output
    // discarded once more.
    void DiscardOutput();
    // The sound output is paused: the feeder's Play waits until it goes on, so the queue does not
    // drain. Set by the engine together with the output's Pause and Restart.
    void SetOutputPaused(bool paused);
    bool IsOutputPaused() const { return m_bOutputPaused.load(); }
    // While set, PaceFrame's sleep ends at once, as at a pause, with the output left as it is:
    // the engine's stop sets it before it waits for the run to leave and clears it once the
    // run has left (playback or window thread).
    void SetPaceCut(bool cut);
    // Returns when at most keep packets wait, checking at least every 10 ms and at once when the
    // feeder takes one. Also returns while the feeder is stopped or the output is held or
    // paused, since nothing would drain. The engine keeps one, or none when the output plays
    // faster than recorded: its tempo filter then keeps about a packet of its own.
    void WaitDrain(int keep = 1);
    bool Start();
    void Stop();
    int QueuedPackets() const { return static_cast<int>(m_count.load()); }

    // The frame-time sleep run before each front picture (pacing state is the playback thread's).
    // It ends at once while the output is paused (SetOutputPaused wakes it): a paused run shows
    // the picture in hand and leaves without waiting for its time.
    // The time spent in WaitDrain is not counted as work between frames: with it the mean grows
    // to the frame time, no frame sleeps, and the pictures run at decoding speed between the
    // sound brake's stops (a saw-tooth of up to a packet's length against the sound).
    void PaceFrame(int fps);

    // One pacing computation: records the elapsed time since the last frame (clamped to 0..60)
    // in the running window and gives the sleep before the next frame. PaceFrame's arithmetic.
    struct PaceStep {
        int elapsed;  // as counted
        int mean;
        int wait;     // sleep when > 0
    };
    PaceStep NextPace(int32_t elapsedMs, int fps);
    // The last computation PaceFrame made (playback thread).
    PaceStep LastPace() const { return m_lastPace; }

private:
    static bool FeederStep(void* self);

    std::atomic<VAudio*> m_pAudio{nullptr};
    CSingleThread m_thread{"MediaSync"};
    std::atomic<bool> m_bRunning{false};  // feeder started and not stopped
    std::atomic<bool> m_bHeld{false};     // the feeder takes no packet
    std::atomic<bool> m_bOutputPaused{false};
    std::atomic<bool> m_bPaceCut{false};  // SetPaceCut; changed under m_sync
    std::atomic<bool> m_bRunStart{false}; // Hold since the last PaceFrame
    CSync m_sync{"none"};
    std::condition_variable_any m_drained;
    std::condition_variable_any m_queued;
    std::condition_variable_any m_handEmpty;
    bool m_bInHand = false;  // the feeder took a packet and its Play has not returned
    // Packets in arrival order in a ring of fixed slots that doubles when full, so that no
    // packet costs an allocation of its own.
    std::vector<_packet_pcm> m_slots;
    size_t m_head = 0;
    std::atomic<size_t> m_count{0};
    _packet_pcm m_current{};  // feeder thread only

    // Pacing state: playback thread only.
    uint32_t m_lastTick = 0;  // moved on by the time WaitDrain waited
    PaceStep m_lastPace{};
    bool m_bPaced = false;  // a frame has been paced since construction
    int32_t m_recent[kPaceWindow] = {};
    int m_recentCount = 0;
    int m_recentNext = 0;
    int64_t m_recentSum = 0;
};
