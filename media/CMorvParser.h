#pragma once
// The recording source for the camera's card: opens a recording through the card library and
// runs a reader thread ("MorvParser") that pulls frames from the library into a packet queue;
// ParseMedia hands them to the consumer as tagged packets in file order, the end of the
// recording last. Seeking is done by the library in groups of 24 frames.
//
// Threads:
//  - reader thread (started by Start, stopped by Stop): ReadFrame and Push;
//  - consumer (playback thread or export worker): ParseMedia, Pop;
//  - controller (Open, Close, SeekToTime; may be the consumer's thread).
// The queue's own lock covers the packets. m_bRunning, m_bEndReached and m_nGroupCount are
// atomics shared by the reader and the controller. Open, Close and SeekToTime pause the reader
// (running = false, then wait until the reader says it is idle) before they touch the library,
// so the library is never used by two threads at once and no frame of an old recording reaches
// the queue after a new Open. The reader sleeps while there is nothing to do: idle, it waits
// for running (or Stop); with a full queue, for the consumer to make room (or running false).
// At the end the reader queues the end first and sets running false after it; the consumer
// looks at running before it looks into the queue, so it ends only on a queue that stays empty.
// Every library call uses the process-wide handle (CardLib_GetCurrentHandle), or the handle of
// its own that UseCardHandle gave it (a second reader beside the playback's, e.g. a clip export).
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <string>
#include <vector>

#include "media/CThreadQueue.h"
#include "media/VMediaParser.h"
#include "platform/CSingleThread.h"
#include "platform/CardLib.h"

class CMorvParser : public VMediaParser {
public:
    CMorvParser();
    ~CMorvParser() override;

    // A handle of the caller's for every library call instead of the process-wide one (null: back
    // to that). Call before Start; the caller keeps the handle until after Stop.
    void UseCardHandle(HCARDLIB h) { m_hOwnCard = h; }

    bool Start() override;
    // Instead of Start: ParseMedia reads the frames on the calling thread, the same frames by the
    // same rules, without the queue's copies and a hand-over between two threads per packet.
    // For a consumer that takes every packet at once (an export). Set before the first Open.
    void SetCallerReads(bool on) { m_bCallerReads = on; }
    void Stop() override;
    // name: a recording name, optionally with a leading '/' and, after a comma or space, a list
    // index. Always returns 1 (a recording the library cannot deliver ends through its reads).
    int Open(const char* path, _tagMediaInfo* info) override;
    void Close() override;
    int ReadFrame(unsigned char* buffer, int* size) override;
    // 4: a packet (tag, bytes, length); 0: the reader is running but nothing arrived for a
    // second (no tag, size 0; ask again); -1: the end of the recording or the reader stopped.
    // With SetCallerReads the frames are read on the calling thread instead.
    int ParseMedia(char* tag, unsigned char* buffer, int* size) override;
    bool LoadIndex(const char* path, _tagMediaInfo* info) override { return false; }
    void SetReserved(int) override {}
    int* GetVideoSize(int out[2], int channel) override;
    int GetFps(int channel) override;
    void GetAudioFormat(int* bits, int* rate) override;
    int Read(void* buffer, int n) override { return 0; }
    int Seek(long offset, int origin) override { return 0; }
    int Tell() override { return 0; }
    int GetTotalFrames() override { return 0; }
    // Returns the whole seconds at which reading resumes. A seek after the reader has reached
    // the end reads on from the new position (the consumer may still be showing the pictures it
    // read ahead, up to its pre-roll); a seek after Close leaves the reader idle.
    int SeekToTime(float seconds) override;
    bool SeekReportsTime() override { return true; }
    // The first front frame of the group the last seek asked the library for (controller).
    int SeekLandingFrame() override { return m_nLandingFrame; }

    // Recording kind from a name's first letter: 0 regular, 1 event, 2 manual, 3 parking.
    int Kind() const { return m_nKind; }
    // The card library's kind code of Kind(): regular 1, event 0, manual 3, parking 2.
    int LibraryKind() const;
    // Frames of frame kind 0 delivered by the library since Open.
    int GroupCount() const { return m_nGroupCount.load(std::memory_order_relaxed); }

    // Failure queries; any thread. OpenFailure is set by Open (the recording cannot be played
    // at all: ParseMedia then gives the end at once). EndFailure is set by the reader thread:
    // None when the end was the recording's real end, ReadError / Changed when reading stopped
    // on a failed read; both are reset by Open.
    RecordingFailure OpenFailure() const override { return m_openFailure.load(); }
    RecordingFailure EndFailure() const override { return m_endFailure.load(); }
    // Frames passed over since Open because they cannot pass the queue (a frame of the queue's
    // capacity or more) or the library passed them over (larger than the reader's buffer, or
    // damaged). Reading goes on; that channel's pictures wait for its next key frame. Each
    // picture left out (the one passed over and those up to the key frame) is handed on as an
    // empty packet of its channel, so that the pictures after it keep their time: the engine
    // holds the last picture for it, an export writes an empty chunk.
    int FramesPassedOver() const override { return m_nPassedOver.load(); }
    // "N frame(s) ... passed over (...)" for a message; "" for 0.
    static std::string PassedOverText(int frames);
    // The front frames a complete read yields: those the open listed (cntVideo0) or, when the
    // header announces more (a file cut short), those.
    int ExpectedFrontFrames() const override { return m_nExpectedFront.load(); }
    // The front frames the header announces (0: none) and those the open found in the file.
    int AnnouncedFrontFrames() const { return m_nAnnouncedFront.load(); }
    int ListedFrontFrames() const { return m_nListedFront.load(); }
    // "cut short: N of M front frames" when the file holds fewer than its header announces (and
    // no range failed to read, which would explain the missing ones).
    std::string CutShortText() const;
    // The byte ranges [first, second) of the recording that could not be read; reading passed
    // over the chunks in them and went on. Set by the reader at the end; reset by Open. Any
    // thread.
    using ByteRanges = std::vector<std::pair<uint64_t, uint64_t>>;
    ByteRanges UnreadableRanges() const;
    // "bytes A-B, C-D could not be read" (inclusive, at most 8 named); "" for none.
    static std::string RangesText(const ByteRanges& ranges);
    // Everything that kept the read from being whole, for the end's message: the end's failure,
    // the unreadable ranges, the frames passed over, the file cut short; joined by "; ", "" when
    // the recording was read whole. Meaningful once the end has been reached. Any thread.
    std::string IncompleteText() const override;
    // IncompleteText, for a source that knows no more of it than VMediaParser\'s.
    std::string ReadProblem() override { return IncompleteText(); }

