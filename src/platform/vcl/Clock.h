#pragma once
// The program's clock. Normally it is the system's monotonic clock and wall clock; a test installs a
// TestClock, after which every TTimer and every wait runs on virtual time that only the test advances.
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <map>

namespace vcl {

class TTimer;

// Milliseconds on a monotonic clock (virtual when a test clock is installed).
std::int64_t TickCount();
// The wall-clock time (the test clock's start plus virtual time when one is installed).
QDateTime Now();

// Virtual time for tests. Only one may be installed at a time; it uninstalls itself when destroyed.
// While installed, timers never fire by themselves: Advance() fires every timer that falls due, in
// order of due time, and waits jump straight to the next due timer or their own time-out.
class TestClock {
public:
    explicit TestClock(const QDateTime& start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    static TestClock* Installed();

    std::int64_t Elapsed() const { return now_; }
    QDateTime Now() const { return start_.addMSecs(now_); }
    // Moves virtual time forward by ms, firing every timer that falls due on the way.
    void Advance(std::int64_t ms);
    // Moves time to the next due timer (at most to limit) and fires it; false when none is due by then.
    bool AdvanceToNextTimer(std::int64_t limit);
    // Number of timer handler calls made so far (a test's view of how much happened).
    int Fired() const { return fired_; }
    // A test that drives real loopback sockets on virtual time sets a settle function: a wait runs it
    // before it lets virtual time pass, so that the input and output in flight lands first.
    void SetSettle(std::function<void()> settle) { settle_ = std::move(settle); }
    void Settle() const
    {
        if (settle_)
            settle_();
    }

private:
    friend class TTimer;
    void Schedule(TTimer* timer, std::int64_t due);
    void Cancel(TTimer* timer);
    bool FireNextDue(std::int64_t limit);

    QDateTime start_;
    std::int64_t now_ = 0;
    std::uint64_t sequence_ = 0;
    int fired_ = 0;
    // (due time, arming order) -> timer: timers due at the same time fire in the order they were armed.
    std::map<std::pair<std::int64_t, std::uint64_t>, TTimer*> due_;
    std::function<void()> settle_;
};

} // namespace vcl
