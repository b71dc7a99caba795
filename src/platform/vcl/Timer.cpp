/*
 * Drives a TTimer's ticks from a precise QTimer or, when one is installed, the TestClock, and
 * passes each tick to the handler through Application::Run. Every setter that changes something
 * calls Rearm. Rearm first disarms both sources, then starts one again only when the timer is
 * enabled, has a positive interval and has a handler.
 */
#include "platform/vcl/Timer.h"

#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/Clock.h"

namespace vcl {

TTimer::TTimer(QObject* parent, int interval, bool enabled)
    : QObject(parent), enabled_(enabled), interval_(interval)
{
    qtimer_.setTimerType(Qt::PreciseTimer);
    connect(&qtimer_, &QTimer::timeout, this, &TTimer::Fire);
}

TTimer::~TTimer()
{
    // Stops the QTimer and cancels any TestClock schedule held for this timer.
    Disarm();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Rearm();
}

void TTimer::SetInterval(int ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    Rearm();
}

void TTimer::SetOnTimer(std::function<void()> handler)
{
    onTimer_ = std::move(handler);
    Rearm();
}

void TTimer::Fire()
{
    // A handler's error goes to the application's exception handler: it never unwinds into the
    // event loop, which would end the program.
    if (onTimer_)
        Application::Run(this, onTimer_);
}

void TTimer::Disarm()
{
    qtimer_.stop();
    if (clock_)
        clock_->Cancel(this);
}

void TTimer::Rearm()
{
    Disarm();
    if (!enabled_ || interval_ <= 0 || !onTimer_)
        return;
    // On a TestClock the due time counts from its current elapsed time: at elapsed 5000 with
    // interval 1000, the timer is scheduled for 6000.
    if (TestClock* clock = TestClock::Installed())
        clock->Schedule(this, clock->Elapsed() + interval_);
    else
        qtimer_.start(interval_);
}

} // namespace vcl