    // Splits "name[,| ]index": the name after one leading '/', and the index (its leading
    // number; 0 when it has none). hasIndex is false when there is no second word.
    static void SplitName(const char* text, std::string* name, bool* hasIndex, int* index);

    // Consumer's wait for data when the queue is empty, per try (100 tries).
    static constexpr int kPopWaitMs = 10;
    static constexpr int kPopTries = 100;

private:
    // Recording info, filled by Open.
    struct RecordingInfo {
        int32_t width[2] = {0, 0};
        int32_t height[2] = {0, 0};
        int32_t fps[2] = {0, 0};
        int32_t count[2] = {0, 0};  // video packets of channel 0 and 1
        int32_t audioCount = 0;
        int32_t gpsCount = 0;
        int32_t accCount = 0;
        int32_t bits = 16;
        int32_t rate = 8000;
    };

    static bool ReaderStep(void* self);
    void Step();
    // Stops the reader between two reads and returns whether it was running. Controller only.
    bool PauseReader();
    // Reader thread: counts a frame that cannot pass the queue; a picture of channel 0/1 makes
    // that channel wait for its next key frame.
    void PassOver(int channel);
    // Reader thread: what ReadFrame returns for a frame left out: an empty packet for a picture
    // (*size 0), silence in `buffer` for sound once a sound packet gave its length, else nothing
    // (PT_NONE, *size back to the buffer's capacity).
    // data (may be null): set to buffer.
    int LeftOut(int type, unsigned char* buffer, int* size, int capacity, const unsigned char** data);
    // ReadFrame; with data, the frame's bytes are at *data (the library's window, or buffer)
    // instead of being copied into buffer.
    int ReadPacket(unsigned char* buffer, int* size, const unsigned char** data);
    // ParseMedia of SetCallerReads: reads on the caller's thread.
    int ParseMediaDirect(char* tag, unsigned char* buffer, int* size);
    // Sets running (controller) and wakes an idle reader.
    void ResumeReader(bool running);
    HCARDLIB Handle() const { return m_hOwnCard ? m_hOwnCard : CardLib_GetCurrentHandle(); }

    HCARDLIB m_hOwnCard = nullptr;  // set before Start, read by the controller and the reader

    int m_nKind = 0;  // controller only
    int m_nLandingFrame = -1;  // controller only: set by SeekToTime
    bool m_bClosed = true;  // controller only: Close came after the last Open
    bool m_bCallerReads = false;  // set before the first Open; ParseMedia reads itself
    RecordingInfo m_info;  // written by Open while the reader is paused
    std::atomic<bool> m_bEndReached{false};
    CThreadQueue m_queue;
    CSingleThread m_thread{"MorvParser"};
    // The hand-over between the controller and the reader. m_state guards m_bIdle and m_bQuit
    // and every change of m_bRunning (read without it by the reader's loops); m_stateChanged
    // wakes the idle reader when running or quit is set and the controller when the reader
    // becomes idle.
    std::mutex m_state;
    std::condition_variable m_stateChanged;
    bool m_bIdle = true;   // the reader is between reads and reads no more until running
    bool m_bQuit = false;  // Stop: the idle reader returns so that its thread can end
    std::atomic<bool> m_bRunning{false};
    std::vector<unsigned char> m_packet;  // reader thread's buffer; allocated by Start
    std::vector<unsigned char> m_stage;   // consumer's buffer for callers with less room
    std::atomic<int> m_nGroupCount{0};
    std::atomic<RecordingFailure> m_openFailure{RecordingFailure::None};
    std::atomic<RecordingFailure> m_endFailure{RecordingFailure::None};
    std::atomic<int> m_nPassedOver{0};
    std::atomic<int> m_nExpectedFront{0};
    std::atomic<int> m_nAnnouncedFront{0};
    std::atomic<int> m_nListedFront{0};
    mutable std::mutex m_rangesLock;  // guards m_ranges (written by the reader at the end)
    ByteRanges m_ranges;
    // Reader thread (and the controller while the reader is paused): channels 0/1 whose next
    // pictures are dropped until a key frame, because a picture they refer to was passed over.
    bool m_bWaitKey[2] = {false, false};
    // Reader thread (as above): the length of the last sound packet handed on. A sound chunk
    // passed over is handed on as that much silence, so the sound after it keeps its time.
    int m_nLastSoundLength = 0;
};
