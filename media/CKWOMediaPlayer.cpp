#include "media/CKWOMediaPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "media/CTripParser.h"
#include "media/MediaTypes.h"
#include "media/VAudio.h"
#include "media/VMediaDecoder.h"
#include "media/VMediaParser.h"
#include "platform/Clock.h"

namespace {

// A video packet is a key frame when the byte after its four-byte start code is not 0x41 (the
// NAL header of a referenced non-IDR slice).
bool IsKeyFrame(const uint8_t* data, int length) { return length >= 5 && data[4] != 0x41; }

int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A silent run this far behind its clock (a pause, a slow read) starts its clock again instead
// of racing to catch up.
constexpr int64_t kSilentSlipUs = 200000;

// How long the window thread waits for m_syncControl before it hands a seek, step or Play after
// steps to the control thread: a run that a pause ends gives the lock up within a packet (and
// its picture's pace), a run held in a read of a stalling card not at all.
constexpr int kWindowLockWaitMs = 100;

}  // namespace

CKWOMediaPlayer::CKWOMediaPlayer()
{
    m_pReadBuffer = new uint8_t[kBufferSize];
    m_pShowBuffer = new uint8_t[kBufferSize];
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) == 0) {
        unsigned period = std::max(caps.wPeriodMin, 1u);
        period = std::min(period, caps.wPeriodMax);
        if (period > 0 && timeBeginPeriod(period) == 0)
            m_nTimerPeriod = period;
    }
}

CKWOMediaPlayer::~CKWOMediaPlayer()
{
    // The threads use the buffers: they stop before the buffers go.
    Shutdown();
    if (m_nTimerPeriod)
        timeEndPeriod(m_nTimerPeriod);
    delete[] m_pReadBuffer;
    delete[] m_pShowBuffer;
}

void CKWOMediaPlayer::SetTextCallback(TextCallback callback, void* user)
{
    m_textCallback = callback;
    m_textUser = user;
}

void CKWOMediaPlayer::SetStatusCallback(StatusCallback callback, void* user)
{
    m_statusCallback = callback;
    m_statusUser = user;
}

void CKWOMediaPlayer::SetOpenedCallback(OpenedCallback callback, void* user)
{
    m_openedCallback = callback;
    m_openedUser = user;
}

void CKWOMediaPlayer::SetMemberCallback(MemberCallback callback, void* user)
{
    m_memberCallback = callback;
    m_memberUser = user;
}

bool CKWOMediaPlayer::Startup(VideoPane* hWndFront, VideoPane* hWndRear)
{
    if (m_bStarted)
        return true;
    m_hWndFront = hWndFront;
    m_hWndRear = hWndRear;
    if (m_pParser)
        m_pParser->Start();
    if (m_pDecoder)
        m_pDecoder->Init();
    if (m_pAudio)
        m_pAudio->Open(m_nBitsPerSample, m_nSampleRate);
    m_mediaSync.SetAudio(m_pAudio);
    m_mediaSync.Start();
    m_bQuit.store(false);
    m_thread.BeginThread(&CKWOMediaPlayer::ThreadStep, this);
    {
        std::lock_guard<std::mutex> lk(m_requestLock);
        m_bControlQuit = false;
    }
    m_control = std::thread([this] { ControlLoop(); });
    m_bStarted = true;
    return true;
}

void CKWOMediaPlayer::Shutdown()
{
    if (!m_bStarted)
        return;
    // The control thread first: it drives the playback thread and the parser. A request it is
    // running ends when its card read does.
    StopControl();
    m_bStarted = false;
    // The play loop runs until the run state is 0; a picture waiting for the sound queue to
    // drain returns once the queue is empty, even when the device no longer takes blocks.
    m_nRunState.store(kIdle);
    m_bQuit.store(true);
    Wake();
    m_mediaSync.Clear();
    m_thread.StopThread();
    if (m_pAudio && m_mediaSync.IsOutputPaused()) {
        // A paused output keeps the feeder's Play waiting: drop what is left (nothing is
        // pushed any more) and the block in its hand, so that the feeder stops.
        m_mediaSync.Clear();
        m_pAudio->Discard();
    }
    m_mediaSync.Stop();
    if (m_pParser)
        m_pParser->Stop();
    if (m_pAudio)
        m_pAudio->Close();
}

bool CKWOMediaPlayer::OpenFile(const char* path)
{
    return OpenFileAs(path, 0);
}

bool CKWOMediaPlayer::OpenTrip(const std::vector<std::string>& paths)
{
    return OpenAs(nullptr, &paths, 0);
}

bool CKWOMediaPlayer::OpenFileAs(const char* path, uint64_t serial)
{
    return OpenAs(path, nullptr, serial);
}

