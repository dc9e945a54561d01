#include "platform/WaveOut.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The ALSA buffer the device keeps filled: short, so that "done" is close to "played".
constexpr unsigned kAlsaLatencyUs = 100000;
// Each ALSA write hands over at most this much sound, so a reset or close waits at most about
// that long for the device thread.
constexpr unsigned kAlsaChunksPerSecond = 50;

constexpr DWORD kCallbackTypeMask = 0x00070000;

std::atomic<DWORD> g_volume{0xFFFFFFFFu};  // the one device's level, every stream

void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void InstallAlsaErrorHandler()
{
    // Without a sound card every open attempt prints several lines; a missing device is normal
    // here (the null device takes over), so keep stderr quiet.
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&SilentAlsaErrors); });
}

bool ValidFormat(const WAVEFORMATEX* f)
{
    if (!f || f->wFormatTag != WAVE_FORMAT_PCM)
        return false;
    if (f->nChannels < 1 || f->nChannels > 2)
        return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16)
        return false;
    if (f->nSamplesPerSec < 1 || f->nSamplesPerSec > 384000)
        return false;
    const unsigned align = f->nChannels * (f->wBitsPerSample / 8u);
    return f->nBlockAlign == align && f->nAvgBytesPerSec == align * f->nSamplesPerSec;
}

// canPause: whether the stream can be paused in place (snd_pcm_pause).
snd_pcm_t* OpenAlsa(const std::string& name, const WAVEFORMATEX& f, bool* canPause)
{
    InstallAlsaErrorHandler();
    snd_pcm_t* pcm = nullptr;
    // Non-blocking open so a busy device fails at once instead of hanging; writes then block.
    if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    const snd_pcm_format_t format = f.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_nonblock(pcm, 0) < 0 ||
        snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, f.nChannels,
                           f.nSamplesPerSec, 1, kAlsaLatencyUs) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    *canPause = snd_pcm_hw_params_current(pcm, hw) == 0 && snd_pcm_hw_params_can_pause(hw) == 1;
    return pcm;
}

// Which ALSA device to try; empty for the null device.
std::string AlsaDeviceName()
{
    const char* env = std::getenv("BLACKBOX_AUDIO");
    if (!env || !*env)
        return "default";
    const std::string v(env);
    if (v == "null")
        return std::string();
    if (v.compare(0, 5, "alsa:") == 0 && v.size() > 5)
        return v.substr(5);
    return "default";
}

}  // namespace

struct WaveOutDevice {
    WAVEFORMATEX wfx{};
    WaveOutProc callback = nullptr;
    DWORD_PTR instance = 0;
    // nullptr: the null device. Used by the device thread only; it also drops to nullptr there
    // (under m) when ALSA fails, so other threads read it under m.
    snd_pcm_t* pcm = nullptr;
    bool canPause = false;  // ALSA: snd_pcm_pause works; set before the thread starts
    std::thread thread;
    std::thread::id threadId;

    std::mutex m;                    // guards everything below
    std::condition_variable work;    // wakes the device thread
    std::condition_variable acked;   // wakes a waiting waveOutReset
    std::deque<WAVEHDR*> queue;      // queued blocks in play order; front is playing
    bool closing = false;
    uint64_t resetRequested = 0;
    uint64_t resetDone = 0;
    // Pause: asked for by waveOutPause/waveOutRestart; pauseApplied is what the device thread
    // has carried out on ALSA (the null device needs nothing from it); alsaPaused: ALSA's
    // stream stands in snd_pcm_pause.
    bool paused = false;
    bool pauseApplied = false;
    bool alsaPaused = false;
    SteadyClock::time_point pausedAt{};  // null device: where its clock stands while paused
    uint64_t playedBytes = 0;        // finished bytes since open/reset (null device)
    // Null device: the playing block's start and the end of the last one, so that blocks
    // queued in time play back to back without drift.
    bool blockStarted = false;
    SteadyClock::time_point blockStart{};
    SteadyClock::time_point lastEnd{};
    std::vector<uint8_t> pending;    // the playing block after volume scaling
    std::vector<uint8_t> lastBlock;  // the last finished block after volume scaling
    // ALSA: the blocks at the front of the queue that are wholly handed to ALSA and wait until
    // they have been played (a block is done when played, as on the null device), with the
    // position each ends at; the progress in the next block; the position estimate.
    size_t written = 0;
    std::deque<uint64_t> writtenEnds;
    size_t offset = 0;
    uint64_t writtenBytes = 0;       // handed to ALSA since open/reset
    uint64_t snapPlayed = 0;         // written minus ALSA's delay, at snapTime
    SteadyClock::time_point snapTime{};
    uint64_t shownPosition = 0;      // the largest position given out, so that it never goes back
    // A delay reported again and again with ALSA's own buffer empty, and since when (device
    // thread only; -1: none).
    snd_pcm_sframes_t standingDelay = -1;
    SteadyClock::time_point standingSince{};

