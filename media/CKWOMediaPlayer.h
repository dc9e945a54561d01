#pragma once
// The playback engine: plays one recording at a time in two video panes with sound.
//
// Ownership: the owner (the main window, or the headless player) keeps the parser, decoder and
// sound output alive for the engine's whole life and sets m_pParser, m_pDecoder and m_pAudio
// (may stay none) before Startup; they are not changed afterwards. The engine owns the playback
// thread, the media clock (PCM queue and "MediaSync" feeder thread), the presentation queue and
// the two 1 MiB packet buffers.
//
// Threads:
// - window thread: every public operation but WaitControlIdle. The output's Pause and Restart
//   run on it (Pause, Play, OpenFile), Discard on it or on the playback thread (the seeks), never
//   under a lock the feeder takes: the output guards itself against the feeder's Play.
// - playback thread (m_thread): ThreadStep -> PlayLoop; calls the parser's ParseMedia, the
//   decoder's DecodeAndShow/Redraw, the media clock's Push/WaitDrain/PaceFrame, and both
//   callbacks.
// - control thread (m_control, started by Startup): the asynchronous open and stop
//   (OpenFileAsync, StopPlayAsync). It runs Pause, StopPlay, the open's beforeOpen and OpenFile
//   in the window's stead, so that the window thread never waits for the parser: an open, and a
//   stop, wait for the parser's reader to leave a card read, however long a stalling card keeps
//   it there. A window that uses the asynchronous requests calls neither OpenFile nor StopPlay
//   itself (they are never run by two threads at once), and leaves SeekTo while idle alone
//   while IsControlBusy (it takes m_syncControl, which a request holds while it waits for the
//   card); StepFrame refuses while it is busy, a request drops the steps'
//   mark, and Play after steps seeks only while it is not. Only the newest request is kept: one
//   not yet begun is replaced by the next (an open or a stop), so the engine ends up with what
//   was asked last. The opened
//   callback runs on the control thread after each open it ran, with the open's serial;
//   m_requestLock guards the pending request, the busy mark and quit, and is never held while a
//   request runs.
//   The control thread also takes the window's moves of the picture (SeekAsync while idle,
//   StepFrameAsync, PlayAsync after steps; see Moves of the picture below).
// m_syncControl is held by the playback thread for a whole play-loop run, and by OpenFile,
// StopPlay (on the window or the control thread), SeekTo while idle, StepFrame and Play after
// steps (these two first set the run state idle, so the run they wait for ends at its next
// packet), a move of the picture on the control thread (RunPosition), and for at most
// kWindowLockWaitMs of waiting by CaptureFrame and a forward StepFrameAsync (they go on without
// it). Pause, SeekTo while playing and the skips only write the atomics below,
// so they never wait for a run. Lock order: m_syncControl before the presentation queue's lock
// and before the media clock's lock; the parser takes its own locks inside its calls.
// Everything not atomic below is touched only under m_syncControl, or only by the window
// thread.
//
// The text callback runs on the playback thread with m_syncControl held: it must not call the
// engine's locking operations. The status callback runs on the playback thread after the lock
// has been released.
//
// End notice: the status callback gets (user, 1, serial, 0) when a recording has played to its end
// or could not be read; serial is the asynchronous open's that the run belongs to (its low 31
// bits; 0 for a run of OpenFile), so that the window can drop the notice of a run it no longer
// wants. A step (SeekTo while idle) that finds nothing to show ends quietly: status
// Stopped and idle, but no notice, so stop's seek to 0 on the closed parser never moves the window on
// to the next recording.
//
// Pictures of a run: each open and stop clears the decoder (ClearPictures, under m_syncControl,
// so no decode is under way): a run's first pictures come from its own key frames, and nothing
// of the recording before is redrawn or captured meanwhile.
//
// Sound of a run: each open, seek and stop clears the media clock's queue and holds its output;
// showing the picture that was read last before the run's first sound packet (in play) releases
// it, so a run's sound starts with its pictures instead of while the pre-roll is read. A seek
// also drops the sound already handed to the output (the media clock's DiscardOutput, on the
// playback thread or, for a seek while idle, the window thread), so that none of the old place
// plays into the new.
//
// Seek: the source tells at which front frame reading resumes (the key frame starting its
// group); the run counts front packets from there and decodes the pictures before the frame
// asked for as fast as they are read, without showing or pacing them (DecodeTowardTarget, on
// the playback thread under m_syncControl). The first picture shown, and the first of the
// pre-roll, is the one asked for, and the position counts from it. The sound read on the way is
// cut at that frame's time and released with its picture, so the media clock starts there; the
// text lines of the way go out at once. A source that cannot tell where it resumed plays from
// the key frame it lands on. A new seek, a pause or a stop ends the way there at the next
// packet: the play loop takes requests at its top and runs while the run state is not idle.
// The pre-roll, too, is read without leaving the loop.
//
// Frame step (StepFrame, window thread): pauses a run first, then shows one front picture and
// its rear picture and stands on them. Forward is the step run on the pictures already queued
// (the next in file order, decoded without pacing); steps asked for while one is on its way are
// counted (m_nStepsAhead) and taken one after the other by the same run. Backward is a seek
// while idle to the frame before the one standing: decoded from its group's key frame without
// showing the pictures on the way. A step reads no sound; Play after steps seeks to the picture
// standing first, so that its sound starts with it again.
//
// Under m_syncControl: m_nStepsAhead, m_bStepFrontShown (a step ends with the rear picture of
// its own front one, not that of the front picture shown before it) and the silent pace clock.
//
// Moves of the picture (the window's SeekAsync, StepFrameAsync, PlayAsync): a seek while idle,
// a step back and Play after steps wait for m_syncControl and for the parser's reader to leave
// its read (SeekToTime); a read of a stalling card keeps both, and a run that a pause ended
// keeps the lock until its read returns. So the window thread hands them to the control thread
// as a position request (m_position under m_requestLock): a seek replaces what is pending, steps
// add up, Play comes last; one is run when no open or stop is pending (an open or stop drops
// it), and its Play only when no Pause came after it (m_nPauses). A forward step takes the lock itself when it comes within kWindowLockWaitMs (it does not
// call the parser), else it is a request too. The positions the window reads (m_nCurFrame,
// m_nPictureFrame) are set to where a request lands at once, so that a skip or step after it
// counts from there. CaptureFrame waits for the lock as long and then saves the decoder's
// picture without it (the decoder guards its own; a run held in a read shows nothing new).
//
// Speed (SetSpeed, any thread): the pictures' pace is the frame time divided by the speed. From
// 1/2x to 2x the sound goes on at that tempo (the output keeps its pitch) and brakes the
// pictures as at 1x; beyond that no sound is handed on and the pictures keep to a clock of
// their own (PaceSilent: the frame times counted from the run's first picture, microseconds).
// A change between the two is carried out as a seek (to the next picture, or at Play to the one
// standing). Faster than 1x the pictures wait for the whole sound queue (the output's tempo
// filter keeps about a packet of its own), and the source's end is handed on as an empty
// packet so that the filter plays out what it keeps.
//
// Pause: the run state goes idle and the sound output pauses with the sound already handed on
// (the device's blocks and the feeder's packet: about as much as the picture pre-roll ahead of
// it), so that both go on together at Play, which restarts the output first. The media clock
// is marked paused as well, so that a picture waiting for its queue to drain does not wait for a
// feeder that the paused output keeps waiting, and the frame-time sleep under way ends (both
// clocks' sleeps wake at a pause): the run shows the picture in hand and leaves at once, so that
// a step or seek waiting on m_syncControl waits for one picture's decoding, never for its
// time to come. StopPlay ends that sleep the same way (the media clock's SetPaceCut, and a wake
// for the silent speeds' own), leaving the sound output as it is. An open, seek or stop while
// paused discards the
// paused sound (a seek while paused keeps the output paused; OpenFile restarts it, as it plays);
// Shutdown discards it too, so that the feeder can stop.
//
// Trips (OpenTrip, OpenTripAsync): a run of recordings played in the given order as one. The
// parser set as m_pParser must be able to play a trip (a CTripParser, media/CTripParser.h: two
// card parsers on handles of their own, the second opening and pre-reading the next member while
// one plays, so that no seam shows); another parser refuses the trip (OpenTrip false, the
// asynchronous open then ends with the end notice at once). While a trip is open every position
// counts from the trip's start: m_nDurationMs and GetFrameCount are the members' lengths and
// front frames added up, GetPlayTimeMs, m_nCurFrame and GetPictureFrame are trip positions, and
// SeekTo, the skips and StepFrame move across members (a seek into another member opens it and
// lands at its frame, as within one). The text callback's timeMs counts from the trip's start
// too. The members are taken to share the first one's front frame rate and sound format: one
// that does not, or that cannot be opened, is passed over as failed. The end notice comes once,
// at the end of the last member (or at once when none can be played).
//
// Member notices: the member callback (SetMemberCallback; playback thread, with m_syncControl
// held: it must not call the engine's locking operations; the window posts it to itself) gets
// (user, serial, index) when the first picture of member `index` is shown (the trip's first
// member, each member after a boundary, the member a seek lands in), and again for a member
// whose reading failed or that cannot be played at all, at the place where its pictures end:
// GetMemberFailure(index) then names why (it is "" at a member's first picture, and stays so for
// a member read whole; a member begun again by a seek has none until it fails again). The run
// goes on with the next member that can be played; nothing of a failed member is passed as
// whole. A member lasts what its open finds of it; one whose pictures end early is followed by
// the next from where that one starts in the trip (m_nCurFrame moves on to it).
// serial is the asynchronous open's (0 for OpenTrip), as in the end notice. GetTripMember,
// GetTripMemberCount, GetMemberStartMs and GetMemberFailure may be called from any thread (they
// take m_tripLock only, which is taken after m_syncControl and never held around a call out).
//
// The playback thread writes the status and, at the end of a recording, the run state while it
// still holds m_syncControl, so that a StopPlay or OpenFile waiting for the lock always has the
// last word. Idle, it sleeps until an operation gives it something to do (no polling), and a
// skip or seek asked for while idle wakes it to be dropped. A redraw asked for while idle
// (RedrawAtPaneSizes) wakes it to present the decoder's last pictures again under
// m_syncControl, if the recording is still open and no run has begun meanwhile: after a pause
// on a seek's way that is the last picture decoded toward the frame asked for.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/CMediaSync.h"
#include "media/CPresentQueue.h"
#include "platform/CSingleThread.h"
#include "platform/CSync.h"