bool CKWOMediaPlayer::OpenAs(const char* path, const std::vector<std::string>* trip, uint64_t serial)
{
    if (trip)
        path = trip->empty() ? "" : trip->front().c_str();
    if (!path)
        path = "";
    m_bDualName.store(std::strstr(path, "_D") != nullptr);
    m_nRunState.store(kIdle);
    bool opened = false;
    {
        CSyncGuard lock(m_syncControl);
        m_nRunSerial = serial;
        ClearTrip();
        // Nothing of the recording before is decoded into or shown with this one's pictures.
        if (m_pDecoder)
            m_pDecoder->ClearPictures();
        _tagMediaInfo info;
        info.nFps0 = 0;
        info.nFps1 = 0;
        if (m_pParser)
            opened = trip ? m_pParser->OpenTrip(*trip, &info) != 0 : m_pParser->Open(path, &info) != 0;
        if (trip) {
            // The members as the parser counts them: their starts in the trip's time.
            const std::vector<int> frames = m_pParser ? m_pParser->TripMemberFrames() : std::vector<int>();
            const int fps = info.nFps0 ? static_cast<int>(info.nFps0) : 30;
            std::lock_guard<std::mutex> lk(m_tripLock);
            m_tripNames = *trip;
            m_tripStartsMs.assign(trip->size(), 0);
            for (size_t k = 0; k < frames.size() && k < trip->size(); ++k)
                m_tripStartsMs[k] = static_cast<int>(static_cast<int64_t>(frames[k]) * 1000 / fps);
            m_tripFailures.assign(trip->size(), std::string());
            opened = opened && info.nFrameCount0 > 0;
        }
        if (opened) {
            std::strncpy(m_szFileName, path, sizeof m_szFileName - 1);
            m_szFileName[sizeof m_szFileName - 1] = '\0';
            const size_t n = std::strlen(m_szFileName);
            // A name-less open leaves it to the rear frame rate (0).
            m_nChannels.store(n == 0 ? 0 : n >= 5 && m_szFileName[n - 5] == 'D' ? 2 : 1);

            int bits = m_nBitsPerSample, rate = m_nSampleRate;
            m_pParser->GetAudioFormat(&bits, &rate);
            if (bits != m_nBitsPerSample || rate != m_nSampleRate) {
                m_nBitsPerSample = bits;
                m_nSampleRate = rate;
                if (m_pAudio) {
                    // The feeder hands blocks to the output: keep it out while it reopens.
                    // A paused output would keep it in Play: drop the paused sound first.
                    m_mediaSync.Clear();
                    DiscardPausedSound();
                    m_mediaSync.Stop();
                    m_pAudio->Close();
                    m_pAudio->Open(m_nBitsPerSample, m_nSampleRate);
                    if (m_bStarted)
                        m_mediaSync.Start();
                }
            }

            m_nFps.store(m_pParser->GetFps(0));
            m_nFpsRear.store(m_pParser->GetFps(1));
            m_fifo.Clear();
            m_nQueuedFrames = 0;
            m_bPrebuffering = true;
            m_nDurationMs.store(0);
            m_nCurFrame.store(0);
            if (info.nFps0 != 0) {
                m_nDurationMs.store(static_cast<int>(
                    static_cast<double>(info.nFrameCount0) / info.nFps0 * 1000.0));
                m_nFrameCount.store(info.nFrameCount0);
            }
            ResetPlayState();
            m_mediaSync.Clear();
            m_bOpen = true;
            m_nPictureFrame.store(0);
        } else {
            DiscardPausedSound();  // stale: the restart below would play it
            m_bOpen = false;
        }
        m_nStepsAhead = 0;
        m_bStepped.store(false);
    }
    // Playback starts at once, also after a failed open: the first read then ends the recording
    // (a trip's first reads name its members' failures).
    RestartSound();
    m_nRunState.store(kPlaying);
    Wake();
    return trip ? opened : true;
}

void CKWOMediaPlayer::ClearTrip()
{
    m_memberNotices.clear();
    m_nTripMember.store(-1);
    std::lock_guard<std::mutex> lk(m_tripLock);
    m_tripNames.clear();
    m_tripStartsMs.clear();
    m_tripFailures.clear();
}

int CKWOMediaPlayer::GetTripMember() const
{
    return m_nTripMember.load();
}

int CKWOMediaPlayer::GetTripMemberCount() const
{
    std::lock_guard<std::mutex> lk(m_tripLock);
    return static_cast<int>(m_tripNames.size());
}

int CKWOMediaPlayer::GetMemberStartMs(int index) const
{
    std::lock_guard<std::mutex> lk(m_tripLock);
    if (index < 0 || static_cast<size_t>(index) >= m_tripStartsMs.size())
        return -1;
    return m_tripStartsMs[static_cast<size_t>(index)];
}

std::string CKWOMediaPlayer::GetMemberFailure(int index) const
{
    std::lock_guard<std::mutex> lk(m_tripLock);
    if (index < 0 || static_cast<size_t>(index) >= m_tripFailures.size())
        return std::string();
    return m_tripFailures[static_cast<size_t>(index)];
}

void CKWOMediaPlayer::TakeMemberPacket(int length, bool stash)
{
    if (length < static_cast<int>(sizeof(TripMemberPacket)))
        return;
    TripMemberPacket p;
    std::memcpy(&p, m_pReadBuffer, sizeof p);
    if (p.begins && p.rebase && m_nRunFrontIndex >= 0)
        m_nRunFrontIndex = p.baseFrame;
    if (stash || !m_memberNotices.empty())
        m_memberNotices.emplace_back(m_pReadBuffer, m_pReadBuffer + length);
    else
        m_fifo.Push(m_pReadBuffer, length, CPresentQueue::kMember);
}

void CKWOMediaPlayer::FlushMemberNotices(bool apply)
{
    for (const std::vector<uint8_t>& n : m_memberNotices) {
        if (apply)
            ApplyMemberNotice(n.data(), static_cast<int>(n.size()));
        else
            m_fifo.Push(n.data(), static_cast<int>(n.size()), CPresentQueue::kMember);
    }
    m_memberNotices.clear();
}

void CKWOMediaPlayer::ApplyMemberNotice(const uint8_t* data, int length)
{
    if (length < static_cast<int>(sizeof(TripMemberPacket)))
        return;
    TripMemberPacket p;
    std::memcpy(&p, data, sizeof p);
    {
        // The failure stands from its notice on; a member begun again (a seek back into it)
        // has none until it is reached again.
        std::string failure;
        if (!p.begins) {
            failure.assign(reinterpret_cast<const char*>(data) + sizeof p, static_cast<size_t>(length) - sizeof p);
            if (failure.empty())
                failure = "it could not be read";
        }
        std::lock_guard<std::mutex> lk(m_tripLock);
        if (p.index >= 0 && static_cast<size_t>(p.index) < m_tripFailures.size())
            m_tripFailures[static_cast<size_t>(p.index)] = failure;
    }
    if (p.begins) {
        m_nTripMember.store(p.index);
        // A member shorter than its open announced: the count goes on from where the next
        // member starts in the trip.
        if (p.rebase)
            m_nCurFrame.store(p.baseFrame);
        std::string name;
        {
            std::lock_guard<std::mutex> lk(m_tripLock);
            if (p.index >= 0 && static_cast<size_t>(p.index) < m_tripNames.size())
                name = m_tripNames[static_cast<size_t>(p.index)];
        }
        const size_t n = name.size();
        if (n > 0) {
            m_bDualName.store(name.find("_D") != std::string::npos);
            m_nChannels.store(n >= 5 && name[n - 5] == 'D' ? 2 : 1);
        }
    }
    if (m_memberCallback)
        m_memberCallback(m_memberUser, m_nRunSerial, p.index);
}

