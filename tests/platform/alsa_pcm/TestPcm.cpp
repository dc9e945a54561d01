// An ALSA playback PCM for the wave-out tests, whose playing position the test controls: it
// plays what it was given at the real rate of its format, but only after a latency the test
// sets (as a sound server's buffer adds one), and not at all while the test holds it (a stalled
// device). ALSA loads it as the external PCM type "bbvtest" from a configuration the test
// writes; the test links the same library for the control functions in TestPcm.h.
//
// Threads: ALSA calls the callbacks on the thread using the PCM (the wave-out device thread);
// the control functions run on the test's thread. g_lock guards the state.
#include "TestPcm.h"

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

struct State {
    // Set by the test.
    int latencyMs = 0;
    bool held = false;
    // Non-zero: once all it was given has played, the device goes on reporting this many frames
    // of delay and never underruns (as PulseAudio's plugin does at 8 kHz).
    int staleDelayFrames = 0;
    // The stream: frames given (transfer), frames played, the clock that plays them. The
    // clock runs while the stream is started and neither paused nor held; runNs is its time
    // before runningSince.
    uint64_t given = 0;
    uint64_t played = 0;
    // What streams before the last prepare (an underrun's recovery starts one) gave and played.
    uint64_t givenBefore = 0;
    uint64_t playedBefore = 0;
    bool started = false;
    bool paused = false;
    int64_t runNs = 0;
    bool clockRunning = false;
    Clock::time_point runningSince{};
    unsigned rate = 0;
    int opens = 0;
    int pauses = 0;
};

std::mutex g_lock;
State g_state;

int64_t RunNs(const State& s, Clock::time_point now)
{
    int64_t ns = s.runNs;
    if (s.clockRunning)
        ns += std::chrono::duration_cast<std::chrono::nanoseconds>(now - s.runningSince).count();
    return ns;
}

// The clock runs or stands as the stream's state says; with g_lock held.
void SetClock(State& s, Clock::time_point now)
{
    const bool run = s.started && !s.paused && !s.held;
    if (run == s.clockRunning)
        return;
    if (!run)
        s.runNs = RunNs(s, now);
    s.runningSince = now;
    s.clockRunning = run;
}

// Moves the played position on to the clock; false when the device wanted sound it was not
// given (an underrun). With g_lock held.
bool Update(State& s, Clock::time_point now)
{
    if (!s.started || s.rate == 0)
        return true;
    const int64_t due = RunNs(s, now) - int64_t(s.latencyMs) * 1000000;
    const uint64_t wanted = due > 0 ? uint64_t(due) * s.rate / 1000000000u : 0;
    s.played = std::max(s.played, std::min(wanted, s.given));
    return wanted <= s.given + s.rate / 50;  // 20 ms of grace, as a device's period
}

int Start(snd_pcm_ioplug_t*)
{
    std::lock_guard<std::mutex> lk(g_lock);
    g_state.started = true;
    g_state.runNs = 0;
    SetClock(g_state, Clock::now());
    return 0;
}

int Stop(snd_pcm_ioplug_t*)
{
    std::lock_guard<std::mutex> lk(g_lock);
    Update(g_state, Clock::now());
    g_state.started = false;
    SetClock(g_state, Clock::now());
    return 0;
}

snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* io)
{
    std::lock_guard<std::mutex> lk(g_lock);
    if (!Update(g_state, Clock::now()) && g_state.staleDelayFrames == 0 && io->state == SND_PCM_STATE_RUNNING)
        return -EPIPE;
    // With SND_PCM_IOPLUG_FLAG_BOUNDARY_WA the position counts up to the boundary, which a
    // test never reaches.
    return snd_pcm_sframes_t(g_state.played);
}

snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t*, const snd_pcm_channel_area_t*, snd_pcm_uframes_t,
                           snd_pcm_uframes_t size)
{
    std::lock_guard<std::mutex> lk(g_lock);
    g_state.given += size;
    return snd_pcm_sframes_t(size);
}

// What is still to be played, and the stale delay once nothing is.
int Delay(snd_pcm_ioplug_t*, snd_pcm_sframes_t* delay)
{
    std::lock_guard<std::mutex> lk(g_lock);
    Update(g_state, Clock::now());
    const uint64_t left = g_state.given - g_state.played;
    *delay = snd_pcm_sframes_t(left);
    if (left == 0 && g_state.given > 0)
        *delay = g_state.staleDelayFrames;
    return 0;
}

int Prepare(snd_pcm_ioplug_t* io)
{
    std::lock_guard<std::mutex> lk(g_lock);
    Update(g_state, Clock::now());
    g_state.givenBefore += g_state.given;
    g_state.playedBefore += g_state.played;
    g_state.given = g_state.played = 0;
    g_state.started = g_state.paused = false;
    g_state.runNs = 0;
    g_state.rate = io->rate;
    SetClock(g_state, Clock::now());
    return 0;
}

