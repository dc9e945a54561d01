/*
 * Maps the Windows-style timing calls onto the steady clock and std::this_thread; the period
 * functions keep no state and only check their arguments.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

uint32_t GetTickCount()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the uint32_t difference of two readings stays right
    // across one wrap.
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Sleep(uint32_t ms)
{
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

unsigned timeGetDevCaps(TIMECAPS* caps, unsigned size)
{
    if (!caps || size < sizeof(TIMECAPS))
        return 97;  // TIMERR_NOCANDO
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return 0;
}

unsigned timeBeginPeriod(unsigned period) { return period == 0 ? 97 : 0; }
unsigned timeEndPeriod(unsigned period) { return period == 0 ? 97 : 0; }