void CKWOMediaPlayer::Play()
{
    if (m_bStepped.exchange(false) && !IsControlBusy()) {
        // The steps read no sound: play goes on by a seek to the picture standing, whose sound
        // starts with it. A step still on its way ends at its next packet.
        m_nRunState.store(kIdle);
        CSyncGuard lock(m_syncControl);
        SeekToStandingLocked();
    }
    RestartSound();
    m_nRunState.store(kPlaying);
    Wake();
}

void CKWOMediaPlayer::PlayAsync()
{
    // Behind a move of the picture on its way, or after steps (whose seek to the picture
    // standing waits for the parser's reader): the control thread plays on.
    if (IsPositionBusy() || (m_bStepped.load() && !IsControlBusy())) {
        m_nRunState.store(kIdle);
        PositionRequest r;
        r.play = true;
        if (SubmitPosition(r))
            return;
    }
    m_bStepped.store(false);  // an open or stop on its way: nothing stands to seek to
    RestartSound();
    m_nRunState.store(kPlaying);
    Wake();
}

void CKWOMediaPlayer::SeekToStandingLocked()
{
    m_nStepsAhead = 0;
    if (m_bOpen)
        SeekToFrame(m_nPictureFrame.load());
}

void CKWOMediaPlayer::Pause()
{
    // The pictures stop at the next turn, the sound handed on at once: both stand where they
    // were and go on together at Play. The output's calls take only its own short device
    // lock, never m_syncControl.
    m_nPauses.fetch_add(1);  // a Play handed to the control thread before it does not play
    m_nRunState.store(kIdle);
    m_mediaSync.SetOutputPaused(true);  // also ends the frame-time sleep under way
    Wake();                             // and the silent speeds' own
    if (m_pAudio)
        m_pAudio->Pause();
}

void CKWOMediaPlayer::RestartSound()
{
    if (m_pAudio)
        m_pAudio->Restart();
    m_mediaSync.SetOutputPaused(false);
}

void CKWOMediaPlayer::DiscardPausedSound()
{
    if (m_pAudio && m_mediaSync.IsOutputPaused())
        m_pAudio->Discard();
}

void CKWOMediaPlayer::StopPlay()
{
    // The run leaves at its next test, its frame-time sleep cut short as at a pause (both
    // clocks' sleeps wake), so that the lock below waits for one picture's decoding and not for
    // its time (267 ms at 1/8x). The sound output is left as it is.
    m_nRunState.store(kIdle);
    m_mediaSync.SetPaceCut(true);
    Wake();
    CSyncGuard lock(m_syncControl);
    m_mediaSync.SetPaceCut(false);  // no run is under way while the lock is held
    m_status.store(PlayerStatus::Stopped);
    if (m_pParser)
        m_pParser->Close();
    ResetPlayState();
    ClearTrip();
    if (m_pDecoder)
        m_pDecoder->ClearPictures();
    m_bOpen = false;
    m_nStepsAhead = 0;
    m_bStepped.store(false);
}

bool CKWOMediaPlayer::StepFrame(int direction)
{
    if (direction == 0 || IsControlBusy())
        return false;  // an open or stop under way holds m_syncControl while the card answers
    if (m_nRunState.load() == kPlaying)
        Pause();  // the run ends at its next turn; the lock below waits for it
    bool stepped = false;
    {
        CSyncGuard lock(m_syncControl);
        stepped = StepLocked(direction);
    }
    if (stepped)
        Wake();
    return stepped;
}

bool CKWOMediaPlayer::StepFrameAsync(int direction)
{
    if (direction == 0 || IsControlBusy() || m_status.load() == PlayerStatus::Stopped)
        return false;
    const int count = m_nFrameCount.load();
    const int at = m_nPictureFrame.load();
    if (count <= 0 || (direction > 0 ? at + 1 >= count : at <= 0))
        return false;
    if (m_nRunState.load() == kPlaying)
        Pause();  // the run ends at its next turn
    PositionRequest r;
    r.steps = direction > 0 ? 1 : 0;
    r.stepBack = direction < 0;
    // Forward needs only the lock (the playback thread reads the picture); back is a seek,
    // which waits for the parser's reader: the control thread takes it, as it takes a step
    // behind a move still on its way or when the run keeps the lock (the reader's read stalls).
    if (direction > 0 && !IsPositionBusy() && m_syncControl.TryLockFor(kWindowLockWaitMs)) {
        const bool stepped = StepLocked(direction);
        m_syncControl.Unlock();
        if (stepped)
            Wake();
        return stepped;
    }
    return SubmitPosition(r);
}

bool CKWOMediaPlayer::StepLocked(int direction)
{
    const int count = m_nFrameCount.load();
    const int at = m_nPictureFrame.load();
    if (!m_bOpen || !m_pParser || count <= 0)
        return false;
    if (direction > 0) {
        if (at + 1 >= count)
            return false;
        m_bStepped.store(true);
        m_nPictureFrame.store(at + 1);
        if (m_nRunState.load() != kStepping)
            m_bStepFrontShown = false;
        if (m_nRunState.load() == kStepping) {
            // A step is on its way (this lock was taken between two of its turns): the
            // same run goes on to the next picture after it.
            ++m_nStepsAhead;
            return true;
        }
    } else {
        if (at <= 0)
            return false;
        m_bStepped.store(true);
        m_nStepsAhead = 0;
        SeekToFrame(at - 1);
    }
    m_nRunState.store(kStepping);
    return true;
}

void CKWOMediaPlayer::SetSpeed(double speed)
{
    if (!std::isfinite(speed))
        speed = 1;
    speed = std::clamp(speed, 0.125, 8.0);
    const int milli = static_cast<int>(std::lround(speed * 1000));
    const int before = m_nSpeedMilli.exchange(milli);
    if (m_pAudio && SpeedHasSound(speed))
        m_pAudio->SetTempo(speed);
    if (SpeedHasSound(before / 1000.0) != SpeedHasSound(speed)) {
        // Sound starts or stops: play goes on by a seek (to the next picture, or at Play to the
        // one standing), so that the sound read from there on is lined up with the pictures
        // again and none of the old speed's plays on.
        if (m_nRunState.load() == kPlaying) {
            m_nSeekTarget.store(m_nPictureFrame.load() + 1);
            Wake();
        } else {
            m_bStepped.store(true);
        }
    }
}

