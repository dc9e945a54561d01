#pragma once
// The sound output: plays PCM blocks on the wave-out device with two alternating blocks of
// 3840 bytes. Play returns once its block is queued, so the device's pace paces the feeder.
//
// Pause/Restart pause the device in place; while paused Play sleeps until a block comes free
// (or the restart, a discard or a close) as long as it takes (the give-up after 300 waits, 3 s, counts only waits while playing). Discard resets the
// device (both blocks come back free, the played count starts again at 0) and makes a Play
// that entered before it return without queuing its block; the pause stays as it was. Open,
// Reopen and Close leave the output unpaused.
//
// Threads: Play runs on the media clock's feeder thread; Open, Close, Reopen, Pause, Restart,
// Discard and PlayedBytes on the playback or window thread; the block-done callback on the
// wave-out device thread.
// Locks: the process-wide count lock guards m_nFreeBuffers, the one value the callback touches;
// a process-wide condition on it wakes a Play that sleeps on a paused device.
// m_devLock guards the device handle, the headers and m_wfx: Play's device calls and
// Open/Close/Reopen/Pause/Restart/Discard take it, so a close or a reset never runs in the
// middle of a write. Order: m_devLock before the count lock. Play sleeps without holding either.
// m_nGeneration and m_bPaused change only under m_devLock and are read without it as well.
//
// Tempo: SetTempo (any thread) sets the tempo of what Play hands on from then; from 0.5 to 2
// (but 1) Play passes the sound through the tempo filter, which belongs to the feeder thread
// (it starts afresh after a Discard or a new tempo), and queues what comes out. A Play of no
// bytes marks the end of the sound: the filter gives out what it keeps. m_mapLock guards
// m_map, which tells how many recorded bytes each queued device byte stands for, so that
// MediaPlayedBytes counts in the recording's bytes at any tempo.
#include <deque>
#include <vector>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/VAudio.h"
#include "output/CTempoFilter.h"
#include "platform/WaveOut.h"

// The device volume value for a volume of 0 to 100: level trunc(v x 655.35) on both channels
// (left in the low word); 0 when muted or v <= 0.
unsigned WaveVolumeValue(int volume, bool mute = false);

class CWaveBox : public VAudio {
public:
    static constexpr unsigned kBlockBytes = 3840;

    CWaveBox();
    ~CWaveBox() override;  // closes the device if it is open
    CWaveBox(const CWaveBox&) = delete;
    CWaveBox& operator=(const CWaveBox&) = delete;

    bool Open(int bitsPerSample, int samplesPerSecond) override;
    int Close() override;
    int Reopen() override;
    void Play(const unsigned char* data, unsigned length) override;
    int CheckResult(int code) override;
    void Pause() override;
    void Restart() override;
    void Discard() override;
    // Clamped to 0.5 .. 2; outside the filter's formats (or when it cannot be built) the sound
    // plays as recorded and TempoError says why.
    void SetTempo(double tempo) override;
    double Tempo() const { return m_tempo.load(); }
    std::string TempoError();
    // The recorded bytes that the bytes the device has played stand for (PlayedBytes at 1x).
    uint64_t MediaPlayedBytes();

    // Bytes the device has played since the last Open (0 while closed).
    uint64_t PlayedBytes();
    // Sets the device's level (device 0: every stream, this one's later opens too) to
    // WaveVolumeValue(volume, mute).
    void SetVolume(int volume, bool mute) override;

    // State for diagnostics and tests.
    int FreeBuffers() const;
    int NextBuffer() const { return m_nNext; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsPaused() const { return m_bPaused; }
    // Waits of Play for a free block since construction.
    uint64_t FullWaits() const { return m_nFullWaits.load(); }
    WAVEFORMATEX Format();
    DWORD HeaderFlags(int index) const { return m_pHeaders[index].dwFlags; }
    DWORD HeaderLength(int index);

private:
    // One attempt to queue a block: 2 when no block is free (after a 10 ms sleep), 3 when no
    // block is free on a paused device (after sleeping until that changed, counted as a wait),
    // 1 when queued (after a 10 ms sleep), -1 when a drain released a header at once.
    // gen: the discard count at Play's entry; a step after a later Discard queues nothing (1).
    int WriteStep(const unsigned char* data, unsigned length, uint64_t gen);
    // Play's queuing of one device block that stands for mediaBytes recorded bytes.
    void QueueBlock(const unsigned char* data, unsigned length, double mediaBytes, uint64_t gen);
    void ClearMap();
    int DrainStep(bool* sleep);  // with m_devLock held
    void WakePausedPlay();       // after a change a paused Play waits for
    MMRESULT OpenDevice();       // with m_devLock held
    MMRESULT ShutDevice();       // with m_devLock held: stop, unprepare both, close
    static void WaveCallback(HWAVEOUT hwo, UINT msg, DWORD_PTR instance, DWORD_PTR p1,
                             DWORD_PTR p2);

    std::mutex m_devLock;
    HWAVEOUT m_hWaveOut = nullptr;                // guarded by m_devLock
    std::unique_ptr<unsigned char[]> m_pMemory;   // both headers, then both data blocks
    WAVEHDR* m_pHeaders = nullptr;                // 2 headers in m_pMemory
    int32_t m_nFreeBuffers = 2;                   // guarded by the process-wide count lock
    std::atomic<int> m_nNext{0};                  // header to fill next: 0, 1, 0, ...
    std::atomic<uint64_t> m_nFullWaits{0};        // see FullWaits
    std::atomic<bool> m_bEnabled{true};           // Play does nothing while false
    std::atomic<bool> m_bPaused{false};           // the device is paused
    std::atomic<uint64_t> m_nGeneration{0};       // Discards so far
    WAVEFORMATEX m_wfx{};                         // guarded by m_devLock
    std::atomic<double> m_tempo{1.0};
    // Feeder thread: the filter, the Discard count it was last reset at, its output.
    CTempoFilter m_filter;
    uint64_t m_nFilterGeneration = 0;
    std::vector<uint8_t> m_filtered;
    std::mutex m_mapLock;
    std::string m_tempoError;  // guarded by m_mapLock
    struct MapPoint {
        uint64_t deviceEnd;
        double mediaEnd;
    };
    std::deque<MapPoint> m_map;  // guarded by m_mapLock: queued blocks in order
    uint64_t m_nDeviceQueued = 0;  // guarded by m_mapLock: since the last Open or Discard
    double m_nMediaQueued = 0;     // guarded by m_mapLock
};
