#pragma once
// A recording source that plays a trip as one recording: the members' packets in order as one
// stream, the front frames counted from the trip's start. It reads through two parsers of the
// same kind given by its owner (for the card, two CMorvParsers, each on a card handle of its own:
// UseCardHandle before Start): while one hands out the member playing, the other already has the
// next member open, its reader pre-reading into its queue, so that at the boundary the next
// packet is there at once and the pictures and the sound run on without a seam. A plain Open
// plays one recording through the first parser, as that parser would.
//
// Stream: before the first packet of each member (and the first after a seek or open) comes a
// member packet (tag "00mb", PT_MEMBER, a TripMemberPacket); at the end of a member whose
// reading failed, or in place of a member that cannot be played, comes one with its failure.
// The end (-1) comes after the last member. At a boundary the sound of the member that ended is
// brought to the length of its pictures: a shortfall is handed on as silence before the next
// member, an excess is cut from the start of the next member's sound, so that each member's
// sound starts with its first picture.
//
// Whole sound packets: the media clock paces the pictures by the sound packets it holds, each
// taken to last a recorded packet's time, so a short packet (a recording's last) followed at
// once by the next recording's first would brake the pictures early for a moment (a stall of
// about the missing time, then a catch-up). A short packet's sound is therefore carried on and
// handed out with the start of the next packet as one whole packet, placed before the pictures
// of its time; the pictures (and everything else) read after that time wait for it, at most a
// packet's time. Within one recording a short packet is carried the same way.
//
// Members are played when they share the first member's front frame rate and sound format;
// one that does not, or whose open finds no front frame, is passed over with its failure named.
// A member's length is what its open announces (the front frames it lists); one that yields
// fewer pictures than that ends early, and its failure says so when its parser names one.
//
// Threads:
//  - controller (Open, OpenTrip, Close, SeekToTime; the engine's window, control or playback
//    thread) and consumer (ParseMedia; the playback thread), as for the parsers inside;
//  - the ahead thread ("TripAhead", started by Start, ended by Stop): opens the next member on
//    the parser not playing. m_aheadLock guards the ahead slot's state (which parser, which
//    member, whether its open is under way, done or failed, and quit); m_aheadChanged wakes the
//    ahead thread for a request or quit and the consumer or controller waiting for an open to be
//    done. The parser in the ahead slot is touched only by the ahead thread while its open is
//    under way, and by the consumer and controller after it is done; the playing one only by the
//    consumer and controller. The controller and consumer are never two threads at once (the
//    engine's control lock), so the trip's own state below m_aheadLock's is theirs alone.
//  - A boundary whose next member's open is still under way (a card slower than play) waits for
//    it at most a second per ParseMedia call (returning 0: ask again), so that the engine can
//    take a pause or stop meanwhile.
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/VMediaParser.h"

// The payload of a member packet, in host byte order.
struct TripMemberPacket {
    int32_t index = 0;      // the member
    int32_t begins = 0;     // 1: its packets follow; 0: it ended or was passed over, failed
    int32_t baseFrame = 0;  // the trip's front frame of the member's first picture
    int32_t rebase = 0;     // 1: at a boundary in play (the engine counts on from baseFrame)
    // Followed by the failure text (no NUL), when begins is 0.
};

class CTripParser : public VMediaParser {
public:
    // first plays plain recordings and trips; second opens the member ahead (may be null: a trip
    // then opens each member on the first at its boundary, with a seam). Both outlive this.
    CTripParser(VMediaParser& first, VMediaParser* second);
    ~CTripParser() override;

    bool Start() override;
    void Stop() override;
    int Open(const char* path, _tagMediaInfo* info) override;
    // Reads every member's header on the calling thread (each opened on the ahead parser in
    // turn), then opens the first member to play and the next ahead. Non-zero when a member can
    // be played; info gets the trip's front rate and frame count.
    int OpenTrip(const std::vector<std::string>& paths, _tagMediaInfo* info) override;
    std::vector<int> TripMemberFrames() override;
    void Close() override;
    int ReadFrame(unsigned char* buffer, int* size) override;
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
    // In a trip: seconds from the trip's start; the member holding them is opened (or taken from
    // the ahead slot) and sought in. Returns the whole seconds at which reading resumes.
    int SeekToTime(float seconds) override;
    bool SeekReportsTime() override;
    int SeekLandingFrame() override;
    std::string ReadProblem() override;

private:
    struct Member {
        std::string path;
        int frames = 0;
        int baseFrame = 0;
        std::string failure;  // from the header read: the member is passed over
    };
    enum class AheadState { kIdle, kOpening, kReady };