void CKWOMediaPlayer::PaceSilent(int fps, double speed)
{
    const int64_t now = NowUs();
    if (m_nSilentFrames >= 0) {
        const int64_t due = m_nSilentStartUs + static_cast<int64_t>(std::llround(m_nSilentFrames * 1e6 / (fps * speed)));
        if (due > now) {
            // A pause ends the wait (Pause wakes it): a step waiting on m_syncControl meanwhile
            // does not wait out a frame time that is 267 ms at 1/8x.
            std::unique_lock<std::mutex> lk(m_wakeLock);
            m_wake.wait_for(lk, std::chrono::microseconds(due - now),
                            [&] { return m_nRunState.load() != kPlaying || m_bQuit.load(); });
        } else if (now - due > kSilentSlipUs)
            m_nSilentFrames = -1;
    }
    if (m_nSilentFrames < 0) {
        m_nSilentStartUs = now;
        m_nSilentFrames = 0;
    }
    ++m_nSilentFrames;
}

bool CKWOMediaPlayer::SeekTo(int ms)
{
    const int64_t frame = static_cast<int64_t>(ms) * m_nFps.load() / 1000;
    const int clamped = static_cast<int>(std::clamp<int64_t>(frame, INT32_MIN, INT32_MAX));
    if (m_nRunState.load() != kIdle) {
        m_nSeekTarget.store(clamped);
        Wake();
        return true;
    }
    {
        CSyncGuard lock(m_syncControl);
        SeekToFrame(clamped);
        m_nRunState.store(kStepping);
    }
    Wake();
    return true;
}

bool CKWOMediaPlayer::SeekAsync(int ms)
{
    const int64_t frame = static_cast<int64_t>(ms) * m_nFps.load() / 1000;
    if (m_nRunState.load() != kIdle) {
        // The play loop takes it at its next packet (as SeekTo, but never its lock: a run that
        // goes idle meanwhile drops it, as it drops a skip).
        m_nSeekTarget.store(static_cast<int>(std::clamp<int64_t>(frame, INT32_MIN, INT32_MAX)));
        Wake();
        return true;
    }
    PositionRequest r;
    r.seekFrame = static_cast<int>(std::clamp<int64_t>(frame, 0, INT32_MAX));
    // The seek waits for the lock and for the parser's reader, which a read of a stalling card
    // keeps: the control thread takes it. The position reads as the target meanwhile, so that
    // the next skip counts from it.
    if (!SubmitPosition(r))
        return false;  // an open or stop on its way decides what stands
    const int count = m_nFrameCount.load();
    if (count > 0) {
        const int at = std::clamp(r.seekFrame, 0, count - 1);
        m_nCurFrame.store(at);
        m_nPictureFrame.store(at);
    }
    return true;
}

void CKWOMediaPlayer::SkipForward(int seconds)
{
    const int64_t d = static_cast<int64_t>(seconds) * m_nFps.load();
    m_nSeekDelta.store(static_cast<int>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX)));
    Wake();  // while idle the playback thread wakes to drop it
}

void CKWOMediaPlayer::SkipBackward(int seconds)
{
    const int64_t d = -static_cast<int64_t>(seconds) * m_nFps.load();
    m_nSeekDelta.store(static_cast<int>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX)));
    Wake();  // while idle the playback thread wakes to drop it
}

int CKWOMediaPlayer::FpsForDivision() const
{
    const int fps = m_nFps.load();
    return fps == 0 ? 30 : fps;
}

int CKWOMediaPlayer::GetPlayTimeMs() const
{
    return static_cast<int>(static_cast<int64_t>(m_nCurFrame.load()) * 1000 / FpsForDivision());
}

int CKWOMediaPlayer::GetChannelCount() const
{
    const int channels = m_nChannels.load();
    if (channels == 0)
        return m_nFpsRear.load() != 0 ? 2 : 1;
    return channels;
}

void CKWOMediaPlayer::SetBrightness(int channel, int value)
{
    if (m_pDecoder)
        m_pDecoder->SetBrightness(channel, value);
}

void CKWOMediaPlayer::SetFlipMode(int channel, int mode)
{
    if (m_pDecoder)
        m_pDecoder->SetFlipMode(channel, mode);
}

void CKWOMediaPlayer::SetVolume(int volume, bool mute)
{
    if (m_pAudio)
        m_pAudio->SetVolume(volume, mute);
}

bool CKWOMediaPlayer::CaptureFrame(int channel, const char* path)
{
    if (m_status.load() == PlayerStatus::Stopped || !m_pDecoder)
        return false;
    // The lock lets a run that a pause ended show its last picture first. A run held in a read
    // of a stalling card shows nothing until the read returns: the decoder's picture (under the
    // decoder's own lock) is the one standing.
    const bool locked = m_syncControl.TryLockFor(kWindowLockWaitMs);
    const bool saved = m_pDecoder->CaptureFrame(channel, path);
    if (locked)
        m_syncControl.Unlock();
    return saved;
}

void CKWOMediaPlayer::ResetPlayState()
{
    // A new run: sound left from the old place is dropped, and the new place's sound waits for
    // the run's first front picture.
    m_mediaSync.Hold();
    m_mediaSync.Clear();
    // Paused sound belongs to the old place too; sound still playing is lined up by the hold.
    DiscardPausedSound();
    m_nRunFrontRead = 0;
    m_nRunSoundAt = 0;
    m_nRunShown = 0;
    m_bWaitKeyFront = true;
    m_bWaitKeyRear = true;
    m_fifo.Clear();
    m_nQueuedFrames = 0;
    m_bPrebuffering = true;
    m_bSourceEnded = false;
    m_nRunFrontIndex = -1;
    m_nShowFrom = -1;
    m_nSilentFrames = -1;
    m_bStepFrontShown = false;
    m_memberNotices.clear();
}

