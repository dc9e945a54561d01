/*
 * Checks CThreadQueue, a byte-limited FIFO of typed packets that hands data from a producer thread
 * to a consumer thread. Init sets the capacity, and a push is refused, storing nothing, when the
 * queued bytes plus the new packet would reach it. The producer then retries or waits for room,
 * while the consumer waits for data and pops packets in order with their length and type. The
 * single-threaded tests pin down the limits and the order; the threaded ones check that push, pop,
 * clear and an explicit wake end the matching wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "media/CThreadQueue.h"
#include "media/MediaTypes.h"
#include "platform/Clock.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

constexpr int kCap = 1048576;

class ThreadQueueTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_q.Init(kCap)); }
    CThreadQueue m_q;
    // Pop is given no buffer size, so the buffer must hold the largest packet the queue can
    // accept, which is one byte less than its capacity.
    std::vector<uint8_t> m_out = std::vector<uint8_t>(kCap);
};

double SecondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

TEST(ThreadQueueInit, CapacityIsZeroUntilInit)
{
    CThreadQueue q;
    EXPECT_EQ(0, q.m_nCapacity);
    const char b[1] = {1};
    // The sum must stay strictly below the capacity, and 0 < 0 fails, so even an empty packet is
    // refused before Init.
    EXPECT_FALSE(q.Push(b, 0, PT_TEXT)) << "nothing fits a queue of capacity 0";
    ASSERT_TRUE(q.Init(16));
    EXPECT_EQ(16, q.m_nCapacity);
    EXPECT_TRUE(q.Push(b, 1, PT_TEXT));
    ASSERT_TRUE(q.Init(16));
    EXPECT_EQ(0, q.PacketCount()) << "Init empties the queue";
    EXPECT_EQ(0, q.ByteCount());
}

TEST_F(ThreadQueueTest, CapacityRule)
{
    const std::vector<uint8_t> big(kCap, 7);
    // The strict limit in numbers: 1000 + 1047575 = 1048575 is accepted and one byte more is
    // refused. A queue holding kCap - 1 bytes is full for data, yet still takes a packet of length
    // 0.
    const struct {
        int queued;  // bytes already in the queue
        int length;
        bool accepted;
    } cases[] = {
        {0, kCap, false},     {0, kCap - 1, true},  {1, kCap - 1, false}, {1, kCap - 2, true},
        {1000, kCap - 1001, true}, {1000, kCap - 1000, false}, {kCap - 1, 0, true},  {kCap - 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.queued << " + " << c.length);
        m_q.Clear();
        if (c.queued > 0) {
            ASSERT_TRUE(m_q.Push(big.data(), c.queued, PT_AUDIO));
        }
        EXPECT_EQ(c.accepted, m_q.Push(big.data(), c.length, PT_VIDEO_FRONT));
        EXPECT_EQ(c.queued + (c.accepted ? c.length : 0), m_q.ByteCount()) << "a refused push stores nothing";
        // The filler packet counts only when it was pushed, that is when queued is above 0.
        EXPECT_EQ((c.queued > 0) + (c.accepted ? 1 : 0), m_q.PacketCount());
    }
    EXPECT_FALSE(m_q.Push(big.data(), -1, PT_AUDIO));
}

TEST_F(ThreadQueueTest, FirstInFirstOutWithTypes)
{
    // Many rounds of mixed lengths, so that popped space at the front gets reused.
    int next = 0, expect = 0;
    for (int round = 0; round < 200; ++round) {
        for (int k = 0; k < 3; ++k, ++next) {
            // Lengths run from 1000 to 300999, so an empty queue can hold each packet and the
            // retry loop below must end. The fill byte is the packet number modulo 256, which lets
            // a pop be matched to its push.
            std::vector<uint8_t> p(size_t(1000 + (next * 7919) % 300000), uint8_t(next));
            while (!m_q.Push(p.data(), int(p.size()), next % 4)) {
                int len = 0, type = -1;
                ASSERT_TRUE(m_q.Pop(m_out.data(), &len, &type));
                ASSERT_EQ(int(1000 + (expect * 7919) % 300000), len);
                ASSERT_EQ(expect % 4, type);
                ASSERT_EQ(uint8_t(expect), m_out[0]);
                // Checking the first and last byte catches a packet whose end was overwritten or
                // misplaced when freed space was reused.
                ASSERT_EQ(uint8_t(expect), m_out[size_t(len) - 1]);
                ++expect;
            }
        }
    }
    // The byte count serves as the loop condition because no packet here is empty; zero-length
    // packets alone would not keep it above 0.
    while (m_q.ByteCount() > 0) {
        int len = 0, type = -1;
        ASSERT_TRUE(m_q.Pop(m_out.data(), &len, &type));
        ASSERT_EQ(int(1000 + (expect * 7919) % 300000), len);
        ASSERT_EQ(uint8_t(expect), m_out[size_t(len) / 2]);
        ++expect;
    }
    EXPECT_EQ(next, expect);
    EXPECT_EQ(0, m_q.PacketCount());
}

TEST_F(ThreadQueueTest, PopOnEmptyPrintsEveryTime)
{
    int len = 5, type = 5;
    CaptureStdout();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(m_q.Pop(m_out.data(), &len, &type));
    EXPECT_EQ("[CThreadQueue] Pop Empty\n[CThreadQueue] Pop Empty\n[CThreadQueue] Pop Empty\n",
              GetCapturedStdout());
    // A failed Pop leaves both outputs alone, so callers must test the return value before using
    // them.
    EXPECT_EQ(5, len);
    EXPECT_EQ(5, type);
}

TEST_F(ThreadQueueTest, ZeroLengthPackets)
{
    const char data[3] = {'a', 'b', 'c'};
    ASSERT_TRUE(m_q.Push(data, 0, PT_TEXT));
    ASSERT_TRUE(m_q.Push(data, 0, PT_TEXT));
    int len = -1, type = -1;
    CaptureStdout();
    // Emptiness is judged by bytes and not by packets: two packets are queued, but they add up to
    // 0 bytes.
    EXPECT_FALSE(m_q.Pop(m_out.data(), &len, &type)) << "only empty packets: the queue reports empty";
    EXPECT_EQ("[CThreadQueue] Pop Empty\n", GetCapturedStdout());

    // Starts over, so leftover empty packets cannot come out ahead of the next three.
    m_q.Clear();
    ASSERT_TRUE(m_q.Push(data, 3, PT_AUDIO));
    ASSERT_TRUE(m_q.Push(data, 0, PT_TEXT));
    ASSERT_TRUE(m_q.Push(data, 2, PT_VIDEO_REAR));
    ASSERT_TRUE(m_q.Pop(m_out.data(), &len, &type));
    EXPECT_EQ(3, len);
    EXPECT_EQ(PT_AUDIO, type);
    // After the first pop 2 bytes remain queued, so the queue does not count as empty and the
    // zero-length packet is delivered in its place.
    ASSERT_TRUE(m_q.Pop(m_out.data(), &len, &type)) << "an empty packet behind others comes in turn";
    EXPECT_EQ(0, len);
    EXPECT_EQ(PT_TEXT, type);
    ASSERT_TRUE(m_q.Pop(m_out.data(), &len, &type));
    EXPECT_EQ(2, len);
    EXPECT_EQ(PT_VIDEO_REAR, type);
    EXPECT_EQ(0, std::memcmp(m_out.data(), "ab", 2));
}

TEST_F(ThreadQueueTest, ClearLetsAWaitingProducerIn)
{
    const std::vector<uint8_t> big(kCap - 1, 1);
    ASSERT_TRUE(m_q.Push(big.data(), kCap - 1, PT_VIDEO_FRONT));
    std::atomic<int> tries{0};
    std::atomic<bool> in{false};
    std::thread producer([&] {
        const uint8_t p[100] = {42};
        // The card reader's loop: retry every millisecond while the queue is full.
        while (!m_q.Push(p, 100, PT_AUDIO)) {
            ++tries;
            Sleep(1);
        }
        in = true;
    });
    // Three refused pushes prove that the producer really met a full queue; clearing earlier could
    // let its first try succeed and test nothing.
    while (tries < 3)
        Sleep(1);
    EXPECT_FALSE(in);
    m_q.Clear();
    producer.join();
    EXPECT_TRUE(in);
    int len = 0, type = 0;
    ASSERT_TRUE(m_q.Pop(m_out.data(), &len, &type));
    // The large packet is gone after Clear, so the first one out is the producer's.
    EXPECT_EQ(100, len);
    EXPECT_EQ(PT_AUDIO, type);
    EXPECT_EQ(42, m_out[0]);
}

TEST_F(ThreadQueueTest, WaitForDataWakesOnPush)
{
    std::atomic<bool> woke{false};
    double waited = 0;
    std::thread consumer([&] {
        const auto t0 = std::chrono::steady_clock::now();
        m_q.WaitForData(60000);
        // Written before the join and read after it, so a plain double needs no lock.
        waited = SecondsSince(t0);
        woke = true;
    });
    // Gives the consumer time to enter the wait. A slow start cannot fail the next check, since
    // the flag is false then too.
    Sleep(20);
    EXPECT_FALSE(woke) << "an empty queue keeps the consumer waiting";
    const uint8_t p[4] = {};
    ASSERT_TRUE(m_q.Push(p, 4, PT_AUDIO));
    consumer.join();
    EXPECT_LT(waited, 30.0) << "the push woke the consumer before its timeout";
    // Waiting takes nothing from the queue; the 4 bytes are still there for a Pop.
    EXPECT_EQ(4, m_q.ByteCount());
}

TEST_F(ThreadQueueTest, WaitForRoomWakesOnPopAndClear)
{
    const std::vector<uint8_t> big(kCap - 1, 1);
    for (bool byClear : {false, true}) {
        SCOPED_TRACE(byClear ? "Clear" : "Pop");
        m_q.Clear();
        ASSERT_TRUE(m_q.Push(big.data(), kCap - 1, PT_VIDEO_FRONT));
        std::atomic<bool> woke{false};
        double waited = 0;
        std::thread producer([&] {
            const auto t0 = std::chrono::steady_clock::now();
            // kCap - 1 bytes are queued, so 1000 more cannot fit until the single large packet
            // leaves, by Pop or by Clear.
            m_q.WaitForRoom(1000, 60000);
            waited = SecondsSince(t0);
            woke = true;
        });
        Sleep(20);
        EXPECT_FALSE(woke) << "a full queue keeps the producer waiting";
        if (byClear) {
            m_q.Clear();
        } else {
            int len = 0, type = 0;
            ASSERT_TRUE(m_q.Pop(m_out.data(), &len, &type));
        }
        producer.join();
        // Half the 60-second limit: a shorter wait can only have been ended by the wake-up, not by
        // the timeout.
        EXPECT_LT(waited, 30.0);
    }
}

TEST_F(ThreadQueueTest, WaitsReturnAtTheirTimeout)
{
    // What a wait is for is already there: it returns at once, long before its limit, and says so.
    const std::vector<uint8_t> big(kCap - 1, 1);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_q.WaitForRoom(10, 10000));
    EXPECT_LT(SecondsSince(t0), 5.0) << "room present";
    ASSERT_TRUE(m_q.Push(big.data(), kCap - 1, PT_VIDEO_FRONT));
    t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_q.WaitForData(10000));
    EXPECT_LT(SecondsSince(t0), 5.0) << "data present";

    // Nothing comes: each wait lasts its limit, then returns saying it found nothing.
    t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_q.WaitForRoom(10, 50));
    double waited = SecondsSince(t0);
    // The lower bound sits 5 ms under the 50 ms limit to allow for clock rounding; the upper one
    // is loose so that a busy machine passes.
    EXPECT_GE(waited, 0.045) << "a full queue";
    EXPECT_LT(waited, 5.0);
    m_q.Clear();
    t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_q.WaitForData(50));
    waited = SecondsSince(t0);
    EXPECT_GE(waited, 0.045) << "an empty queue";
    EXPECT_LT(waited, 5.0);
}

TEST_F(ThreadQueueTest, UnlimitedWaitForRoomEndsWhenTheProducerMustStop)
{
    const std::vector<uint8_t> big(kCap - 1, 1);
    ASSERT_TRUE(m_q.Push(big.data(), kCap - 1, PT_VIDEO_FRONT));
    std::atomic<bool> keepWaiting{true};
    std::atomic<int> result{-1};
    // This form has no time limit; it takes the flag in its place and returns true for room, false
    // when told to stop.
    std::thread producer([&] { result = m_q.WaitForRoom(10, keepWaiting) ? 1 : 0; });
    Sleep(20);
    EXPECT_EQ(result.load(), -1) << "a full queue keeps the producer waiting";
    // The flag is cleared before the wake-up. The other way round, the producer could wake, still
    // see true and go back to sleep with nothing left to wake it.
    keepWaiting = false;
    m_q.WakeWaiters();
    producer.join();
    EXPECT_EQ(result.load(), 0) << "no room: it stopped waiting because it must stop";
    // Room comes first: it says so.
    keepWaiting = true;
    std::thread second([&] { result = m_q.WaitForRoom(10, keepWaiting) ? 1 : 0; });
    Sleep(20);
    m_q.Clear();
    second.join();
    // The result still held 0 from the first wait, so 1 must come from the second.
    EXPECT_EQ(result.load(), 1);
}

TEST_F(ThreadQueueTest, OneProducerOneConsumer)
{
    constexpr int kPackets = 3000;
    // Lengths run from 1 to 70000 and never reach 0, because the consumer below takes a byte count
    // of 0 to mean that nothing is queued. The largest product, 2999 * 104729, still fits an int.
    auto lengthOf = [](int i) { return 1 + (i * 104729) % 70000; };
    std::thread producer([&] {
        std::vector<uint8_t> p(70001);
        for (int i = 0; i < kPackets; ++i) {
            const int len = lengthOf(i);
            std::memset(p.data(), i & 0xFF, size_t(len));
            // Room reported by the wait is not a reservation, so the push itself decides and is
            // tried again after each wait or timeout.
            while (!m_q.Push(p.data(), len, i % 4))
                m_q.WaitForRoom(len, 100);
        }
    });
    int got = 0;
    while (got < kPackets) {
        // Looking before popping keeps the empty-queue message from being printed. Bytes seen here
        // cannot vanish before the Pop, because no other thread removes packets.
        if (m_q.ByteCount() == 0) {
            m_q.WaitForData(100);
            continue;
        }
        int len = 0, type = 0;
        ASSERT_TRUE(m_q.Pop(m_out.data(), &len, &type)) << "only this thread pops";
        ASSERT_EQ(lengthOf(got), len) << got;
        ASSERT_EQ(got % 4, type);
        ASSERT_EQ(uint8_t(got & 0xFF), m_out[0]);
        ASSERT_EQ(uint8_t(got & 0xFF), m_out[size_t(len) - 1]);
        ++got;
    }
    producer.join();
    EXPECT_EQ(0, m_q.PacketCount());
}
