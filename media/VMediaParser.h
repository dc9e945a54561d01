#pragma once
// The abstract recording source: open a recording, learn its rates, sizes and audio format,
// take its packets in file order and seek in it. Slot order as the engine relies on it.
#include "media/MediaTypes.h"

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
    virtual ~VMediaParser() = default;
};