void CKWOMediaPlayer::PaceAfterEnd()
{
    // The media clock's pace runs a little fast by design (the sound brake corrects it while
    // sound arrives); once the source has ended the sound still queued keeps playing in real
    // time, so the remaining pictures keep to the frame time instead of racing ahead of it.
    const int fps = FpsForDivision();
    const double speed = GetSpeed();
    const uint32_t now = GetTickCount();
    if (m_nEndFrames == 0) {
        m_nEndTick = now;
    } else {
        const uint32_t due = m_nEndTick + static_cast<uint32_t>(std::llround(m_nEndFrames * 1000.0 / (fps * speed)));
        const int32_t wait = static_cast<int32_t>(due - now);
        if (wait > 0)
            Sleep(static_cast<uint32_t>(std::min<int64_t>(wait, std::llround(1000.0 / (fps * speed)) + 1)));
    }
    ++m_nEndFrames;
}

void CKWOMediaPlayer::SeekToFrame(int64_t frame)
{
    const int count = m_nFrameCount.load();
    if (count == 0 || !m_pParser)
        return;
    const int64_t cur = std::clamp<int64_t>(frame, 0, count - 1);
    m_nCurFrame.store(static_cast<int>(cur));
    m_nPictureFrame.store(static_cast<int>(cur));
    const float t = static_cast<float>(static_cast<double>(cur) / FpsForDivision());
    const int reported = m_pParser->SeekToTime(t);
    const int landing = m_pParser->SeekLandingFrame();
    ResetPlayState();
    // The sound still playing belongs to the old place: the new place's starts with its first
    // picture (paused sound was discarded above).
    if (!m_mediaSync.IsOutputPaused())
        m_mediaSync.DiscardOutput();
    if (landing >= 0) {
        // Reading resumes at a known frame, at or before the one asked for: the run counts its
        // front packets from there and shows nothing before the frame asked for.
        m_nRunFrontIndex = landing;
        m_nShowFrom = static_cast<int>(cur);
        if (landing > cur) {
            m_nCurFrame.store(landing);
            m_nPictureFrame.store(landing);
        }
    } else if (m_pParser->SeekReportsTime()) {
        const int64_t reached = static_cast<int64_t>(reported) * m_nFps.load();
        m_nCurFrame.store(static_cast<int>(std::clamp<int64_t>(reached, INT32_MIN, INT32_MAX)));
        m_nPictureFrame.store(std::max(0, m_nCurFrame.load()));
    }
}

bool CKWOMediaPlayer::ThreadStep(void* self)
{
    static_cast<CKWOMediaPlayer*>(self)->RunStep();
    return true;
}

void CKWOMediaPlayer::Wake()
{
    {
        // Taken after the change: the playback thread has either not tested it yet or waits.
        std::lock_guard<std::mutex> lk(m_wakeLock);
    }
    m_wake.notify_all();
}

void CKWOMediaPlayer::RedrawAtPaneSizes()
{
    if (m_nRunState.load() != kIdle || IsControlBusy())
        return;
    m_bRedrawAsked.store(true);
    Wake();
}

void CKWOMediaPlayer::RedrawStanding()
{
    CSyncGuard lock(m_syncControl);
    // Closed meanwhile, or a run begun that brings pictures at the panes' sizes itself.
    if (!m_bOpen || !m_pDecoder || m_nRunState.load() != kIdle)
        return;
    m_pDecoder->Redraw(0, m_hWndFront);
    if (m_bDualName.load())
        m_pDecoder->Redraw(1, m_hWndRear);
}

void CKWOMediaPlayer::RunStep()
{
    const int state = m_nRunState.load();
    if (state != kPlaying && state != kStepping) {
        // Idle: sleep until there is something to do (a run, a seek or skip to drop, a redraw,
        // Shutdown).
        {
            std::unique_lock<std::mutex> lk(m_wakeLock);
            m_wake.wait(lk, [&] {
                const int s = m_nRunState.load();
                return (s == kPlaying || s == kStepping) || m_nSeekDelta.load() != 0 ||
                       m_nSeekTarget.load() >= 0 || m_bRedrawAsked.load() || m_bQuit.load();
            });
        }
        // Seeks asked for while idle are dropped; one asked for right after Play or OpenFile
        // is kept for the play loop.
        if (m_nRunState.load() == kIdle) {
            m_nSeekDelta.store(0);
            m_nSeekTarget.store(-1);
            if (m_bRedrawAsked.exchange(false) && !m_bQuit.load())
                RedrawStanding();
        }
        return;
    }
    bool notify = false;
    uint64_t serial = 0;
    {
        CSyncGuard lock(m_syncControl);
        serial = m_nRunSerial;
        // Status and run state change under the lock, so that a StopPlay or OpenFile waiting
        // for it always has the last word.
        if (PlayLoop()) {
            // Never over the stop that StopPlayAsync marked meanwhile (it does not wait for
            // this lock): the window reads "stopped" from the click on.
            PlayerStatus seen = m_status.load();
            if (state == kPlaying && seen != PlayerStatus::Stopped)
                m_status.compare_exchange_strong(seen, PlayerStatus::Playing);
        } else {
            m_status.store(PlayerStatus::Stopped);
            m_nRunState.store(kIdle);
            notify = state == kPlaying;
        }
    }
    Sleep(1);
    if (notify && m_statusCallback)
        m_statusCallback(m_statusUser, 1, static_cast<int>(serial & 0x7FFFFFFF), 0);
}

