#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <stdexcept>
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

// An error a handler raises never leaves the tick: it reaches the application's exception handler, with
// the timer as sender, and the timer keeps firing.
TEST(TTimer, AHandlersErrorGoesToTheApplicationsHandlerAndTheTimerRunsOn)
{
    TestClock clock;
    std::vector<std::pair<QObject*, std::string>> seen;
    Application::SetOnException([&](QObject* sender, const std::exception& error) { seen.emplace_back(sender, error.what()); });
    TTimer timer(nullptr, 100);
    int ticks = 0;
    timer.SetOnTimer([&] {
        if (++ticks % 2)
            throw std::runtime_error("The connection to the database server was lost");
    });
    EXPECT_NO_THROW(clock.Advance(300));
    EXPECT_NO_THROW(timer.Fire());
    Application::SetOnException(nullptr);
    EXPECT_EQ(ticks, 4);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, &timer);
    EXPECT_EQ(seen[1].second, "The connection to the database server was lost");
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
