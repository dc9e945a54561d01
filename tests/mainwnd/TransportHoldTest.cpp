// The wait after a transport command: commands kept in order, the event loop running meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "mainwnd/CTransportHold.h"
#include "tests/support/TestApplication.h"

namespace {

class TransportHoldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestApplication();
    }

    // Processes events until the hold has ended and run what it kept (bounded against hanging).
    bool WaitUntilFree()
    {
        QElapsedTimer t;
        t.start();
        while ((hold.IsHeld() || hold.PendingCount() > 0) && t.elapsed() < 5000)
            QTest::qWait(5);
        return !hold.IsHeld() && hold.PendingCount() == 0;
    }

    CTransportHold hold;
    std::string log;
};

TEST_F(TransportHoldTest, RunsAtOnceWhenNotHeld)
{
    EXPECT_FALSE(hold.IsHeld());
    EXPECT_FALSE(hold.Defer([this] { log += "x"; }));
    EXPECT_EQ(log, "") << "the caller runs it";
    EXPECT_EQ(hold.PendingCount(), 0u);
}

TEST_F(TransportHoldTest, KeepsCommandsInOrderWhileTheLoopRuns)
{
    hold.Begin(100);
    // A timer of the window fires during the hold; the kept commands only after it.
    QTimer::singleShot(1, [this] { log += hold.IsHeld() ? "t" : "late-timer"; });
    EXPECT_TRUE(hold.Defer([this] { log += "a"; }));
    EXPECT_TRUE(hold.Defer([this] { log += "b"; }));
    EXPECT_EQ(log, "");
    ASSERT_TRUE(WaitUntilFree());
    EXPECT_EQ(log, "tab");
}

TEST_F(TransportHoldTest, AKeptCommandThatHoldsAgainMakesTheRestWait)
{
    hold.Begin(20);
    hold.Defer([this] {
        log += "p";
        hold.Begin(100);  // as a kept pause command does
        QTimer::singleShot(1, [this] { log += hold.IsHeld() ? "t" : "late-timer"; });
    });
    hold.Defer([this] { log += "q"; });
    ASSERT_TRUE(WaitUntilFree());
    EXPECT_EQ(log, "ptq");
}

TEST_F(TransportHoldTest, CancelDropsWhatWasKept)
{
    hold.Begin(20);
    hold.Defer([this] { log += "a"; });
    hold.Cancel();
    EXPECT_FALSE(hold.IsHeld());
    QTest::qWait(60);
    EXPECT_EQ(log, "");

    // A kept command may cancel the rest (the window closing).
    hold.Begin(10);
    hold.Defer([this] {
        log += "c";
        hold.Cancel();
    });
    hold.Defer([this] { log += "d"; });
    ASSERT_TRUE(WaitUntilFree());
    EXPECT_EQ(log, "c");
}

}  // namespace