class VMediaParser;
class VMediaDecoder;
class VAudio;
class VideoPane;

// What the engine holds, as the window reads it (CKWOMediaPlayer::GetStatus).
enum class PlayerStatus {
    // A recording is open and its run plays, or was paused by Pause (which leaves the status
    // here: GetRunState tells a running play loop from a paused one).
    Playing = 0,
    // A step, or a seek while idle, stands on a picture (a two-channel recording's pair, or a
    // one-channel recording's front picture).
    Standing = 1,
    // Nothing is open, the recording has ended or could not be read.
    Stopped = 2,
};

class CKWOMediaPlayer {
public:
    using TextCallback = void (*)(void* user, const char* line, int length, int timeMs);
    using StatusCallback = void (*)(void* user, int code, int argument, int zero);
    using OpenedCallback = void (*)(void* user, uint64_t serial);
    using MemberCallback = void (*)(void* user, uint64_t serial, int index);

    // Run states.
    enum { kIdle = 0, kPlaying = 1, kStepping = 10 };

    static constexpr int kBufferSize = 1048576;

    CKWOMediaPlayer();
    virtual ~CKWOMediaPlayer();  // shuts down if still started
    CKWOMediaPlayer(const CKWOMediaPlayer&) = delete;
    CKWOMediaPlayer& operator=(const CKWOMediaPlayer&) = delete;

