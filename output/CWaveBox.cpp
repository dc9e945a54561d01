#include "output/CWaveBox.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/CSync.h"
#include "platform/Clock.h"

namespace {

// Guards every read and change of a CWaveBox's free-block count, which the device callback
// changes on the device thread.
CSync& CountLock()
{
    static CSync lock("wavebox");
    return lock;
}

// Signalled under the count lock when a block comes free and when a paused Play must look
// again (restart, discard, close): a Play on a paused device sleeps on it instead of polling.
std::condition_variable_any& CountChanged()
{
    static std::condition_variable_any changed;
    return changed;
}

// Play gives the output up on the wait after this many (3 s with no block coming free). Sound
// servers take their time to start a stream: PulseAudio through ALSA took up to 1.4 s for a
// stream opened and left idle, which half a second of waits took for a stalled device, leaving
// playback silent for good.
constexpr int kMaxWaits = 300;
constexpr uint32_t kStepSleepMs = 10;

}  // namespace

unsigned WaveVolumeValue(int volume, bool mute)
{
    if (mute || volume <= 0)
        return 0;
    if (volume > 100)
        volume = 100;
    // 655.35 = 65535 / 100, in integers so that 100 gives exactly 0xFFFF.
    const unsigned level = static_cast<unsigned>(volume) * 65535u / 100u;
    return level * 65536u + level;
}

void CWaveBox::SetVolume(int volume, bool mute)
{
    waveOutSetVolume(nullptr, WaveVolumeValue(volume, mute));
}

CWaveBox::CWaveBox()
{
    const size_t bytes = 2 * (sizeof(WAVEHDR) + kBlockBytes);
    m_pMemory.reset(new unsigned char[bytes]());
    m_pHeaders = reinterpret_cast<WAVEHDR*>(m_pMemory.get());
    for (int i = 0; i < 2; ++i) {
        WAVEHDR* h = new (m_pMemory.get() + i * sizeof(WAVEHDR)) WAVEHDR{};
        h->lpData = reinterpret_cast<char*>(m_pMemory.get() + 2 * sizeof(WAVEHDR) + i * kBlockBytes);
        h->dwBufferLength = kBlockBytes;
    }
}

CWaveBox::~CWaveBox()
{
    m_bEnabled = false;
    std::lock_guard<std::mutex> dev(m_devLock);
    if (m_hWaveOut)
        ShutDevice();
}

void CWaveBox::WaveCallback(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR, DWORD_PTR)
{
    if (msg != MM_WOM_DONE)
        return;
    {
        CSyncGuard guard(CountLock());
        ++*reinterpret_cast<int32_t*>(instance);
    }
    CountChanged().notify_all();
}

void CWaveBox::WakePausedPlay()
{
    {
        // Taken after the change, so that a Play between its test and its wait sees it.
        CSyncGuard guard(CountLock());
    }
    CountChanged().notify_all();
}

int CWaveBox::CheckResult(int code)
{
    if (code == static_cast<int>(MMSYSERR_INVALHANDLE) || code == static_cast<int>(MMSYSERR_NODRIVER) ||
        code == static_cast<int>(MMSYSERR_NOMEM) || code == static_cast<int>(WAVERR_UNPREPARED))
        m_bEnabled = false;
    return code;
}

int CWaveBox::FreeBuffers() const
{
    CSyncGuard guard(CountLock());
    return m_nFreeBuffers;
}

WAVEFORMATEX CWaveBox::Format()
{
    std::lock_guard<std::mutex> dev(m_devLock);
    return m_wfx;
}

DWORD CWaveBox::HeaderLength(int index)
{
    std::lock_guard<std::mutex> dev(m_devLock);
    return m_pHeaders[index].dwBufferLength;
}