    std::vector<uint8_t> scratch;    // device thread only

    void Run();
    void FinishFront(std::unique_lock<std::mutex>& lk);
    void DoReset(std::unique_lock<std::mutex>& lk);
    void PlayNull(std::unique_lock<std::mutex>& lk, WAVEHDR* h);
    void PlayAlsa(std::unique_lock<std::mutex>& lk, WAVEHDR* h);
    void FinishPlayedAlsa(std::unique_lock<std::mutex>& lk);
    void RefreshAlsaPosition(std::unique_lock<std::mutex>& lk);
    SteadyClock::duration UntilNextPlayed();  // with m held
    void ApplyAlsaPause(std::unique_lock<std::mutex>& lk);
    bool WriteAlsa(const uint8_t* data, size_t bytes);
    uint64_t PositionBytes();  // with m held
    uint64_t AlsaEstimate(SteadyClock::time_point now) const;  // with m held
    bool Interrupted() const { return closing || resetRequested != resetDone; }

    SteadyClock::duration Duration(size_t bytes) const
    {
        return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::nanoseconds(
            static_cast<int64_t>(bytes * 1000000000ull / wfx.nAvgBytesPerSec)));
    }
};

namespace {

// The open handles. Never destroyed: a device still open at exit ends with the process, as
// its thread does, instead of being joined from a static destructor.
struct Registry {
    std::mutex m;  // guards devices
    std::unordered_map<WaveOutDevice*, std::shared_ptr<WaveOutDevice>> devices;
};

Registry& Devices()
{
    static Registry* registry = new Registry;
    return *registry;
}

std::shared_ptr<WaveOutDevice> Lookup(HWAVEOUT h)
{
    Registry& r = Devices();
    std::lock_guard<std::mutex> lk(r.m);
    auto it = r.devices.find(h);
    return it == r.devices.end() ? nullptr : it->second;
}

}  // namespace

void WaveOutDevice::Run()
{
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
        auto ready = [&] {
            return Interrupted() || (pcm && paused != pauseApplied) || (!paused && queue.size() > written);
        };
        if (pcm && written > 0 && !paused)
            work.wait_for(lk, UntilNextPlayed(), ready);  // and look at what has been played
        else
            work.wait(lk, ready);
        if (resetRequested != resetDone) {
            DoReset(lk);
            continue;
        }
        if (closing)
            break;  // close is refused while blocks are queued
        if (pcm && paused != pauseApplied) {
            ApplyAlsaPause(lk);
            continue;
        }
        if (pcm) {
            if (written > 0 && !paused) {
                RefreshAlsaPosition(lk);
                if (Interrupted() || paused != pauseApplied)
                    continue;
            }
            FinishPlayedAlsa(lk);
        }
        if (paused || queue.size() <= written)
            continue;
        if (pcm)
            PlayAlsa(lk, queue[written]);
        else
            PlayNull(lk, queue.front());
    }
}

void WaveOutDevice::FinishFront(std::unique_lock<std::mutex>& lk)
{
    WAVEHDR* h = queue.front();
    queue.pop_front();
    h->dwFlags.fetch_or(WHDR_DONE);
    h->dwFlags.fetch_and(~WHDR_INQUEUE);
    // The callback may take its owner's locks, which may be held around waveOut calls.
    lk.unlock();
    if (callback)
        callback(this, MM_WOM_DONE, instance, reinterpret_cast<DWORD_PTR>(h), 0);
    lk.lock();
}