    // Set before Startup.
    void SetTextCallback(TextCallback callback, void* user);
    void SetStatusCallback(StatusCallback callback, void* user);
    void SetOpenedCallback(OpenedCallback callback, void* user);
    void SetMemberCallback(MemberCallback callback, void* user);

    bool Startup(VideoPane* hWndFront, VideoPane* hWndRear);
    // Stops the control thread, the playback thread, the feeder, the parser's reader, closes
    // sound. Returns once they have stopped: a request or read in progress is waited for.
    void Shutdown();

    bool OpenFile(const char* path);

    // The asynchronous open (window thread): stops what plays (the run state goes idle at once),
    // then, on the control thread, closes it, runs beforeOpen (may be empty; e.g. points the card
    // library at the card) and opens `path`, which starts playing as OpenFile does; the opened
    // callback then gets the returned serial (1, 2, ...). A request not yet begun is dropped for
    // a newer one: its callback is never called.
    uint64_t OpenFileAsync(const std::string& path, std::function<void()> beforeOpen = {});
    // A trip: the recordings `paths` (names as OpenFile takes them) played in this order as one
    // run (see Trips above). OpenTrip is the synchronous form of OpenFile (headless play, tests);
    // it opens every member once on the calling thread to learn its length before playing, and
    // is false when the parser cannot play trips or no member can be played. OpenTripAsync is
    // OpenFileAsync's form: the members are opened on the control thread, the opened callback
    // gets the returned serial.
    bool OpenTrip(const std::vector<std::string>& paths);
    uint64_t OpenTripAsync(std::vector<std::string> paths, std::function<void()> beforeOpen = {});
    // The member whose pictures are shown (from 0); -1 while no trip is open. Any thread.
    int GetTripMember() const;
    // The members of the trip open (0: none), where each starts in the trip's time (ms; -1 for
    // an index out of range), and why a member could not be read whole ("" while none is known).
    int GetTripMemberCount() const;
    int GetMemberStartMs(int index) const;
    std::string GetMemberFailure(int index) const;
    // The asynchronous stop (window thread): at once the run state goes idle, the sound pauses
    // and the status is "stopped"; the parser's close follows on the control thread. Drops an
    // open not yet begun.
    void StopPlayAsync();
    // The serial of the newest asynchronous request (0: none yet). Any thread.
    uint64_t RequestSerial() const { return m_nRequestSerial.load(); }
    // True while an asynchronous open or stop is pending or running. Any thread.
    bool IsControlBusy() const;
    // True while a seek, step or Play handed to the control thread (they found m_syncControl
    // held by a run) is pending or running. Any thread.
    bool IsPositionBusy() const;
    // Waits until no asynchronous request (open, stop, or a move of the picture) is pending or
    // running. Not from the window thread: a request may wait for a stalled card read.
    void WaitControlIdle();
    void Play();
    void Pause();
    void StopPlay();
    bool SeekTo(int ms);
    // The window's forms of SeekTo, StepFrame and Play (window thread), which never wait for
    // a run or the parser's reader (see Moves of the picture above): false when nothing is
    // open, an open or stop is on its way, or (a step) there is no picture that way as far as
    // the positions tell.
    bool SeekAsync(int ms);
    bool StepFrameAsync(int direction);
    void PlayAsync();
    void SkipForward(int seconds);
    void SkipBackward(int seconds);
    int GetPlayTimeMs() const;
    // Steps one picture forward (direction > 0) or back; false when there is none that way or no
    // recording is open. Pauses a run first.
    bool StepFrame(int direction);
    // The front frame (from 0) standing or, during a step or seek, going to be shown.
    int GetPictureFrame() const { return m_nPictureFrame.load(std::memory_order_relaxed); }
    // Playback speed as a factor, 1/8 to 8 (clamped); 1 by default. Sound is handed on only
    // from 1/2 to 2.
    void SetSpeed(double speed);
    double GetSpeed() const { return m_nSpeedMilli.load(std::memory_order_relaxed) / 1000.0; }
    static bool SpeedHasSound(double speed) { return speed >= 0.5 - 1e-9 && speed <= 2.0 + 1e-9; }
    int GetChannelCount() const;
    // Window thread, on a pane's notice that the picture it holds was made for another size (it
    // was moved to another slot or layout): while no run brings pictures (paused, standing on a
    // step, at the end), the playback thread presents the pictures standing again at the panes'
    // present sizes; the caller never waits. Nothing while a run plays or steps (its next picture
    // is made for the new size) or while an asynchronous request is busy.
    void RedrawAtPaneSizes();
    void SetBrightness(int channel, int value);
    void SetFlipMode(int channel, int mode);
    // The sound's level (0 to 100; silent when muted or at 0), handed to the sound output.
    void SetVolume(int volume, bool mute);
    bool CaptureFrame(int channel, const char* path);