MMRESULT CWaveBox::OpenDevice()
{
    // A new device starts with both blocks free and unprepared.
    for (int i = 0; i < 2; ++i)
        m_pHeaders[i].dwFlags = 0;
    {
        CSyncGuard guard(CountLock());
        m_nFreeBuffers = 2;
    }
    m_nNext = 0;
    m_bPaused = false;  // a new device plays
    HWAVEOUT h = nullptr;
    const MMRESULT r = waveOutOpen(&h, WAVE_MAPPER, &m_wfx, reinterpret_cast<DWORD_PTR>(&WaveCallback),
                                   reinterpret_cast<DWORD_PTR>(&m_nFreeBuffers), CALLBACK_FUNCTION);
    m_hWaveOut = r == MMSYSERR_NOERROR ? h : nullptr;
    m_bEnabled = r == MMSYSERR_NOERROR;
    WakePausedPlay();
    return r;
}

MMRESULT CWaveBox::ShutDevice()
{
    // Blocks still playing would make the close fail and leave their headers prepared on the
    // old device: stop them first (their callbacks run before the reset returns).
    waveOutReset(m_hWaveOut);
    for (int i = 0; i < 2; ++i) {
        if (m_pHeaders[i].dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(m_hWaveOut, &m_pHeaders[i], sizeof(WAVEHDR));
    }
    const MMRESULT r = waveOutClose(m_hWaveOut);
    // After the reset a close fails only for a device that is already gone.
    m_hWaveOut = nullptr;
    for (int i = 0; i < 2; ++i)
        m_pHeaders[i].dwFlags = 0;
    {
        CSyncGuard guard(CountLock());
        m_nFreeBuffers = 2;
    }
    m_nNext = 0;
    m_bPaused = false;
    WakePausedPlay();
    return r;
}

bool CWaveBox::Open(int bitsPerSample, int samplesPerSecond)
{
    std::lock_guard<std::mutex> dev(m_devLock);
    if (m_hWaveOut)
        ShutDevice();  // opening again replaces the device, never leaks it
    m_wfx.wFormatTag = WAVE_FORMAT_PCM;
    m_wfx.nChannels = 1;
    m_wfx.nSamplesPerSec = static_cast<DWORD>(samplesPerSecond);
    m_wfx.wBitsPerSample = static_cast<WORD>(bitsPerSample);
    m_wfx.nBlockAlign = static_cast<WORD>(bitsPerSample / 8);
    m_wfx.nAvgBytesPerSec = static_cast<DWORD>((bitsPerSample / 8) * samplesPerSecond);
    m_wfx.cbSize = 0;
    ClearMap();
    return OpenDevice() == MMSYSERR_NOERROR;
}

int CWaveBox::Close()
{
    m_bEnabled = false;
    WakePausedPlay();
    std::lock_guard<std::mutex> dev(m_devLock);
    if (!m_hWaveOut)
        return -1;  // nothing open: the close of no device fails
    return ShutDevice() == MMSYSERR_NOERROR ? 1 : -1;
}

int CWaveBox::Reopen()
{
    std::lock_guard<std::mutex> dev(m_devLock);
    if (m_hWaveOut)
        ShutDevice();
    ClearMap();
    return static_cast<int>(OpenDevice());
}

uint64_t CWaveBox::PlayedBytes()
{
    std::lock_guard<std::mutex> dev(m_devLock);
    if (!m_hWaveOut)
        return 0;
    MMTIME t{};
    t.wType = TIME_BYTES;
    if (waveOutGetPosition(m_hWaveOut, &t, sizeof t) != MMSYSERR_NOERROR || t.wType != TIME_BYTES)
        return 0;
    return t.u.cb;
}

void CWaveBox::Pause()
{
    std::lock_guard<std::mutex> dev(m_devLock);
    m_bPaused = true;
    if (m_hWaveOut)
        CheckResult(static_cast<int>(waveOutPause(m_hWaveOut)));
}

void CWaveBox::Restart()
{
    {
        std::lock_guard<std::mutex> dev(m_devLock);
        m_bPaused = false;
        if (m_hWaveOut)
            CheckResult(static_cast<int>(waveOutRestart(m_hWaveOut)));
    }
    WakePausedPlay();
}

void CWaveBox::Discard()
{
    std::lock_guard<std::mutex> dev(m_devLock);
    // Under m_devLock: a step either queued its block before this (the reset returns it) or
    // sees the new count and queues nothing.
    ++m_nGeneration;
    if (m_hWaveOut)
        CheckResult(static_cast<int>(waveOutReset(m_hWaveOut)));  // the callbacks free both blocks
    ClearMap();  // the played count starts again
    WakePausedPlay();
}

void CWaveBox::SetTempo(double tempo)
{
    if (!(tempo >= 0.5))
        tempo = 0.5;
    if (tempo > 2.0)
        tempo = 2.0;
    m_tempo.store(tempo);
}

std::string CWaveBox::TempoError()
{
    std::lock_guard<std::mutex> lock(m_mapLock);
    return m_tempoError;
}

void CWaveBox::ClearMap()
{
    std::lock_guard<std::mutex> lock(m_mapLock);
    m_map.clear();
    m_nDeviceQueued = 0;
    m_nMediaQueued = 0;
}

uint64_t CWaveBox::MediaPlayedBytes()
{
    const uint64_t played = PlayedBytes();
    std::lock_guard<std::mutex> lock(m_mapLock);
    // Blocks played out long ago are no longer needed: one before the played place stays.
    while (m_map.size() > 1 && m_map[1].deviceEnd <= played)
        m_map.pop_front();
    uint64_t fromDevice = 0;
    double fromMedia = 0;
    for (const MapPoint& p : m_map) {
        if (p.deviceEnd >= played) {
            if (p.deviceEnd == fromDevice)
                return static_cast<uint64_t>(p.mediaEnd);
            const double part = double(played - fromDevice) / double(p.deviceEnd - fromDevice);
            return static_cast<uint64_t>(fromMedia + part * (p.mediaEnd - fromMedia));
        }
        fromDevice = p.deviceEnd;
        fromMedia = p.mediaEnd;
    }
    return static_cast<uint64_t>(fromMedia + double(played - std::min(played, fromDevice)));
}

void CWaveBox::Play(const unsigned char* data, unsigned length)
{
    if (!data)
        length = 0;
    const uint64_t gen = m_nGeneration.load();
    const double tempo = m_tempo.load();
    if (length == 0 && m_filter.IsConfigured()) {
        // The end of the sound handed on: what the filter keeps is played out.
        m_filtered.clear();
        const bool ok = m_nFilterGeneration == gen && m_filter.Flush(m_filtered);
        const double ratio = m_filter.Tempo();
        for (size_t at = 0; ok && at < m_filtered.size(); at += kBlockBytes) {
            const unsigned n = static_cast<unsigned>(std::min<size_t>(kBlockBytes, m_filtered.size() - at));
            QueueBlock(m_filtered.data() + at, n, n * ratio, gen);
        }
        m_filter.Free();
        return;
    }
    if (tempo == 1.0 || length == 0) {
        if (m_filter.IsConfigured())
            m_filter.Free();  // back to the recorded tempo: what the filter kept is dropped
        QueueBlock(data, length, length, gen);
        return;
    }
    if (!m_filter.IsConfigured() || m_filter.Tempo() != tempo || m_nFilterGeneration != gen) {
        int bits = 16, rate = 8000;
        {
            std::lock_guard<std::mutex> dev(m_devLock);
            bits = m_wfx.wBitsPerSample;
            rate = static_cast<int>(m_wfx.nSamplesPerSec);
        }
        m_nFilterGeneration = gen;
        if (!m_filter.Configure(bits, rate, tempo)) {
            {
                std::lock_guard<std::mutex> lock(m_mapLock);
                m_tempoError = m_filter.Error();
            }
            QueueBlock(data, length, length, gen);
            return;
        }
    }
    m_filtered.clear();
    if (!m_filter.Process(data, static_cast<int>(length), m_filtered)) {
        {
            std::lock_guard<std::mutex> lock(m_mapLock);
            m_tempoError = m_filter.Error();
        }
        m_filter.Free();
        return;
    }
    for (size_t at = 0; at < m_filtered.size(); at += kBlockBytes) {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(kBlockBytes, m_filtered.size() - at));
        QueueBlock(m_filtered.data() + at, n, n * tempo, gen);
    }
}