    void AheadLoop();
    // Controller/consumer: asks the ahead thread to open member `index` (-1: none).
    void RequestAhead(int index);
    // Waits (at most waitMs; < 0: until done) until no ahead open is under way or asked for;
    // false on time-out.
    bool WaitAhead(std::unique_lock<std::mutex>& lock, int waitMs);
    // Drops the request and waits for an open under way: the ahead slot is free after it.
    void CancelAhead();
    // Makes `index` the member read by the playing parser (taken from the ahead slot, or opened
    // on the playing parser), from its start (frame < 0) or sought to its local front frame
    // `frame`, and queues its member packet. False when the member ahead is still being opened
    // after waitMs (< 0: waits until it is).
    bool StartMember(int index, int frame, bool rebase, int waitMs);
    void QueueMember(int index, bool begins, bool rebase, const std::string& failure);
    // At the end of the member being read: its failure queued, its sound fitted (but after the
    // last member: nothing follows that it would have to line up with).
    void EndMember(bool last);
    // The first member after `after` that can be played (-1: none).
    int NextPlayable(int after) const;
    // The playable member holding trip frame `frame` (the last one before it when it lies past
    // the end, the first when before).
    int MemberAt(int64_t frame) const;
    // Hands out a packet queued by the trip itself (member packets, silence). False: none.
    bool TakeQueued(char* tag, unsigned char* buffer, int* size);
    struct Queued {
        char tag[5];
        std::vector<unsigned char> bytes;
    };
    // Passes a packet on through the sound's re-cut (kind: its PacketType; frontFrame: a front
    // picture's trip frame): see "Whole sound packets" above.
    void Feed(Queued q, int kind, int64_t frontFrame);
    // Shorter than three quarters of the longest sound packet seen: carried on.
    bool IsShortSound(int size) const { return size * 4 < m_nFullSound * 3; }
    void FlushCarry();  // the trip's end: the carried sound and what waits for it go on
    void DropCarry();   // a seek or open: they belong to the place left

    VMediaParser* m_parsers[2];
    bool m_bTrip = false;          // a trip is open (else plain: m_parsers[0] alone)
    std::vector<Member> m_members;
    int m_nPlaying = 0;            // which of m_parsers plays
    int m_nMember = -1;            // the member being read
    int m_nFps = 0;
    int m_nFpsRear = 0;
    int m_nBits = 16, m_nRate = 8000;
    int m_nLandingFrame = -1;
    bool m_bPlayingOpen = false;   // m_parsers[m_nPlaying] holds m_nMember open
    int m_nWaitingFor = -1;        // a boundary waits for this member's open (-1: none)
    // The member being read: front pictures and sound bytes handed on, whether its sound is
    // fitted at its end, and sound still to be cut from its start (the member before's excess).
    int64_t m_nMemberFront = 0;
    int64_t m_nMemberSound = 0;
    bool m_bFitSound = false;
    int64_t m_nSoundDebt = 0;
    bool m_bEnded = false;         // the last member has ended
    std::deque<Queued> m_queued;   // handed out before the next packet read, in order
    // The sound's re-cut: the longest sound packet seen (the recordings' packet, at most the
    // media clock's), sound carried on to the next packet and the trip time of its first byte,
    // the time of the last front picture passed on, and the packets held for the carried sound.
    int m_nFullSound = 0;
    std::vector<unsigned char> m_carry;
    double m_nCarryStartMs = 0;
    double m_nLastFrontMs = 0;
    bool m_bStaging = false;
    std::deque<Queued> m_staged;
    std::vector<std::string> m_failures;  // "PATH: reason" of the members named failed so far

    // The ahead slot, under m_aheadLock.
    std::thread m_ahead;
    std::mutex m_aheadLock;
    std::condition_variable m_aheadChanged;
    AheadState m_aheadState = AheadState::kIdle;
    int m_nAheadMember = -1;       // opened (or being opened) on m_parsers[1 - m_nPlaying]
    int m_nAheadRequest = -1;      // to be opened next (-1: none)
    bool m_bAheadQuit = false;
    bool m_bStarted = false;
};
