#include "media/CMediaSync.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "media/VAudio.h"
#include "platform/Clock.h"
#include "platform/DiagnosticLog.h"

namespace {
constexpr size_t kInitialSlots = 8;
constexpr auto kDrainCheck = std::chrono::milliseconds(10);
constexpr auto kHandWait = std::chrono::milliseconds(100);
}  // namespace

CMediaSync::CMediaSync() = default;

CMediaSync::~CMediaSync() { Stop(); }

bool CMediaSync::Push(const uint8_t* data, int length)
{
    if (!data || length < 0)
        length = 0;
    if (length > kPacketBytes)
        length = kPacketBytes;  // the excess bytes are dropped
    CSyncGuard guard(m_sync);
    const size_t count = m_count.load();
    if (count == m_slots.size()) {
        try {
            std::vector<_packet_pcm> grown(m_slots.empty() ? kInitialSlots : m_slots.size() * 2);
            for (size_t i = 0; i < count; ++i)
                grown[i] = m_slots[(m_head + i) % m_slots.size()];
            m_slots.swap(grown);
            m_head = 0;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    _packet_pcm& slot = m_slots[(m_head + count) % m_slots.size()];
    if (length > 0)
        std::memcpy(slot.data, data, static_cast<size_t>(length));
    slot.length = length;
    m_count.store(count + 1);
    m_queued.notify_all();
    return true;
}

bool CMediaSync::Pop(uint8_t* buffer, int* length)
{
    if (m_count.load(std::memory_order_relaxed) == 0 || m_bHeld.load(std::memory_order_relaxed))
        return false;
    {
        CSyncGuard guard(m_sync);
        const size_t count = m_count.load();
        // Tested again under the lock: no packet leaves once Hold has returned.
        if (count == 0 || m_bHeld.load())
            return false;
        const _packet_pcm& slot = m_slots[m_head];
        std::memcpy(buffer, slot.data, static_cast<size_t>(slot.length));
        *length = slot.length;
        m_head = (m_head + 1) % m_slots.size();
        m_count.store(count - 1);
        m_bInHand = true;
    }
    m_drained.notify_all();
    return true;
}

void CMediaSync::Clear()
{
    {
        CSyncGuard guard(m_sync);
        m_head = 0;
        m_count.store(0);
    }
    m_drained.notify_all();
}

void CMediaSync::Hold()
{
    CSyncGuard guard(m_sync);
    m_bHeld.store(true);
    m_bRunStart.store(true);
}

void CMediaSync::Release()
{
    {
        CSyncGuard guard(m_sync);
        m_bHeld.store(false);
    }
    m_queued.notify_all();
}

void CMediaSync::DiscardOutput()
{
    VAudio* audio = m_pAudio.load();
    if (!audio)
        return;
    bool inHand = false;
    {
        // With the hold set no packet leaves the queue from here on: only one taken before can
        // still reach the output.
        CSyncGuard guard(m_sync);
        inHand = m_bInHand;
    }
    audio->Discard();
    if (!inHand)
        return;
    {
        // Its Play returns dropped by the discard, or after queuing its block on the output.
        std::unique_lock<CSync> lock(m_sync);
        m_handEmpty.wait_for(lock, kHandWait, [&] { return !m_bInHand; });
    }
    audio->Discard();
}

void CMediaSync::SetOutputPaused(bool paused)
{
    {
        // Under the lock so that a WaitDrain or PaceFrame between its test and its wait sees
        // the change.
        CSyncGuard guard(m_sync);
        m_bOutputPaused.store(paused);
    }
    m_drained.notify_all();
}

void CMediaSync::SetPaceCut(bool cut)
{
    {
        // Under the lock so that a PaceFrame between its test and its wait sees the change.
        CSyncGuard guard(m_sync);
        m_bPaceCut.store(cut);
    }
    m_drained.notify_all();
}

void CMediaSync::WaitDrain(int keep)
{
    const uint32_t start = GetTickCount();
    bool waited = false;
    const size_t most = keep < 0 ? 0 : static_cast<size_t>(keep);
    {
        std::unique_lock<CSync> lock(m_sync);
        while (m_count.load() > most && m_bRunning.load() && !m_bHeld.load() && !m_bOutputPaused.load()) {
            waited = true;
            m_drained.wait_for(lock, kDrainCheck);
        }
    }
    // The brake's stop is not work between frames: PaceFrame counts from where it ended.
    if (waited && m_bPaced)
        m_lastTick += GetTickCount() - start;
}

bool CMediaSync::Start()
{
    m_bRunning.store(true);
    return m_thread.BeginThread(&CMediaSync::FeederStep, this);
}

void CMediaSync::Stop()
{
    {
        // Under the lock so that a WaitDrain between its test and its wait sees the change.
        CSyncGuard guard(m_sync);
        m_bRunning.store(false);
    }
    m_drained.notify_all();
    m_queued.notify_all();
    m_thread.StopThread();
}

bool CMediaSync::FeederStep(void* self)
{
    auto* sync = static_cast<CMediaSync*>(self);
    if (sync->Pop(sync->m_current.data, &sync->m_current.length)) {
        if (VAudio* audio = sync->m_pAudio.load())
            audio->Play(sync->m_current.data, static_cast<unsigned>(sync->m_current.length));
        {
            CSyncGuard guard(sync->m_sync);
            sync->m_bInHand = false;
        }
        sync->m_handEmpty.notify_all();
    } else {
        // Nothing to hand on: sleep until a packet comes or the hold ends (or Stop).
        std::unique_lock<CSync> lock(sync->m_sync);
        sync->m_queued.wait(lock, [&] {
            return (sync->m_count.load() > 0 && !sync->m_bHeld.load()) || !sync->m_bRunning.load();
        });
    }
    return true;
}

CMediaSync::PaceStep CMediaSync::NextPace(int32_t elapsedMs, int fps)
{
    PaceStep step{};
    step.elapsed = elapsedMs < 0 ? 0 : (elapsedMs > kMaxIntervalMs ? kMaxIntervalMs : elapsedMs);
    if (m_recentCount == kPaceWindow)
        m_recentSum -= m_recent[m_recentNext];  // the oldest goes
    else
        ++m_recentCount;
    m_recent[m_recentNext] = step.elapsed;
    m_recentSum += step.elapsed;
    m_recentNext = (m_recentNext + 1) % kPaceWindow;
    step.mean = static_cast<int>(m_recentSum / m_recentCount);
    const int frameMs = 1000 / (fps == 0 ? 30 : fps);
    step.wait = frameMs - step.mean - 2;
    return step;
}

void CMediaSync::PaceFrame(int fps)
{
    // The first frame has no last frame: its huge interval counts as the longest. The first
    // frame of a run follows no work between frames (the pre-roll read, an old run, a pause):
    // it counts one frame time, so that the next frames do not race ahead of the run's sound.
    int32_t elapsed = m_bPaced ? static_cast<int32_t>(GetTickCount() - m_lastTick) : kMaxIntervalMs;
    if (m_bRunStart.exchange(false))
        elapsed = 1000 / (fps == 0 ? 30 : fps);
    const PaceStep step = NextPace(elapsed, fps);
    m_lastPace = step;
    DiagnosticNote("[%02d] dif %2d, mean %2d : %2d msec\n", 0, step.elapsed, step.mean, step.wait);
    if (step.wait > 0) {
        // Cut short by a pause or a stop: the run leaves at its next test, and a step or stop
        // waiting on the engine's lock meanwhile does not wait out the frame time.
        std::unique_lock<CSync> lock(m_sync);
        m_drained.wait_for(lock, std::chrono::milliseconds(step.wait),
                           [&] { return m_bOutputPaused.load() || m_bPaceCut.load(); });
    }
    m_lastTick = GetTickCount();
    m_bPaced = true;
}