    int GetRunState() const { return m_nRunState.load(std::memory_order_relaxed); }
    // Any thread. Written by the playback thread under m_syncControl and by StopPlay and
    // StopPlayAsync.
    PlayerStatus GetStatus() const { return m_status.load(); }
    int GetFrameCount() const { return m_nFrameCount.load(std::memory_order_relaxed); }
    int GetFps() const { return m_nFps.load(std::memory_order_relaxed); }

    // Set before Startup, by the owner.
    VMediaParser* m_pParser = nullptr;
    VAudio* m_pAudio = nullptr;
    VMediaDecoder* m_pDecoder = nullptr;

    // Read by the window thread at any time.
    std::atomic<int> m_nDurationMs{0};
    std::atomic<int> m_nCurFrame{0};  // front pictures shown since the last open or seek base

private:
    static bool ThreadStep(void* self);
    void RunStep();
    bool PlayLoop();
    // After a seek that landed before the frame asked for: decodes the pictures on the way there
    // without showing them, passes the sound from that frame on and the text lines at once.
    // True when the packet was taken (or dropped) on the way; false from that frame's packet on.
    bool DecodeTowardTarget(const char* tag, int length);
    // Routes one packet read into m_pReadBuffer. Returns true at a leave point.
    bool RoutePacket(const char* tag, int length, bool* show);
    // Shows queued packets until a picture is handled (in play after a front packet was read:
    // until a front picture is, the rear pictures before it on the way). False when the queue
    // is empty.
    bool ShowNext();
    void SeekToFrame(int64_t frame);  // caller holds m_syncControl
    void ResetPlayState();            // caller holds m_syncControl
    // The sound output's pause: Restart and clear the media clock's paused mark; Discard the
    // sound handed on when the output is paused (it belongs to a place play has left).
    void RestartSound();
    void DiscardPausedSound();
    void PaceAfterEnd();              // caller holds m_syncControl
    // A step's picture is shown: the next step asked for meanwhile, or idle (m_syncControl held).
    void EndStep();
    // Wakes the idle playback thread after a change of the run state, a seek request, a redraw
    // request or quit.
    void Wake();
    // The idle playback thread's part of RedrawAtPaneSizes (takes m_syncControl).
    void RedrawStanding();
    int FpsForDivision() const;       // a frame rate of 0 counts as 30
    // OpenFile for a run of serial `serial` (0: not an asynchronous open); with `trip`, OpenTrip.
    bool OpenFileAs(const char* path, uint64_t serial);
    bool OpenAs(const char* path, const std::vector<std::string>* trip, uint64_t serial);
    // A trip's member packet read (playback thread, m_syncControl held): the notice waits in
    // m_memberNotices while no picture of the run is queued, else goes into the presentation
    // queue in its place.
    void TakeMemberPacket(int length, bool stash);
    void FlushMemberNotices(bool apply);  // into the queue, or applied at once (the run's end)
    // A notice's turn: the member playing, its frame count, its channels; the member callback.
    void ApplyMemberNotice(const uint8_t* data, int length);
    void ClearTrip();  // no trip open (m_syncControl held)

