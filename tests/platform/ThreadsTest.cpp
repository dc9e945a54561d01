/*
 * Checks the thread, lock, event and timer layer from outside, with real threads and short sleeps.
 * CountStep runs on the worker and leaves its trace in a Counter's atomics, which the test thread
 * reads both while the worker runs and after the stop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/CSingleThread.h"
#include "platform/CSync.h"
#include "platform/CWaitEvent.h"
#include "platform/Clock.h"

namespace {

struct Counter {
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
};

bool CountStep(void* p)
{
    auto* c = static_cast<Counter*>(p);
    // The flag brackets the sleep, where the callback spends nearly all its time, so a stop that
    // does not wait for it will most likely find the flag still true.
    c->inside = true;
    c->calls++;
    Sleep(1);
    c->inside = false;
    return true;
}

}  // namespace

TEST(CSingleThread, RunsCallbackRepeatedlyUntilStopped)
{
    Counter c;
    CSingleThread t("test");
    ASSERT_TRUE(t.BeginThread(&CountStep, &c, 0, 0));
    EXPECT_FALSE(t.BeginThread(&CountStep, &c, 0, 0)) << "a running thread cannot be started twice";
    while (c.calls < 5)
        Sleep(1);
    t.StopThread();
    EXPECT_FALSE(c.inside) << "StopThread returned while the callback was still running";
    const int after = c.calls;
    Sleep(20);
    EXPECT_EQ(after, c.calls.load());
    t.StopThread();  // a second stop is harmless
}

TEST(CSync, ExcludesConcurrentIncrements)
{
    CSync s("none");
    long long n = 0;
    auto work = [&] {
        for (int i = 0; i < 100000; ++i) {
            CSyncGuard g(s);
            // n is a plain integer: without the guard, increments of the two threads could overlap
            // and the sum fall short of 200000.
            ++n;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(n, 200000);
}

TEST(CWaitEvent, TimesOutWhenNotSignalledAndSeesOnlyLaterSignals)
{
    CWaitEvent e;
    e.SetEvent();  // raised before the wait: must not end it
    const uint32_t t0 = GetTickCount();
    EXPECT_EQ(e.WaitEvent(30), 0x102u);
    // Asking for 30 ms but requiring 25 allows for a coarse tick.
    EXPECT_GE(GetTickCount() - t0, 25u);

    std::thread signaller([&] {
        Sleep(20);
        e.SetEvent();
    });
    EXPECT_EQ(e.WaitEvent(CWaitEvent::kInfinite), 0u);
    signaller.join();
}

TEST(Clock, TimerResolutionStandInsAccept)
{
    TIMECAPS caps{};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), 0u);
    EXPECT_GE(caps.wPeriodMin, 1u);
    EXPECT_EQ(timeBeginPeriod(caps.wPeriodMin), 0u);
    EXPECT_EQ(timeEndPeriod(caps.wPeriodMin), 0u);
}
