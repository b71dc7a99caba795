/*
 * Exercises WaitUntil, which checks a condition until it holds or a time-out passes and returns
 * whether it held. When a TestClock exists, time is virtual: TTimer callbacks fire as virtual time
 * moves, a long time-out passes with no real waiting, and the clock's settle function runs before
 * any advance. Without a TestClock, WaitUntil runs on real time and handles Qt events unless
 * processEvents is false.
 */
#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vcl;

TEST(WaitUntil, EndsOnItsConditionSetByATimerOnVirtualTime)
{
    TestClock clock;
    bool answered = false;
    TTimer reply(nullptr, 2500);
    reply.SetOnTimer([&] { answered = true; });
    EXPECT_TRUE(WaitUntil([&] { return answered; }, 3000));
    // The clock stops at the timer's 2500 ms, not at the 3000 ms limit, so the wait ends as soon
    // as the condition holds.
    EXPECT_EQ(clock.Elapsed(), 2500);
}

TEST(WaitUntil, EndsOnItsTimeOutWithoutRealTime)
{
    TestClock clock;
    QElapsedTimer real;
    real.start();
    EXPECT_FALSE(WaitUntil([] { return false; }, 1800 * 1000));
    EXPECT_EQ(clock.Elapsed(), 1800 * 1000);
    // Thirty virtual minutes must pass in under one real second.
    EXPECT_LT(real.elapsed(), 1000);
}

TEST(WaitUntil, ProcessesEventsOnTheRealClock)
{
    bool delivered = false;
    QTimer::singleShot(5, [&] { delivered = true; });
    EXPECT_TRUE(WaitUntil([&] { return delivered; }, 5000));
    EXPECT_FALSE(WaitUntil([] { return false; }, 30));
}

TEST(WaitUntil, WithoutEventProcessingOnlyPolls)
{
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    // Without event handling the zero-delay single shot cannot run, so 20 ms pass with the flag
    // still false; the next call handles events and delivers it.
    EXPECT_FALSE(WaitUntil([&] { return delivered; }, 20, /*processEvents=*/false));
    EXPECT_TRUE(WaitUntil([&] { return delivered; }, 5000));
}

TEST(WaitUntil, LetsTheSettleFunctionRunBeforeVirtualTimeMoves)
{
    TestClock clock;
    bool landed = false;
    int settles = 0;
    clock.SetSettle([&] {
        ++settles;
        landed = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return landed; }, 1000));
    // Zero elapsed and one settle show that the settle call alone met the condition before time
    // had to move.
    EXPECT_EQ(clock.Elapsed(), 0);
    EXPECT_EQ(settles, 1);
}