bool CKWOMediaPlayer::PlayLoop()
{
    while (m_nRunState.load() != kIdle) {
        const int delta = m_nSeekDelta.exchange(0);
        if (delta != 0)
            SeekToFrame(static_cast<int64_t>(m_nCurFrame.load()) + delta);
        const int target = m_nSeekTarget.exchange(-1);
        if (target >= 0)
            SeekToFrame(target);

        char tag[5] = {0, 0, 0, 0, 0};
        int size = kBufferSize;
        const int r = m_pParser ? m_pParser->ParseMedia(tag, m_pReadBuffer, &size) : -1;
        bool show = r < 0;
        if (r < 0 && !m_memberNotices.empty())
            FlushMemberNotices(true);  // a trip none of whose pictures came: its failures
        if (r < 0 && !m_bSourceEnded) {
            m_bSourceEnded = true;
            m_nEndFrames = 0;
            // At another tempo the output's filter keeps the last of the sound until it is told
            // that no more comes: an empty packet after the last.
            if (GetSpeed() != 1.0 && SoundAtSpeed() && m_nRunState.load() == kPlaying)
                m_mediaSync.Push(nullptr, 0);
        }
        if (r > 0) {
            // Playing from the run's first packet on, as the window reads it (the run may read
            // a pre-roll and show pictures before it leaves the loop).
            if (m_nRunState.load() == kPlaying && m_status.load() != PlayerStatus::Playing)
                m_status.store(PlayerStatus::Playing);
            tag[4] = '\0';
            size = std::clamp(size, 0, kBufferSize);
            if (DecodeTowardTarget(tag, size))
                continue;
            if (RoutePacket(tag, size, &show) || m_bPrebuffering) {
                // The pre-roll is read in one go (a leave costs the playback thread's turn and a
                // millisecond's sleep per packet); the loop's test still ends it for a pause,
                // stop or open, and a seek asked for meanwhile is taken at the top.
                if (m_bPrebuffering && m_nRunState.load() != kIdle)
                    continue;
                return true;
            }
        }
        if (!show)
            continue;
        if (!ShowNext())
            return false;
    }
    return true;
}

bool CKWOMediaPlayer::DecodeTowardTarget(const char* tag, int length)
{
    if (m_nShowFrom < 0)
        return false;
    const int kind = ClassifyTag(tag);
    if (kind == PT_MEMBER) {
        TakeMemberPacket(length, true);
        return true;
    }
    if (kind == PT_VIDEO_FRONT && m_nRunFrontIndex >= m_nShowFrom) {
        // The frame asked for: the run goes on from it as from a key frame after an open.
        m_nShowFrom = -1;
        return false;
    }
    switch (kind) {
    case PT_VIDEO_FRONT:
        ++m_nRunFrontIndex;
        // An empty packet is a picture the source left out; it resumes at a key frame.
        if (length <= 0 || (m_bWaitKeyFront && !IsKeyFrame(m_pReadBuffer, length)))
            return true;
        m_bWaitKeyFront = false;
        if (m_pDecoder)
            m_pDecoder->DecodeAndShow(0, m_hWndFront, m_pReadBuffer, length, false);
        return true;
    case PT_VIDEO_REAR:
        if (length <= 0 || m_bWaitKeyFront || (m_bWaitKeyRear && !IsKeyFrame(m_pReadBuffer, length)))
            return true;
        m_bWaitKeyRear = false;
        if (m_pDecoder)
            m_pDecoder->DecodeAndShow(1, m_hWndRear, m_pReadBuffer, length, false);
        return true;
    case PT_AUDIO: {
        if (m_bWaitKeyFront || m_nRunState.load() == kStepping || length <= 0 || !SoundAtSpeed())
            return true;
        // A sound packet starts at or after the front picture read before it (pictures come
        // before the sound of their instant) and before the next one. What lies before the
        // frame asked for is cut off: at least that much, so that none of it plays; the rest
        // starts less than a frame time after it.
        const int bytesPerSample = std::max(1, m_nBitsPerSample / 8);
        const int64_t bytesPerSecond = static_cast<int64_t>(std::max(1, m_nSampleRate)) * bytesPerSample;
        const int64_t early = static_cast<int64_t>(m_nShowFrom) - (m_nRunFrontIndex - 1);
        const int fps = FpsForDivision();
        int64_t cut = (early * bytesPerSecond + fps - 1) / fps;
        cut = (cut + bytesPerSample - 1) / bytesPerSample * bytesPerSample;
        if (cut >= length)
            return true;
        m_mediaSync.Push(m_pReadBuffer + cut, length - static_cast<int>(cut));
        // Due with the run's first picture, the one asked for.
        if (m_nRunSoundAt == 0)
            m_nRunSoundAt = 1;
        return true;
    }
    case PT_TEXT:
        // The lines of the way there go out at once, in file order, dated at the frame asked for.
        if (!m_bWaitKeyFront && m_textCallback) {
            const int n = std::min(length, kBufferSize - 1);
            m_pReadBuffer[n] = '\0';
            m_textCallback(m_textUser, reinterpret_cast<const char*>(m_pReadBuffer), n + 1, GetPlayTimeMs());
        }
        return true;
    default:
        return true;
    }
}

bool CKWOMediaPlayer::RoutePacket(const char* tag, int length, bool* show)
{
    const int kind = ClassifyTag(tag);
    switch (kind) {
    case PT_MEMBER:
        TakeMemberPacket(length, m_bWaitKeyFront);
        return true;
    case PT_VIDEO_FRONT:
    case PT_VIDEO_REAR: {
        if (kind == PT_VIDEO_FRONT && m_nRunFrontIndex >= 0)
            ++m_nRunFrontIndex;
        const bool key = IsKeyFrame(m_pReadBuffer, length);
        if (m_bWaitKeyFront) {
            if (kind != PT_VIDEO_FRONT || !key)
                return true;
            m_fifo.Clear();
            m_nQueuedFrames = 0;
            m_bPrebuffering = true;
            m_bWaitKeyFront = false;
            m_nRunFrontRead = 0;
            m_nRunSoundAt = 0;
            m_nRunShown = 0;
            // Pictures left before the key frame (a group that does not start with one): the
            // count follows the frame that is shown.
            if (m_nRunFrontIndex > 0)
                m_nCurFrame.store(m_nRunFrontIndex - 1);
        }
        if (kind == PT_VIDEO_FRONT) {
            // An empty packet is the place of a picture the source left out: held, so that
            // the pictures after it keep their time against the sound.
            static const uint8_t kHoldByte = 0;
            if (!m_memberNotices.empty())
                FlushMemberNotices(false);
            if (length > 0)
                m_fifo.Push(m_pReadBuffer, length, CPresentQueue::kFront);
            else
                m_fifo.Push(&kHoldByte, 1, CPresentQueue::kHold);
            ++m_nQueuedFrames;
            ++m_nRunFrontRead;
            if (m_bPrebuffering) {
                if (m_nQueuedFrames < m_nFps.load() * m_nPrebufferMs / 1000)
                    return true;
                m_bPrebuffering = false;
            }
        } else {
            if (length == 0 || (m_bWaitKeyRear && !key))
                return true;
            m_bWaitKeyRear = false;
            m_fifo.Push(m_pReadBuffer, length, CPresentQueue::kRear);
            m_bShowUntilFront = false;
            *show = m_fifo.NextPictureType() == CPresentQueue::kRear;
            return false;
        }
        m_bShowUntilFront = true;
        *show = true;
        return false;
    }
    case PT_AUDIO:
        if (m_bWaitKeyFront)
            return true;
        if (m_nRunState.load() != kStepping && SoundAtSpeed()) {
            // The run's sound is due with the last picture read before its first packet.
            if (m_nRunSoundAt == 0)
                m_nRunSoundAt = std::max(1, m_nRunFrontRead);
            m_mediaSync.Push(m_pReadBuffer, length);
        }
        return false;
    case PT_TEXT: {
        // The line is handed out NUL-terminated; an over-long line loses its last byte.
        const int n = std::min(length, kBufferSize - 1);
        m_pReadBuffer[n] = '\0';
        m_fifo.Push(m_pReadBuffer, n + 1, CPresentQueue::kText);
        return true;
    }
    default:
        return true;
    }
}

