#pragma once
// Millisecond clock and sleeps, as the engine's pacing expects them.
#include <cstdint>

// Milliseconds since an arbitrary start, monotonic, wrapping at 2^32.
uint32_t GetTickCount();
// Sleeps at least ms milliseconds (0 yields).
void Sleep(uint32_t ms);

// Multimedia timer resolution. Linux sleeps already have sub-millisecond resolution, so these
// only report a 1 ms minimum period and accept any request; they exist so the engine's
// start-up and shutdown keep their shape.
struct TIMECAPS {
    unsigned wPeriodMin;
    unsigned wPeriodMax;
};
unsigned timeGetDevCaps(TIMECAPS* caps, unsigned size);  // 0 on success
unsigned timeBeginPeriod(unsigned period);               // 0 on success
unsigned timeEndPeriod(unsigned period);                 // 0 on success