void WaveOutDevice::DoReset(std::unique_lock<std::mutex>& lk)
{
    const uint64_t request = resetRequested;
    if (pcm) {
        // From a paused stream too: drop leaves it set up, prepare makes it writable again.
        snd_pcm_drop(pcm);
        snd_pcm_prepare(pcm);
        alsaPaused = false;
    }
    std::deque<WAVEHDR*> returned;
    returned.swap(queue);
    written = 0;
    writtenEnds.clear();
    playedBytes = writtenBytes = snapPlayed = shownPosition = 0;
    standingDelay = -1;
    offset = 0;
    blockStarted = false;
    lastEnd = SteadyClock::time_point{};
    for (WAVEHDR* h : returned) {
        h->dwFlags.fetch_or(WHDR_DONE);
        h->dwFlags.fetch_and(~WHDR_INQUEUE);
    }
    lk.unlock();
    if (callback) {
        for (WAVEHDR* h : returned)
            callback(this, MM_WOM_DONE, instance, reinterpret_cast<DWORD_PTR>(h), 0);
    }
    lk.lock();
    resetDone = request;
    acked.notify_all();
}

void WaveOutDevice::PlayNull(std::unique_lock<std::mutex>& lk, WAVEHDR* h)
{
    const size_t len = h->dwBufferLength;
    if (!blockStarted) {
        blockStart = std::max(SteadyClock::now(), lastEnd);
        blockStarted = true;
        pending.assign(h->lpData, h->lpData + len);
        WaveOutScaleSamples(pending.data(), pending.size(), wfx, g_volume.load());
    }
    const SteadyClock::time_point end = blockStart + Duration(len);
    // A pause leaves the block started: waveOutRestart moves its start on by the pause.
    if (work.wait_until(lk, end, [&] { return Interrupted() || paused; }))
        return;  // Run handles the reset or the pause
    lastEnd = end;
    playedBytes += len;
    blockStarted = false;
    lastBlock.swap(pending);
    FinishFront(lk);
}

bool WaveOutDevice::WriteAlsa(const uint8_t* data, size_t bytes)
{
    const size_t align = wfx.nBlockAlign;
    snd_pcm_uframes_t frames = bytes / align;
    while (frames > 0) {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, frames);
        if (n >= 0) {
            frames -= static_cast<snd_pcm_uframes_t>(n);
            data += static_cast<size_t>(n) * align;
            continue;
        }
        if (n == -EAGAIN || n == -EINTR)
            continue;
        // An underrun (the queue ran dry) or a suspend: recover and go on.
        if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0)
            return false;
    }
    return true;
}

