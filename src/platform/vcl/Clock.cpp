/*
 * TickCount and Now read the installed TestClock when there is one, and the real clocks otherwise.
 * A TestClock queues armed timers by due time and arming order. It sets each queued timer's clock_
 * to itself and clears it whenever the timer leaves the queue.
 */
#include "platform/vcl/Clock.h"

#include "platform/vcl/Timer.h"

#include <QElapsedTimer>
#include <stdexcept>

namespace vcl {

namespace {
TestClock* installed = nullptr;

QElapsedTimer& Monotonic()
{
    // Started on first use, so real ticks count from the first call.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
} // namespace

std::int64_t TickCount()
{
    return installed ? installed->Elapsed() : Monotonic().elapsed();
}

QDateTime Now()
{
    return installed ? installed->Now() : QDateTime::currentDateTime();
}

TestClock::TestClock(const QDateTime& start) : start_(start)
{
    if (installed)
        throw std::logic_error("a test clock is already installed");
    installed = this;
}

TestClock::~TestClock()
{
    // Unhooks each pending timer so that none keeps pointing at this clock.
    while (!due_.empty()) {
        TTimer* timer = due_.begin()->second;
        due_.erase(due_.begin());
        timer->clock_ = nullptr;
    }
    installed = nullptr;
}

TestClock* TestClock::Installed()
{
    return installed;
}

void TestClock::Schedule(TTimer* timer, std::int64_t due)
{
    // A timer is queued at most once; arming it again replaces its old due time.
    Cancel(timer);
    due_.emplace(std::make_pair(due, sequence_++), timer);
    timer->clock_ = this;
}

void TestClock::Cancel(TTimer* timer)
{
    for (auto it = due_.begin(); it != due_.end(); ++it) {
        if (it->second == timer) {
            due_.erase(it);
            break;
        }
    }
    timer->clock_ = nullptr;
}

bool TestClock::FireNextDue(std::int64_t limit)
{
    if (due_.empty() || due_.begin()->first.first > limit)
        return false;
    auto [key, timer] = *due_.begin();
    // Removed before the handler runs, so the handler may rearm or cancel it.
    due_.erase(due_.begin());
    timer->clock_ = nullptr;
    now_ = std::max(now_, key.first);
    // A periodic timer is due again one interval later unless its handler changes that.
    timer->Rearm();
    ++fired_;
    timer->Fire();
    return true;
}

void TestClock::Advance(std::int64_t ms)
{
    const std::int64_t target = now_ + ms;
    while (FireNextDue(target)) {
    }
    // Example: from 0, with timers due at 100 and 250, Advance(200) fires the first and ends at
    // 200.
    now_ = target;
}

bool TestClock::AdvanceToNextTimer(std::int64_t limit)
{
    return FireNextDue(limit);
}

} // namespace vcl