    // The asynchronous requests (control thread).
    struct Request {
        enum Kind { kOpen, kStop } kind = kStop;
        uint64_t serial = 0;
        std::string path;
        bool isTrip = false;
        std::vector<std::string> trip;
        std::function<void()> beforeOpen;
    };
    void Submit(Request request);  // window thread
    // A move of the picture standing that could not take m_syncControl at once (a run holds it,
    // perhaps in a read of a stalling card): a seek to `seekFrame` (-1 none), then `steps`
    // pictures forward (> 0) or back, then, with play, Play after steps. Merged into the one
    // pending (a seek replaces what is pending, steps add up); dropped while an open or stop is
    // pending or running, which decides what comes next. False when dropped.
    // A step back is a seek to the picture before the one standing (after the forward steps
    // pending), marked as a step (stepBack).
    struct PositionRequest {
        int seekFrame = -1;
        int steps = 0;
        bool stepBack = false;
        bool play = false;
        uint64_t pauses = 0;  // m_nPauses when play was asked for
    };
    bool SubmitPosition(const PositionRequest& request);  // window thread
    void RunPosition(const PositionRequest& request);     // control thread; takes m_syncControl
    // StepFrame's part under m_syncControl, after the run was paused; false when there is no
    // picture that way.
    bool StepLocked(int direction);
    // Play after steps under m_syncControl: the seek to the picture standing.
    void SeekToStandingLocked();
    void ControlLoop();
    void StopControl();  // Shutdown: drops a pending request and ends the control thread
    bool Superseded(uint64_t serial) const { return m_nRequestSerial.load() != serial; }
    // The frame-time sleep of a silent speed, against the run's own clock (playback thread).
    void PaceSilent(int fps, double speed);
    bool SoundAtSpeed() const { return SpeedHasSound(GetSpeed()); }

