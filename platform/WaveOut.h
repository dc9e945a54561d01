#pragma once
// Waveform audio output with the waveOut calling conventions the sound output is written
// against: open a device for one PCM format, prepare and queue caller-owned blocks, get a
// MM_WOM_DONE callback for each finished block, reset, close, volume and position.
//
// Backends: ALSA's "default" PCM, or a built-in null device that consumes blocks at the real
// rate of their format (so playback keeps its pace without sound hardware). The null device is
// used when BLACKBOX_AUDIO=null is set or when no ALSA device opens. BLACKBOX_AUDIO=alsa:NAME
// picks another ALSA PCM by name.
//
// Threads: every open handle has its own device thread, which plays the queued blocks one after
// another and runs the callback (MM_WOM_DONE) for each finished block; MM_WOM_OPEN and
// MM_WOM_CLOSE are sent on the caller's thread from waveOutOpen / waveOutClose. A callback must
// not call waveOut functions on its own handle (waveOutReset and waveOutClose return
// MMSYSERR_HANDLEBUSY when called from the device thread). All functions may be called from any
// thread; each handle's state is guarded by its own mutex.
//
// "Done": a block is done once it has been played. On ALSA the device thread hands the next
// block on while the one before still plays out of ALSA's buffer (kept at about 100 ms; a sound
// server adds its own latency), and reports that one done when the position (what was handed on
// minus ALSA's delay, read again each time the device thread wakes for it) has passed its end;
// so the sound held by the device includes what ALSA and the server still hold, and a device
// that stands finishes nothing, as on the null device, where a block is done when its playing
// time has passed. The position given out between those reads moves on with the clock and
// never goes back.
//
// Ownership: the caller owns WAVEHDR and its data. Between waveOutWrite and the block's done
// callback (or the return of waveOutReset) the device reads them; the caller must not touch
// them in that time. The device holds only the blocks it was given.
#include <atomic>
#include <cstddef>
#include <cstdint>

using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned;
using DWORD_PTR = uintptr_t;
using MMRESULT = unsigned;

struct WaveOutDevice;
using HWAVEOUT = WaveOutDevice*;  // nullptr also stands for device 0 in waveOutSetVolume

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

// dwFlags is atomic because the device thread sets WHDR_DONE and clears WHDR_INQUEUE while the
// owner may test WHDR_PREPARED on its own thread.
struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    std::atomic<DWORD> dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

struct MMTIME {
    UINT wType;  // TIME_BYTES, TIME_SAMPLES or TIME_MS
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
    } u;
};

using WaveOutProc = void (*)(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance,
                                    DWORD_PTR dwParam1, DWORD_PTR dwParam2);

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMSYSERR_HANDLEBUSY = 12;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
constexpr WORD WAVE_FORMAT_PCM = 1;

constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD WAVE_FORMAT_QUERY = 0x00000001;  // only check the format, open nothing

constexpr UINT MM_WOM_OPEN = 0x3BB;
constexpr UINT MM_WOM_CLOSE = 0x3BC;
constexpr UINT MM_WOM_DONE = 0x3BD;

constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_INQUEUE = 0x10;

constexpr UINT TIME_MS = 0x01;
constexpr UINT TIME_SAMPLES = 0x02;
constexpr UINT TIME_BYTES = 0x04;

// uDeviceID: 0 or WAVE_MAPPER. Formats: PCM, 1 or 2 channels, 8 (unsigned) or 16 bit (signed
// little-endian), 1 to 384000 samples per second, block align and byte rate consistent.
MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT uDeviceID, const WAVEFORMATEX* pwfx,
                     DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
// Fails with WAVERR_STILLPLAYING while blocks are queued (waveOutReset first).
MMRESULT waveOutClose(HWAVEOUT hwo);
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh);
// Fails with WAVERR_STILLPLAYING while the block is queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh);
// Stops at once and returns every queued block as done (its callback has run when this
// returns); the position starts again at 0.
MMRESULT waveOutReset(HWAVEOUT hwo);
// Pause: the device plays nothing and finishes no block until waveOutRestart; queued blocks stay
// queued and waveOutWrite still queues. Pausing a paused device or restarting a playing one does
// nothing. waveOutReset and waveOutClose work while paused; a reset returns the blocks as done
// and leaves the device paused (a later waveOutRestart plays what is written after it).
// Position while paused: the null device's stands still, and the playing block goes on where it
// stood. ALSA pauses its stream in place where the device allows it (snd_pcm_pause), and the
// position stands still once the device thread has carried the pause out (within one write of
// about 20 ms); elsewhere the device thread stops writing, ALSA's buffer (about 100 ms) plays
// out and the position moves on over it, and the stream is made ready again on restart.
// Both return at once, without waiting for the device thread.
MMRESULT waveOutPause(HWAVEOUT hwo);
MMRESULT waveOutRestart(HWAVEOUT hwo);
// Bytes (or samples, or ms) played since the open or the last reset.
MMRESULT waveOutGetPosition(HWAVEOUT hwo, MMTIME* pmmt, UINT cbmmt);
// Volume of our own stream (samples are scaled in software, the system mixer is left alone):
// left level in the low word, right in the high word, 0xFFFF full. Mono streams use the low
// word. One level for the device: a handle or nullptr (device 0) set the same level, which
// holds for every stream now open and later ones.
MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume);
MMRESULT waveOutGetVolume(HWAVEOUT hwo, DWORD* pdwVolume);

// Diagnostics and tests.
// True when the handle plays on the null device.
bool WaveOutIsNullDevice(HWAVEOUT hwo);
// Copies the samples of the last block the null device finished (after volume scaling) into
// out, at most cap bytes; returns that block's length, 0 when there is none or on ALSA.
size_t WaveOutNullLastBlock(HWAVEOUT hwo, void* out, size_t cap);
// Scales samples in place by a volume level (0 to 0xFFFF per channel), as the device does.
void WaveOutScaleSamples(void* data, size_t bytes, const WAVEFORMATEX& wfx, DWORD volume);