int Pause(snd_pcm_ioplug_t*, int enable)
{
    std::lock_guard<std::mutex> lk(g_lock);
    const auto now = Clock::now();
    Update(g_state, now);
    g_state.paused = enable != 0;
    if (enable)
        ++g_state.pauses;
    SetClock(g_state, now);
    return 0;
}

// The poll descriptor is a timer ticking every 5 ms (a device's period interrupt): a blocked
// write looks again at each tick whether there is room.
int PollRevents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents)
{
    uint64_t ticks = 0;
    if (nfds > 0 && (pfd[0].revents & POLLIN))
        (void)!read(io->poll_fd, &ticks, sizeof ticks);
    *revents = POLLOUT;
    return 0;
}

int Close(snd_pcm_ioplug_t* io)
{
    close(io->poll_fd);
    delete io;
    return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
    snd_pcm_ioplug_callback_t c{};
    c.start = Start;
    c.stop = Stop;
    c.pointer = Pointer;
    c.transfer = Transfer;
    c.prepare = Prepare;
    c.delay = Delay;
    c.pause = Pause;
    c.poll_revents = PollRevents;
    c.close = Close;
    return c;
}();

int Constrain(snd_pcm_ioplug_t* io)
{
    static const unsigned access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned formats[] = {SND_PCM_FORMAT_U8, SND_PCM_FORMAT_S16_LE};
    int r;
    if ((r = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0 ||
        (r = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 2, formats)) < 0 ||
        (r = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2)) < 0 ||
        (r = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 48000)) < 0 ||
        (r = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 64 * 1024)) < 0 ||
        (r = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64)) < 0 ||
        (r = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 256, 1024 * 1024)) < 0)
        return r;
    return 0;
}

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(bbvtest)
{
    (void)root;
    (void)name;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(n, &id) < 0)
            continue;
        if (std::strcmp(id, "comment") == 0 || std::strcmp(id, "type") == 0 || std::strcmp(id, "hint") == 0)
            continue;
        return -EINVAL;
    }
    if (stream != SND_PCM_STREAM_PLAYBACK)
        return -EINVAL;
    auto* io = new snd_pcm_ioplug_t{};
    io->version = SND_PCM_IOPLUG_VERSION;
    io->name = "bbvtest: a playback device whose position the test controls";
    io->flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA | SND_PCM_IOPLUG_FLAG_MONOTONIC;
    io->callback = &kCallbacks;
    io->poll_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    io->poll_events = POLLIN;
    if (io->poll_fd < 0) {
        delete io;
        return -errno;
    }
    itimerspec tick{};
    tick.it_interval.tv_nsec = tick.it_value.tv_nsec = 5000000;
    timerfd_settime(io->poll_fd, 0, &tick, nullptr);
    int r = snd_pcm_ioplug_create(io, "bbvtest", stream, mode);
    if (r < 0) {
        close(io->poll_fd);
        delete io;
        return r;
    }
    if ((r = Constrain(io)) < 0) {
        snd_pcm_ioplug_delete(io);
        return r;
    }
    {
        std::lock_guard<std::mutex> lk(g_lock);
        ++g_state.opens;
    }
    *pcmp = io->pcm;
    return 0;
}
SND_PCM_PLUGIN_SYMBOL(bbvtest);

void BbvTestPcmReset(int latencyMs, int staleDelayFrames)
{
    std::lock_guard<std::mutex> lk(g_lock);
    g_state = State{};
    g_state.latencyMs = latencyMs;
    g_state.staleDelayFrames = staleDelayFrames;
}

void BbvTestPcmHold(int hold)
{
    std::lock_guard<std::mutex> lk(g_lock);
    const auto now = Clock::now();
    Update(g_state, now);
    g_state.held = hold != 0;
    SetClock(g_state, now);
}

unsigned long long BbvTestPcmPlayedFrames()
{
    std::lock_guard<std::mutex> lk(g_lock);
    Update(g_state, Clock::now());
    return g_state.playedBefore + g_state.played;
}

unsigned long long BbvTestPcmGivenFrames()
{
    std::lock_guard<std::mutex> lk(g_lock);
    return g_state.givenBefore + g_state.given;
}

int BbvTestPcmOpens()
{
    std::lock_guard<std::mutex> lk(g_lock);
    return g_state.opens;
}

int BbvTestPcmPauses()
{
    std::lock_guard<std::mutex> lk(g_lock);
    return g_state.pauses;
}

}  // extern "C"
