#pragma once
// The abstract recording source: open a recording, learn its rates, sizes and audio format,
// take its packets in file order and seek in it. Slot order as the engine relies on it.
#include <string>
#include <vector>

#include "media/MediaTypes.h"
#include "media/RecordingFailure.h"

class VMediaParser {
public:
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // Non-zero on success.
    virtual int Open(const char* path, _tagMediaInfo* info) = 0;
    virtual void Close() = 0;
    // size: capacity in, length out. Returns a packet-type code.
    virtual int ReadFrame(unsigned char* buffer, int* size) = 0;
    // tag: 5 chars out. >0 packet delivered, 0 nothing this time, <0 end or failure.
    virtual int ParseMedia(char* tag, unsigned char* buffer, int* size) = 0;
    virtual bool LoadIndex(const char* path, _tagMediaInfo* info) = 0;
    virtual void SetReserved(int) = 0;
    virtual int* GetVideoSize(int out[2], int channel) = 0;
    virtual int GetFps(int channel) = 0;
    virtual void GetAudioFormat(int* bits, int* rate) = 0;
    virtual int Read(void* buffer, int n) = 0;
    virtual int Seek(long offset, int origin) = 0;
    virtual int Tell() = 0;
    virtual int GetTotalFrames() = 0;
    virtual int SeekToTime(float seconds) = 0;
    virtual bool SeekReportsTime() = 0;
    // The front frame (counted from 0 in file order) whose packet ParseMedia hands on first
    // after the last SeekToTime, so that the engine can count its way to the frame it was asked
    // for; -1 when the source cannot tell.
    virtual int SeekLandingFrame() { return -1; }

    // Failure queries, for a source that opens anything and says afterwards what it found (the
    // card's parser); the defaults are a source whose Open's own result says it all and whose
    // reads are whole. OpenFailure: why the recording cannot be read at all (after Open);
    // EndFailure: why reading stopped before the end (after the end).
    virtual RecordingFailure OpenFailure() const { return RecordingFailure::None; }
    virtual RecordingFailure EndFailure() const { return RecordingFailure::None; }
    // The reason of the open's failure, else of the end's, in the parser's English; "" if none.
    virtual std::string FailureText() const
    {
        const RecordingFailure open = OpenFailure();
        return RecordingFailureText(open != RecordingFailure::None ? open : EndFailure());
    }
    // Everything that kept the read from being whole, for the end's message; "" when whole.
    virtual std::string IncompleteText() const { return FailureText(); }
    // The front frames a whole read yields; -1 when the source cannot tell (the caller goes by
    // the frame count of Open's media info).
    virtual int ExpectedFrontFrames() const { return -1; }
    // Frames passed over since Open (unreadable, damaged or too large to be handed on).
    virtual int FramesPassedOver() const { return 0; }
    // Why the recording opened last was not read whole ("" when it was, or nothing is known):
    // the open's failure at once, the rest once ParseMedia has given the end.
    virtual std::string ReadProblem() { return std::string(); }
    // A trip (media/CTripParser.h): the recordings `paths` handed out as one, with member
    // packets between them. 0 from a source that cannot play trips.
    virtual int OpenTrip(const std::vector<std::string>& paths, _tagMediaInfo* info) { return 0; }
    // The trip's front frame at which each member starts (empty: no trip open).
    virtual std::vector<int> TripMemberFrames() { return {}; }
    virtual ~VMediaParser() = default;
};