bool CKWOMediaPlayer::ShowNext()
{
    for (;;) {
        int length = 0, type = -1;
        if (!m_fifo.Pop(m_pShowBuffer, &length, &type))
            return false;
        const bool stepping = m_nRunState.load() == kStepping;
        switch (type) {
        case CPresentQueue::kMember:
            ApplyMemberNotice(m_pShowBuffer, length);
            continue;
        case CPresentQueue::kText:
            if (m_textCallback)
                m_textCallback(m_textUser, reinterpret_cast<const char*>(m_pShowBuffer), length,
                               GetPlayTimeMs());
            continue;
        case CPresentQueue::kRear:
            if (!m_pDecoder ||
                !m_pDecoder->DecodeAndShow(1, m_hWndRear, m_pShowBuffer, length, !stepping))
                return true;
            // The rear picture of the front one shown before the step (a pause in play leaves
            // it queued) belongs to that one: the step goes on to the next front picture.
            if (stepping && m_bStepFrontShown) {
                m_status.store(PlayerStatus::Standing);
                m_pDecoder->Redraw(0, m_hWndFront);
                m_pDecoder->Redraw(1, m_hWndRear);
                EndStep();
            }
            if (!stepping && m_bShowUntilFront)
                continue;
            return true;
        case CPresentQueue::kFront:
        case CPresentQueue::kHold:
            if (!stepping) {
                // A step shows its picture at once.
                const double speed = GetSpeed();
                if (m_bSourceEnded) {
                    m_mediaSync.WaitDrain();
                    PaceAfterEnd();
                } else if (SpeedHasSound(speed)) {
                    // Sound faster than recorded goes through the output's tempo filter, which
                    // keeps about one packet (240 ms at 8 kHz) before it gives sound out, and
                    // the device's two blocks then hold as much recorded sound as at 1x: the
                    // pictures wait for the whole queue instead of all but one packet.
                    m_mediaSync.WaitDrain(speed > 1.0 ? 0 : 1);
                    m_mediaSync.PaceFrame(static_cast<int>(std::lround(m_nFps.load() * speed)));
                } else {
                    PaceSilent(FpsForDivision(), speed);
                }
            }
            m_nCurFrame.fetch_add(1);
            if (!stepping)
                m_nPictureFrame.store(m_nCurFrame.load() - 1);
            {
                // A hold leaves the last picture where it is.
                const bool shown = type == CPresentQueue::kHold ||
                                   (m_pDecoder &&
                                    m_pDecoder->DecodeAndShow(0, m_hWndFront, m_pShowBuffer, length, !stepping));
                // The run's sound starts once the picture of its first packet is on screen (a
                // step's picture counts: play goes on from it).
                ++m_nRunShown;
                if (!stepping && m_nRunSoundAt > 0 && m_nRunShown >= m_nRunSoundAt && m_mediaSync.IsHeld())
                    m_mediaSync.Release();
                if (!shown)
                    return true;
            }
            if (stepping)
                m_bStepFrontShown = true;
            if (stepping && !m_bDualName.load()) {
                // A one-channel step stands on its front picture as a two-channel one does on
                // its pair: Capture and the skips take it as a picture standing, not as the end.
                m_status.store(PlayerStatus::Standing);
                m_pDecoder->Redraw(0, m_hWndFront);
                EndStep();
            }
            return true;
        default:
            continue;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The asynchronous open and stop

uint64_t CKWOMediaPlayer::OpenFileAsync(const std::string& path, std::function<void()> beforeOpen)
{
    Request r;
    r.kind = Request::kOpen;
    r.path = path;
    r.beforeOpen = std::move(beforeOpen);
    // What plays stops now; its reader is stopped on the control thread.
    Pause();
    Submit(std::move(r));
    return m_nRequestSerial.load();
}

uint64_t CKWOMediaPlayer::OpenTripAsync(std::vector<std::string> paths, std::function<void()> beforeOpen)
{
    Request r;
    r.kind = Request::kOpen;
    r.isTrip = true;
    r.trip = std::move(paths);
    r.beforeOpen = std::move(beforeOpen);
    Pause();
    Submit(std::move(r));
    return m_nRequestSerial.load();
}

void CKWOMediaPlayer::StopPlayAsync()
{
    Pause();
    m_status.store(PlayerStatus::Stopped);
    Request r;
    r.kind = Request::kStop;
    Submit(std::move(r));
}

void CKWOMediaPlayer::Submit(Request request)
{
    // The steps belong to the recording the request replaces: a Play right after it must not
    // seek (and wait for the lock the request holds).
    m_bStepped.store(false);
    {
        std::lock_guard<std::mutex> lk(m_requestLock);
        // The serial moves under the lock, so that the control thread sees a request's serial
        // and the request itself together.
        request.serial = m_nRequestSerial.load() + 1;
        m_nRequestSerial.store(request.serial);
        m_pending = std::move(request);
        m_bRequestPending = true;
        m_bControlBusy = true;
        // A move of the picture not yet begun belongs to what the request replaces.
        m_bPositionPending = false;
        m_position = PositionRequest();
    }
    m_requestChanged.notify_all();
}

bool CKWOMediaPlayer::SubmitPosition(const PositionRequest& request)
{
    {
        std::lock_guard<std::mutex> lk(m_requestLock);
        if (m_bControlBusy || m_bControlQuit || !m_control.joinable())
            return false;
        PositionRequest& p = m_bPositionPending ? m_position : (m_position = PositionRequest());
        if (request.stepBack) {
            // From the picture the pending forward steps reach; it reads as where it lands, so
            // that the next step and the readout count from there.
            const int from = m_nPictureFrame.load() + std::max(0, p.steps);
            if (from <= 0)
                return false;
            p.seekFrame = from - 1;
            p.stepBack = true;
            p.steps = 0;
            p.play = false;
            m_nPictureFrame.store(from - 1);
        }
        if (request.seekFrame >= 0) {
            p.seekFrame = request.seekFrame;  // the newest seek: what came before it is moot
            p.stepBack = false;
            p.steps = 0;
            p.play = false;
        }
        if (request.steps != 0) {
            p.steps += request.steps;
            p.play = false;
        }
        if (request.play) {
            p.play = true;
            p.pauses = m_nPauses.load();
        }
        m_bPositionPending = true;
        m_bPositionBusy = true;
    }
    m_requestChanged.notify_all();
    return true;
}

void CKWOMediaPlayer::RunPosition(const PositionRequest& r)
{
    bool wake = false;
    {
        CSyncGuard lock(m_syncControl);
        {
            // An open or stop asked for while this waited for the lock decides instead.
            std::lock_guard<std::mutex> lk(m_requestLock);
            if (m_bRequestPending)
                return;
        }
        if (!m_bOpen)
            return;
        if (r.stepBack) {
            m_bStepped.store(true);
            m_nStepsAhead = 0;
            SeekToFrame(r.seekFrame);
            m_nRunState.store(kStepping);
            wake = true;
        } else if (r.seekFrame >= 0) {
            if (m_nRunState.load() != kIdle) {
                m_nSeekTarget.store(r.seekFrame);  // played on meanwhile: the loop takes it
            } else {
                SeekToFrame(r.seekFrame);
                m_nRunState.store(kStepping);
            }
            wake = true;
        }
        if (m_nRunState.load() != kPlaying) {
            for (int i = 0; i < r.steps; ++i)
                if (StepLocked(1))
                    wake = true;
        }
        // A Pause since the Play was asked for has the last word: the picture stands.
        if (r.play && m_nPauses.load() == r.pauses) {
            m_nRunState.store(kIdle);
            if (m_bStepped.exchange(false))
                SeekToStandingLocked();
            RestartSound();
            m_nRunState.store(kPlaying);
            wake = true;
            // A Pause between the test above and the store of kPlaying: its own stores may
            // have come first, so it is made again.
            if (m_nPauses.load() != r.pauses)
                Pause();
        }
    }
    if (wake)
        Wake();
}

bool CKWOMediaPlayer::IsControlBusy() const
{
    std::lock_guard<std::mutex> lk(m_requestLock);
    return m_bControlBusy;
}

bool CKWOMediaPlayer::IsPositionBusy() const
{
    std::lock_guard<std::mutex> lk(m_requestLock);
    return m_bPositionBusy;
}

void CKWOMediaPlayer::WaitControlIdle()
{
    std::unique_lock<std::mutex> lk(m_requestLock);
    m_requestChanged.wait(lk, [&] { return (!m_bControlBusy && !m_bPositionBusy) || m_bControlQuit; });
}

void CKWOMediaPlayer::StopControl()
{
    {
        std::lock_guard<std::mutex> lk(m_requestLock);
        m_bControlQuit = true;
        m_bRequestPending = false;
        m_pending = Request();
        m_bPositionPending = false;
    }
    m_requestChanged.notify_all();
    if (m_control.joinable())
        m_control.join();
    std::lock_guard<std::mutex> lk(m_requestLock);
    m_bControlBusy = false;
    m_bPositionBusy = false;
}

void CKWOMediaPlayer::ControlLoop()
{
    for (;;) {
        Request r;
        PositionRequest position;
        bool isPosition = false;
        {
            std::unique_lock<std::mutex> lk(m_requestLock);
            m_bControlBusy = m_bRequestPending;
            m_bPositionBusy = m_bPositionPending;
            m_requestChanged.notify_all();  // WaitControlIdle
            m_requestChanged.wait(lk, [&] { return m_bRequestPending || m_bPositionPending || m_bControlQuit; });
            if (m_bControlQuit)
                return;
            if (m_bRequestPending) {
                r = std::move(m_pending);
                m_pending = Request();
                m_bRequestPending = false;
            } else {
                position = m_position;
                m_position = PositionRequest();
                m_bPositionPending = false;
                isPosition = true;
            }
        }
        if (isPosition) {
            RunPosition(position);
            continue;
        }
        // The recording before stops first, whichever the request: this is where a read that
        // stalls keeps the control thread (never the window thread).
        m_nRunState.store(kIdle);
        StopPlay();
        if (r.kind != Request::kOpen || Superseded(r.serial))
            continue;  // a newer request is pending: it decides what comes next
        if (r.beforeOpen)
            r.beforeOpen();
        if (r.isTrip)
            OpenAs(nullptr, &r.trip, r.serial);
        else
            OpenFileAs(r.path.c_str(), r.serial);
        if (m_openedCallback)
            m_openedCallback(m_openedUser, r.serial);
    }
}

void CKWOMediaPlayer::EndStep()
{
    m_bStepFrontShown = false;
    if (m_nStepsAhead > 0) {
        --m_nStepsAhead;  // the run goes on to the next picture
        return;
    }
    m_nPictureFrame.store(std::max(0, m_nCurFrame.load() - 1));
    m_nRunState.store(kIdle);
}