void CWaveBox::QueueBlock(const unsigned char* data, unsigned length, double mediaBytes, uint64_t gen)
{
    if (length > 0) {
        std::lock_guard<std::mutex> lock(m_mapLock);
        if (m_nGeneration.load() == gen) {
            m_nDeviceQueued += std::min(length, kBlockBytes);
            m_nMediaQueued += mediaBytes;
            m_map.push_back({m_nDeviceQueued, m_nMediaQueued});
        }
    }
    int tries = 0;
    while (m_bEnabled && m_nGeneration.load() == gen) {
        const bool pausedBefore = m_bPaused;
        const int r = WriteStep(data, length, gen);
        if (r != 2 && r != 3)
            return;
        if (r == 2)
            m_nFullWaits.fetch_add(1);  // a paused wait (3) counted itself before it slept
        if (pausedBefore || m_bPaused) {
            // A paused device keeps its blocks as long as the pause lasts; after the restart it
            // may take a whole block's time again, so the count starts over.
            tries = 0;
        } else if (++tries > kMaxWaits) {
            m_bEnabled = false;  // the device has kept both blocks too long
        }
    }
}

int CWaveBox::WriteStep(const unsigned char* data, unsigned length, uint64_t gen)
{
    if (m_bPaused) {
        // A paused device frees no block until the pause ends: sleep until a block comes free
        // or the restart, a discard or a close, instead of waking every 10 ms for nothing.
        std::unique_lock<CSync> lk(CountLock());
        if (m_nFreeBuffers < 1) {
            m_nFullWaits.fetch_add(1);
            CountChanged().wait(lk, [&] {
                return m_nFreeBuffers >= 1 || !m_bPaused || !m_bEnabled || m_nGeneration.load() != gen;
            });
            return 3;
        }
    } else if (FreeBuffers() < 1) {
        Sleep(kStepSleepMs);
        return 2;
    }
    int result = 1;
    bool sleep = true;
    {
        std::lock_guard<std::mutex> dev(m_devLock);
        if (!m_bEnabled)
            return 1;  // closed while this step waited: leave the device alone
        if (m_nGeneration.load() != gen)
            return 1;  // discarded while this step waited: the block is dropped
        WAVEHDR& h = m_pHeaders[m_nNext];
        if ((h.dwFlags & WHDR_PREPARED) &&
            CheckResult(static_cast<int>(waveOutUnprepareHeader(m_hWaveOut, &h, sizeof(WAVEHDR)))) ==
                static_cast<int>(WAVERR_STILLPLAYING)) {
            result = 2;  // a block the device still plays is never overwritten
        } else if (length == 0) {
            result = DrainStep(&sleep);
        } else {
            if (length > kBlockBytes)
                length = kBlockBytes;  // the rest of a longer block is dropped
            std::memcpy(h.lpData, data, length);
            h.dwBufferLength = length;
            CheckResult(static_cast<int>(waveOutPrepareHeader(m_hWaveOut, &h, sizeof(WAVEHDR))));
            // A failed write still counts as queued: the output then stalls and gives up.
            CheckResult(static_cast<int>(waveOutWrite(m_hWaveOut, &h, sizeof(WAVEHDR))));
            {
                CSyncGuard guard(CountLock());
                --m_nFreeBuffers;
            }
            m_nNext = (m_nNext + 1) % 2;
        }
    }
    if (sleep)
        Sleep(kStepSleepMs);
    return result;
}

int CWaveBox::DrainStep(bool* sleep)
{
    if (FreeBuffers() == 2) {
        for (int i = 0; i < 2; ++i) {
            WAVEHDR& h = m_pHeaders[i];
            if (h.dwFlags & WHDR_PREPARED) {
                CheckResult(static_cast<int>(waveOutUnprepareHeader(m_hWaveOut, &h, sizeof(WAVEHDR))));
                *sleep = false;
                return -1;
            }
        }
    }
    *sleep = true;
    return 1;
}