    CSingleThread m_thread;
    CMediaSync m_mediaSync;
    CPresentQueue m_fifo;
    CSync m_syncControl{"none"};

    std::atomic<int> m_nRunState{kIdle};
    std::atomic<PlayerStatus> m_status{PlayerStatus::Stopped};
    std::atomic<int> m_nFps{0};
    std::atomic<int> m_nFpsRear{0};
    std::atomic<int> m_nFrameCount{0};
    std::atomic<int> m_nSeekDelta{0};
    std::atomic<int> m_nSeekTarget{-1};
    std::atomic<bool> m_bDualName{false};
    std::atomic<bool> m_bQuit{false};  // Shutdown: the idle playback thread returns
    std::atomic<bool> m_bRedrawAsked{false};  // RedrawAtPaneSizes -> the idle playback thread
    std::atomic<int> m_nChannels{0};   // by the name opened last; 0: none (the rear rate decides)

    // The asynchronous requests: the newest one not yet begun, the busy mark (a request is
    // pending or running) and quit, all under m_requestLock; m_requestChanged wakes the control
    // thread for a request or quit, and WaitControlIdle when the thread has nothing left.
    std::thread m_control;
    mutable std::mutex m_requestLock;
    std::condition_variable m_requestChanged;
    bool m_bRequestPending = false;
    Request m_pending;
    bool m_bControlBusy = false;
    bool m_bControlQuit = false;
    // The pending move of the picture (SubmitPosition), and one pending or running.
    bool m_bPositionPending = false;
    PositionRequest m_position;
    bool m_bPositionBusy = false;
    // Pauses so far (Pause, any thread): a pending Play asked for before the newest is dropped.
    std::atomic<uint64_t> m_nPauses{0};
    std::atomic<uint64_t> m_nRequestSerial{0};
    OpenedCallback m_openedCallback = nullptr;
    void* m_openedUser = nullptr;
    MemberCallback m_memberCallback = nullptr;  // set before Startup
    void* m_memberUser = nullptr;

