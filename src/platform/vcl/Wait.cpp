#include "platform/vcl/Wait.h"

#include "platform/vcl/Clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace vcl {

void ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

// One step of a real-time wait: handle events, or block briefly for new ones.
void WaitStep(bool processEvents)
{
    auto* dispatcher = QThread::currentThread()->eventDispatcher();
    if (processEvents && QCoreApplication::instance() && dispatcher) {
        // Wake up after at most 1 ms even when no event arrives, so done() is polled often.
        QTimer wake;
        wake.setTimerType(Qt::PreciseTimer);
        wake.start(1);
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
        QThread::usleep(500);
    }
}

} // namespace

bool WaitUntil(const std::function<bool()>& done, std::int64_t timeoutMs, bool processEvents)
{
    const std::int64_t deadline = TickCount() + timeoutMs;
    for (;;) {
        if (done())
            return true;
        if (TickCount() >= deadline)
            return done();
        if (TestClock* clock = TestClock::Installed()) {
            if (processEvents)
                ProcessMessages();
            if (done())
                return true;
            clock->Settle();
            if (done())
                return true;
            if (!clock->AdvanceToNextTimer(deadline))
                clock->Advance(deadline - clock->Elapsed());
        } else {
            WaitStep(processEvents);
        }
    }
}

void Delay(std::int64_t ms)
{
    WaitUntil([] { return false; }, ms);
}

} // namespace vcl
