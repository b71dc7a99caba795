#pragma once
// TTimer: a periodic timer with Enabled, Interval and OnTimer. It runs on a QTimer, or on the installed
// TestClock. Like the form library's timer it starts enabled with an interval of 1000 ms, fires only
// while Enabled, Interval > 0 and OnTimer is assigned, and restarts its interval whenever Interval or
// Enabled is set.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace vcl {

class TestClock;

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr, int interval = 1000, bool enabled = true);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    void SetOnTimer(std::function<void()> handler);
    bool HasOnTimer() const { return static_cast<bool>(onTimer_); }

    // Calls the handler now, as a tick would (tests and callers that want an immediate tick).
    void Fire();

private:
    friend class TestClock;
    void Rearm();
    void Disarm();

    bool enabled_;
    int interval_;
    std::function<void()> onTimer_;
    QTimer qtimer_;
    TestClock* clock_ = nullptr;   // the test clock this timer is scheduled on, if any
};

} // namespace vcl