void WaveOutDevice::PlayAlsa(std::unique_lock<std::mutex>& lk, WAVEHDR* h)
{
    const size_t len = h->dwBufferLength;
    const size_t align = wfx.nBlockAlign;
    const size_t chunkMax =
        std::max<size_t>(1, wfx.nSamplesPerSec / kAlsaChunksPerSecond) * align;
    // A trailing part smaller than one frame cannot be played: it counts as played.
    const size_t usable = len - len % align;
    if (offset < usable) {
        const size_t chunk = std::min(usable - offset, chunkMax);
        scratch.assign(h->lpData + offset, h->lpData + offset + chunk);
        lk.unlock();
        WaveOutScaleSamples(scratch.data(), chunk, wfx, g_volume.load());
        const bool ok = WriteAlsa(scratch.data(), chunk);
        snd_pcm_sframes_t delay = 0;
        if (!ok || snd_pcm_delay(pcm, &delay) < 0)
            delay = 0;
        lk.lock();
        if (!ok) {
            // The device went away: keep the stream's pace on the null device from here on;
            // what ALSA had taken counts as played.
            snd_pcm_close(pcm);
            pcm = nullptr;
            playedBytes = writtenBytes;
            while (written > 0) {
                --written;
                writtenEnds.pop_front();
                FinishFront(lk);
            }
            return;
        }
        offset += chunk;
        writtenBytes += chunk;
        const uint64_t delayBytes = static_cast<uint64_t>(std::max<snd_pcm_sframes_t>(delay, 0)) * align;
        const uint64_t buffered = std::min(writtenBytes, delayBytes);
        snapPlayed = writtenBytes - buffered;
        snapTime = SteadyClock::now();
        // Paused during the write: no block is finished while paused (Run comes back here).
        if (offset < usable || paused)
            return;
    }
    writtenBytes += len - usable;
    snapPlayed += len - usable;
    offset = 0;
    writtenEnds.push_back(writtenBytes);
    ++written;
    // ALSA starts playing once its buffer is full; sound shorter than that with nothing after
    // it would wait forever, so start it when the queue runs dry.
    if (queue.size() == written && pcm && snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(pcm);
}

void WaveOutDevice::RefreshAlsaPosition(std::unique_lock<std::mutex>& lk)
{
    // What ALSA says it still holds now, so that a block is done when the device has played it,
    // also when the device plays slower than the clock or stands (a stalled sound server).
    snd_pcm_t* const p = pcm;
    lk.unlock();
    snd_pcm_sframes_t avail = 0, delay = 0;
    const int r = snd_pcm_avail_delay(p, &avail, &delay);
    snd_pcm_uframes_t bufferFrames = 0, periodFrames = 0;
    const bool ringEmpty = r >= 0 && snd_pcm_get_params(p, &bufferFrames, &periodFrames) == 0 &&
                           avail >= 0 && static_cast<snd_pcm_uframes_t>(avail) >= bufferFrames;
    lk.lock();
    if (pcm != p || alsaPaused)
        return;
    // An error (an underrun: the buffer ran dry) leaves nothing held.
    uint64_t delayBytes = r < 0 ? 0 : static_cast<uint64_t>(std::max<snd_pcm_sframes_t>(delay, 0)) * wfx.nBlockAlign;
    // A sound server may go on reporting a latency of its own for sound it has played long ago
    // (PulseAudio at 8 kHz keeps saying 195 frames once the stream has run dry, however long it
    // waits). With ALSA's own buffer empty, a delay that has not moved for longer than the sound
    // it stands for, and a margin, is taken as played.
    const auto now = SteadyClock::now();
    if (ringEmpty && delay > 0) {
        if (delay != standingDelay) {
            standingDelay = delay;
            standingSince = now;
        } else if (now - standingSince > Duration(static_cast<size_t>(delayBytes)) + std::chrono::milliseconds(50)) {
            delayBytes = 0;
        }
    } else {
        standingDelay = -1;
    }
    snapPlayed = writtenBytes - std::min(writtenBytes, delayBytes);
    snapTime = now;
}

void WaveOutDevice::FinishPlayedAlsa(std::unique_lock<std::mutex>& lk)
{
    // Against ALSA's own position as just read (not the position given out, which never goes
    // back and may have been carried past it by the clock). The position counts whole frames;
    // a block's trailing part of a frame counts as played.
    const uint64_t at = alsaPaused ? std::min(writtenBytes, snapPlayed) : AlsaEstimate(SteadyClock::now());
    while (written > 0 && writtenEnds.front() < at - at % wfx.nBlockAlign + wfx.nBlockAlign) {
        --written;
        writtenEnds.pop_front();
        FinishFront(lk);
    }
}

SteadyClock::duration WaveOutDevice::UntilNextPlayed()
{
    const uint64_t at = PositionBytes();
    const uint64_t end = writtenEnds.empty() ? at : writtenEnds.front();
    const uint64_t bytes = end > at ? end - at : 0;
    // Woken at the block's end by the estimate, at most every 20 ms (the estimate follows
    // ALSA's delay, which may move differently), at least 1 ms apart.
    return std::clamp<SteadyClock::duration>(Duration(static_cast<size_t>(bytes)), std::chrono::milliseconds(1),
                                             std::chrono::milliseconds(20));
}

void WaveOutDevice::ApplyAlsaPause(std::unique_lock<std::mutex>& lk)
{
    const bool want = paused;
    snd_pcm_t* const p = pcm;
    const bool wasPaused = alsaPaused;
    lk.unlock();
    bool nowPaused = false;
    snd_pcm_sframes_t delay = -1;
    if (want) {
        // Only a running stream pauses in place; one that is not running plays nothing anyway.
        if (canPause && snd_pcm_state(p) == SND_PCM_STATE_RUNNING && snd_pcm_pause(p, 1) == 0) {
            nowPaused = true;
            if (snd_pcm_delay(p, &delay) < 0)
                delay = -1;
        }
    } else if (wasPaused) {
        if (snd_pcm_pause(p, 0) < 0) {
            // The stream could not go on where it stood: start it again (its buffer is lost).
            snd_pcm_drop(p);
            snd_pcm_prepare(p);
        }
    } else if (snd_pcm_state(p) == SND_PCM_STATE_XRUN) {
        // Without a pause in place the buffer played out and ran dry while paused.
        snd_pcm_prepare(p);
    }
    lk.lock();
    const auto now = SteadyClock::now();
    if (want) {
        alsaPaused = nowPaused;
        if (nowPaused && delay >= 0) {
            const uint64_t delayBytes = static_cast<uint64_t>(delay) * wfx.nBlockAlign;
            snapPlayed = writtenBytes - std::min(writtenBytes, delayBytes);
            snapTime = now;
        }
    } else {
        // Go on from the position as it stood: frozen in a pause in place, or moved on by the
        // buffer playing out without one.
        snapPlayed = alsaPaused ? std::min(writtenBytes, snapPlayed) : AlsaEstimate(now);
        snapTime = now;
        alsaPaused = false;
    }
    pauseApplied = want;
}

uint64_t WaveOutDevice::AlsaEstimate(SteadyClock::time_point now) const
{
    // ALSA's delay as last seen, moved on by the time since then, never past what it has.
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(now - snapTime);
    const uint64_t more =
        static_cast<uint64_t>(std::max<int64_t>(since.count(), 0)) * wfx.nAvgBytesPerSec / 1000000u;
    return std::min(writtenBytes, snapPlayed + more);
}

uint64_t WaveOutDevice::PositionBytes()
{
    const auto now = SteadyClock::now();
    uint64_t bytes;
    if (pcm) {
        bytes = alsaPaused ? std::min(writtenBytes, snapPlayed) : AlsaEstimate(now);
        // A refresh of ALSA's delay may put the estimate back a little; what was given out stands.
        bytes = std::max(bytes, std::min(writtenBytes, shownPosition));
        shownPosition = bytes;
    } else {
        bytes = playedBytes;
        const auto at = paused ? pausedAt : now;  // the clock stands while paused
        if (blockStarted && at > blockStart && !queue.empty()) {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(at - blockStart);
            const uint64_t part = static_cast<uint64_t>(us.count()) * wfx.nAvgBytesPerSec / 1000000u;
            bytes += std::min<uint64_t>(part, queue.front()->dwBufferLength);
        }
    }
    return bytes - bytes % wfx.nBlockAlign;
}

MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT uDeviceID, const WAVEFORMATEX* pwfx,
                     DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen)
{
    if (uDeviceID != 0 && uDeviceID != WAVE_MAPPER)
        return MMSYSERR_BADDEVICEID;
    const DWORD callbackType = fdwOpen & kCallbackTypeMask;
    if ((fdwOpen & ~(kCallbackTypeMask | WAVE_FORMAT_QUERY)) != 0 ||
        (callbackType != CALLBACK_NULL && callbackType != CALLBACK_FUNCTION))
        return MMSYSERR_INVALFLAG;
    if (!ValidFormat(pwfx))
        return WAVERR_BADFORMAT;
    if (fdwOpen & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    if (!phwo)
        return MMSYSERR_INVALPARAM;
    if (callbackType == CALLBACK_FUNCTION && dwCallback == 0)
        return MMSYSERR_INVALPARAM;

    std::shared_ptr<WaveOutDevice> dev;
    try {
        dev = std::make_shared<WaveOutDevice>();
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    }
    dev->wfx = *pwfx;
    dev->wfx.cbSize = 0;
    if (callbackType == CALLBACK_FUNCTION)
        dev->callback = reinterpret_cast<WaveOutProc>(dwCallback);
    dev->instance = dwInstance;
    const std::string alsaName = AlsaDeviceName();
    if (!alsaName.empty())
        dev->pcm = OpenAlsa(alsaName, dev->wfx, &dev->canPause);  // none: the null device
    try {
        dev->thread = std::thread(&WaveOutDevice::Run, dev.get());
    } catch (const std::system_error&) {
        if (dev->pcm)
            snd_pcm_close(dev->pcm);
        return MMSYSERR_NOMEM;
    }
    dev->threadId = dev->thread.get_id();
    {
        Registry& r = Devices();
        std::lock_guard<std::mutex> lk(r.m);
        r.devices[dev.get()] = dev;
    }
    *phwo = dev.get();
    if (dev->callback)
        dev->callback(dev.get(), MM_WOM_OPEN, dev->instance, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT hwo)
{
    std::shared_ptr<WaveOutDevice> dev = Lookup(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (std::this_thread::get_id() == dev->threadId)
        return MMSYSERR_HANDLEBUSY;
    {
        std::lock_guard<std::mutex> lk(dev->m);
        if (!dev->queue.empty())
            return WAVERR_STILLPLAYING;
        if (dev->closing)
            return MMSYSERR_INVALHANDLE;  // another thread is closing it
        dev->closing = true;
        dev->work.notify_all();
    }
    dev->thread.join();
    {
        Registry& r = Devices();
        std::lock_guard<std::mutex> lk(r.m);
        r.devices.erase(dev.get());
    }
    if (dev->pcm) {
        // The tail of the last block is still in ALSA's buffer; a paused stream would never
        // drain, and its tail is meant to stay unplayed.
        if (dev->paused)
            snd_pcm_drop(dev->pcm);
        else
            snd_pcm_drain(dev->pcm);
        snd_pcm_close(dev->pcm);
        dev->pcm = nullptr;
    }
    if (dev->callback)
        dev->callback(dev.get(), MM_WOM_CLOSE, dev->instance, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh)
{
    if (!pwh || cbwh < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::shared_ptr<WaveOutDevice> dev = Lookup(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (!pwh->lpData && pwh->dwBufferLength > 0)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lk(dev->m);
    if (dev->closing)
        return MMSYSERR_INVALHANDLE;
    pwh->dwFlags.fetch_or(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh)
{
    if (!pwh || cbwh < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::shared_ptr<WaveOutDevice> dev = Lookup(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lk(dev->m);
    if (pwh->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    pwh->dwFlags.fetch_and(~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh)
{
    if (!pwh || cbwh < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::shared_ptr<WaveOutDevice> dev = Lookup(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lk(dev->m);
    if (dev->closing)
        return MMSYSERR_INVALHANDLE;
    const DWORD flags = pwh->dwFlags;
    if (!(flags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    if (!pwh->lpData && pwh->dwBufferLength > 0)
        return MMSYSERR_INVALPARAM;
    pwh->dwFlags.fetch_and(~WHDR_DONE);
    pwh->dwFlags.fetch_or(WHDR_INQUEUE);
    try {
        dev->queue.push_back(pwh);
    } catch (const std::bad_alloc&) {
        pwh->dwFlags.fetch_and(~WHDR_INQUEUE);
        return MMSYSERR_NOMEM;
    }
    dev->work.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT hwo)
{
    std::shared_ptr<WaveOutDevice> dev = Lookup(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (std::this_thread::get_id() == dev->threadId)
        return MMSYSERR_HANDLEBUSY;
    std::unique_lock<std::mutex> lk(dev->m);
    if (dev->closing)
        return MMSYSERR_INVALHANDLE;
    const uint64_t request = ++dev->resetRequested;
    dev->work.notify_all();
    dev->acked.wait(lk, [&] { return dev->resetDone >= request; });
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT hwo)
{
    std::shared_ptr<WaveOutDevice> dev = Lookup(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lk(dev->m);
    if (dev->closing)
        return MMSYSERR_INVALHANDLE;
    if (!dev->paused) {
        dev->paused = true;
        dev->pausedAt = SteadyClock::now();
        dev->work.notify_all();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT hwo)
{
    std::shared_ptr<WaveOutDevice> dev = Lookup(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lk(dev->m);
    if (dev->closing)
        return MMSYSERR_INVALHANDLE;
    if (dev->paused) {
        dev->paused = false;
        if (!dev->pcm) {
            // The null device's clock goes on where it stood: the playing block and the end
            // of the last one move on by the pause, so nothing is skipped or played early.
            const auto stood = SteadyClock::now() - dev->pausedAt;
            if (dev->blockStarted)
                dev->blockStart += stood;
            if (dev->lastEnd != SteadyClock::time_point{})
                dev->lastEnd += stood;
        }
        dev->work.notify_all();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT hwo, MMTIME* pmmt, UINT cbmmt)
{
    if (!pmmt || cbmmt < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    std::shared_ptr<WaveOutDevice> dev = Lookup(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lk(dev->m);
    const uint64_t bytes = dev->PositionBytes();
    switch (pmmt->wType) {
    case TIME_SAMPLES:
        pmmt->u.sample = static_cast<DWORD>(bytes / dev->wfx.nBlockAlign);
        break;
    case TIME_MS:
        pmmt->u.ms = static_cast<DWORD>(bytes * 1000u / dev->wfx.nAvgBytesPerSec);
        break;
    default:  // any other format is answered in bytes, and says so
        pmmt->wType = TIME_BYTES;
        pmmt->u.cb = static_cast<DWORD>(bytes);
        break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume)
{
    if (hwo && !Lookup(hwo))
        return MMSYSERR_INVALHANDLE;
    g_volume.store(dwVolume);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT hwo, DWORD* pdwVolume)
{
    if (!pdwVolume)
        return MMSYSERR_INVALPARAM;
    if (hwo && !Lookup(hwo))
        return MMSYSERR_INVALHANDLE;
    *pdwVolume = g_volume.load();
    return MMSYSERR_NOERROR;
}

bool WaveOutIsNullDevice(HWAVEOUT hwo)
{
    std::shared_ptr<WaveOutDevice> dev = Lookup(hwo);
    if (!dev)
        return false;
    std::lock_guard<std::mutex> lk(dev->m);
    return dev->pcm == nullptr;
}

size_t WaveOutNullLastBlock(HWAVEOUT hwo, void* out, size_t cap)
{
    std::shared_ptr<WaveOutDevice> dev = Lookup(hwo);
    if (!dev)
        return 0;
    std::lock_guard<std::mutex> lk(dev->m);
    if (dev->pcm)
        return 0;
    if (out)
        std::memcpy(out, dev->lastBlock.data(), std::min(cap, dev->lastBlock.size()));
    return dev->lastBlock.size();
}

void WaveOutScaleSamples(void* data, size_t bytes, const WAVEFORMATEX& wfx, DWORD volume)
{
    const unsigned channels = wfx.nChannels == 2 ? 2 : 1;
    const int64_t level[2] = {static_cast<int64_t>(volume & 0xFFFFu),
                              static_cast<int64_t>(channels == 2 ? volume >> 16 : volume & 0xFFFFu)};
    if (level[0] == 0xFFFF && level[1] == 0xFFFF)
        return;
    auto* p = static_cast<uint8_t*>(data);
    if (wfx.wBitsPerSample == 8) {
        for (size_t i = 0; i < bytes; ++i) {
            const int64_t s = static_cast<int64_t>(p[i]) - 128;
            p[i] = static_cast<uint8_t>(s * level[i % channels] / 0xFFFF + 128);
        }
        return;
    }
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        int16_t s;
        std::memcpy(&s, p + i, 2);
        s = static_cast<int16_t>(s * level[(i / 2) % channels] / 0xFFFF);
        std::memcpy(p + i, &s, 2);
    }
}
