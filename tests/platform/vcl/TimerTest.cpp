#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <vector>

using namespace vcl;

TEST(TTimer, FiresOnlyWhenEnabledWithIntervalAndHandler)
{
    TestClock clock;
    int ticks = 0;
    TTimer timer(nullptr, 100, false);
    timer.SetOnTimer([&] { ++ticks; });
    clock.Advance(1000);
    EXPECT_EQ(ticks, 0);

    timer.SetEnabled(true);
    clock.Advance(350);
    EXPECT_EQ(ticks, 3);

    timer.SetInterval(0);
    clock.Advance(1000);
    EXPECT_EQ(ticks, 3);
}

// The program's timer handlers stop their own timer on entry and re-arm it on exit; a chain of one-shot
// steps must run on virtual time, so a reconnect after 1800 s takes no real time.
TEST(TTimer, SelfRearmingChainRunsOnVirtualTime)
{
    TestClock clock;
    std::vector<std::int64_t> at;
    TTimer reconnect(nullptr, 10000, true);
    const int schedule[] = {120000, 300000, 1800000};
    reconnect.SetOnTimer([&] {
        reconnect.SetEnabled(false);
        at.push_back(clock.Elapsed());
        if (at.size() <= 3) {
            reconnect.SetInterval(schedule[at.size() - 1]);
            reconnect.SetEnabled(true);
        }
    });
    clock.Advance(10000 + 120000 + 300000 + 1800000 + 5000000);
    EXPECT_EQ(at, (std::vector<std::int64_t>{10000, 130000, 430000, 2230000}));
    EXPECT_FALSE(reconnect.Enabled());
}

TEST(TTimer, TimersDueTogetherFireInArmingOrderAndADeletedTimerNeverFires)
{
    TestClock clock;
    std::vector<int> order;
    TTimer a(nullptr, 50), b(nullptr, 50);
    a.SetOnTimer([&] { order.push_back(1); });
    b.SetOnTimer([&] { order.push_back(2); });
    auto* gone = new TTimer(nullptr, 10);
    gone->SetOnTimer([&] { order.push_back(3); });
    delete gone;
    clock.Advance(50);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(TTimer, RealClockTimerFiresFromTheEventLoop)
{
    int ticks = 0;
    TTimer timer(nullptr, 1);
    timer.SetOnTimer([&] {
        ++ticks;
        timer.SetEnabled(false);
    });
    QElapsedTimer guard;
    guard.start();
    while (ticks == 0 && guard.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ticks, 1);
}