    // The trip open: the members' names, starts (ms) and failures, under m_tripLock (written by
    // the open and the playback thread with m_syncControl held, read by any thread).
    mutable std::mutex m_tripLock;
    std::vector<std::string> m_tripNames;
    std::vector<int> m_tripStartsMs;
    std::vector<std::string> m_tripFailures;
    std::atomic<int> m_nTripMember{-1};
    // Under m_syncControl: member notices read before the run's first queued picture.
    std::vector<std::vector<uint8_t>> m_memberNotices;
    std::atomic<int> m_nPictureFrame{0};
    std::atomic<int> m_nSpeedMilli{1000};
    // Steps were shown (or the sound went on or off) since the last Play: Play seeks to the
    // picture standing first.
    std::atomic<bool> m_bStepped{false};
    // The idle playback thread sleeps on m_wake until the run state leaves idle, a seek or skip
    // is asked for (to be dropped) or Shutdown; m_wakeLock is held only around that test.
    std::mutex m_wakeLock;
    std::condition_variable m_wake;

    // Under m_syncControl.
    bool m_bWaitKeyFront = false;
    bool m_bWaitKeyRear = false;
    bool m_bPrebuffering = true;
    // The packet read was a front picture: ShowNext goes on to a front picture. A rear packet
    // read shows the next queued picture only when that is a rear one, so that the queue keeps
    // the pre-roll's length in front pictures whatever the mix of channels, also where a trip
    // goes from a one-channel recording to a two-channel one or back.
    bool m_bShowUntilFront = false;
    int m_nQueuedFrames = 0;
    int m_nPrebufferMs = 700;
    // After the source has reported its end no more sound brakes the pictures: the rest of the
    // queue is shown at the frame time, counted from the first of them.
    bool m_bSourceEnded = false;
    uint32_t m_nEndTick = 0;
    int m_nEndFrames = 0;
    // The run (since an open or seek, counted from its front key frame): front pictures read,
    // how many had been read when its first sound packet came (0: none yet), pictures shown.
    // The sound is held until that picture is shown: a key frame inside a sound packet is
    // followed by the next packet, whose sound starts up to a packet's length later.
    int m_nRunFrontRead = 0;
    int m_nRunSoundAt = 0;
    int m_nRunShown = 0;
    // After a seek whose source tells where reading resumes: the front frame of the next front
    // packet read (-1: not known), and the frame asked for, before which nothing is shown (-1:
    // none, or reached).
    int m_nRunFrontIndex = -1;
    int m_nShowFrom = -1;
    uint64_t m_nRunSerial = 0;  // the asynchronous open the run belongs to (end notices carry it)
    // Forward steps asked for while one was on its way; an open recording (OpenFile succeeded,
    // no StopPlay since).
    int m_nStepsAhead = 0;
    bool m_bOpen = false;
    bool m_bStepFrontShown = false;  // the step under way has shown its front picture
    // PaceSilent's clock: the run's first silent picture and the pictures paced since
    // (-1: restart at the next picture).
    int64_t m_nSilentStartUs = 0;
    int64_t m_nSilentFrames = -1;

    // Written by OpenFile under m_syncControl (on the window thread, or on the control thread
    // for an asynchronous open; never both at once); read there by the playback thread (the
    // sound cut at a seek's target) and by the window thread.
    int m_nBitsPerSample = 16;
    int m_nSampleRate = 8000;

    char m_szFileName[128] = {};  // OpenFile's, under m_syncControl
    // Window thread (Startup, Shutdown); read by OpenFile, which runs only while started.
    bool m_bStarted = false;
    unsigned m_nTimerPeriod = 0;  // 0: the timer resolution was not raised

    TextCallback m_textCallback = nullptr;
    void* m_textUser = nullptr;
    StatusCallback m_statusCallback = nullptr;
    void* m_statusUser = nullptr;

    uint8_t* m_pReadBuffer = nullptr;  // playback thread: the packet read from the parser
    uint8_t* m_pShowBuffer = nullptr;  // playback thread: the packet taken from m_fifo

    VideoPane* m_hWndFront = nullptr;
    VideoPane* m_hWndRear = nullptr;
};
