/*
 * Runs the engine on a thread of its own. Loop repeats Turn, which polls the wake pipe and the
 * registered ports, serves the ready ports, fires the due timers and runs a call handed over by
 * Run. Run and Turn share that call through mutex_ and the flags busy_, pending_, done_ and ran_.
 * A caller takes the turn, publishes its work, writes a byte to the pipe and waits on finished_
 * until Turn, or Loop on its way out, sets done_. Before Start, Run executes the work on the
 * caller's thread; Stop sets stopping_, wakes the waiters and joins the thread.
 */
#include "commlib/LibraryHost.h"

#include "comm/EngineTexts.h"
#include "commlib/PosixPort.h"

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace commlib {

LibraryHost::LibraryHost()
{
    // Both ends are non-blocking, so Turn can drain the pipe until it is empty and a write never
    // blocks.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_[0] = wake_[1] = -1;
}

LibraryHost::~LibraryHost()
{
    Stop();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void LibraryHost::Start()
{
    thread_ = std::thread([this] { Loop(); });
    // Run compares the calling thread with this id, so a call made from inside running work
    // executes at once instead of waiting for a turn.
    engineThread_ = thread_.get_id();
}

void LibraryHost::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    turnFree_.notify_all();
    const char wake = 1;
    // The byte wakes the loop's poll, so it sees stopping_ without waiting out its 50 ms.
    [[maybe_unused]] const auto written = ::write(wake_[1], &wake, 1);
    // A thread cannot join itself, so a Stop made from the engine thread only marks the host as
    // stopping.
    if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) {
        thread_.join();
        engineThread_ = std::thread::id(); // the id may now be given to another thread
    }
}

bool LibraryHost::Run(const std::function<void()>& work)
{
    // This first check returns without taking the mutex; the check under the lock catches a Stop
    // that comes in between.
    if (stopping_)
        return false;
    // Waiting for a turn here would never end, because this thread is the one that would have to
    // take the call.
    if (std::this_thread::get_id() == engineThread_) {
        work(); // a call from inside the engine thread
        return true;
    }
    std::unique_lock lock(mutex_);
    if (stopping_)
        return false;
    if (!thread_.joinable()) {
        work(); // before the thread runs
        return true;
    }
    // Waits until the previous caller clears busy_; waiters wake in whatever order the condition
    // variable picks.
    turnFree_.wait(lock, [this] { return stopping_ || !busy_; });
    if (stopping_)
        return false;
    busy_ = true;
    // Points at the caller's own function object, which stays alive because the caller blocks
    // below until done_ is set.
    pending_ = &work;
    done_ = false;
    ran_ = false;
    const char wake = 1;
    [[maybe_unused]] const auto written = ::write(wake_[1], &wake, 1);
    // The engine thread answers every call it was handed, also the one it leaves when it stops.
    finished_.wait(lock, [this] { return done_; });
    // True only when Turn executed the work; a call answered by Loop on exit gives false.
    const bool ran = ran_;
    busy_ = false;
    lock.unlock();
    // Notifying after the unlock hands the turn straight to the next waiter.
    turnFree_.notify_one();
    return ran;
}

std::unique_ptr<apd::ApdPort> LibraryHost::CreatePort()
{
    return std::make_unique<PosixPort>(*this);
}

void LibraryHost::Register(PosixPort* port)
{
    ports_.push_back(port);
}

void LibraryHost::Unregister(PosixPort* port)
{
    ports_.erase(std::remove(ports_.begin(), ports_.end(), port), ports_.end());
}

void LibraryHost::Enable(Timer& timer, bool enabled)
{
    // Enabling a timer that is already on keeps its due time; enabling one that is off puts the
    // first tick one interval from now.
    if (enabled && !timer.enabled)
        timer.due = Clock::now() + timer.interval;
    timer.enabled = enabled;
}

std::string LibraryHost::LoadString(int id) const
{
    // The library's string table names message types 0 to 79 only.
    if (id >= comm::EngineTextId::MessageTypeNameBase + 80
        && id < comm::EngineTextId::MessageTypeNameBase + 256)
        return {};
    return EngineHost::LoadString(id);
}

bool LibraryHost::WaitUntil(const std::function<bool()>& done, std::int64_t timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        const auto now = Clock::now();
        // At the deadline, or when stopping, the result is done's last answer.
        if (now >= deadline || stopping_)
            return done();
        // Each step waits at most 1 ms and takes no calls, so a Run from another thread waits
        // until this nested wait is over.
        Turn(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
            std::chrono::milliseconds(1)));
    }
}

void LibraryHost::Loop()
{
    while (!stopping_)
        Turn(std::chrono::milliseconds(50), true);
    // A call handed over but not taken is answered as not run.
    std::lock_guard lock(mutex_);
    // A call that Run handed over after the last turn is answered here, so its caller returns
    // false instead of waiting forever.
    if (pending_ && !done_) {
        pending_ = nullptr;
        done_ = true;
        ran_ = false;
        finished_.notify_all();
    }
}

void LibraryHost::FireDue(Timer& timer)
{
    if (!timer.enabled || Clock::now() < timer.due || !timer.handler)
        return;
    // Periodic on one grid; a late tick does not make up for the ticks it missed.
    timer.due += timer.interval;
    if (timer.due < Clock::now())
        timer.due = Clock::now() + timer.interval;
    timer.handler();
}

void LibraryHost::Turn(std::chrono::milliseconds maxWait, bool takeCalls)
{
    auto wait = maxWait;
    // Shortens the poll to the nearest enabled timer's due time, kept between 0 and maxWait.
    for (const Timer* timer : { &randWait_, &modem_ }) {
        if (timer->enabled) {
            // Rounds up, so a due time 0.3 ms away waits 1 ms instead of 0, and the timer is due
            // when FireDue checks it.
            const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(timer->due - Clock::now());
            wait = std::clamp(untilDue, std::chrono::milliseconds(0), wait);
        }
    }
    std::vector<pollfd> fds;
    std::vector<PosixPort*> watched;
    if (takeCalls)
        fds.push_back({ wake_[0], POLLIN, 0 });
    for (PosixPort* port : ports_) {
        // A connecting port is watched for writability, which marks the end of the connect. Other
        // ports are watched for input only while their buffer has room.
        if (port->Fd() >= 0 && (port->Connecting() || port->WantsInput())) {
            fds.push_back({ port->Fd(), static_cast<short>(port->Connecting() ? POLLOUT : POLLIN), 0 });
            watched.push_back(port);
        }
    }
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    // When calls are taken, fds[0] is the wake pipe, so the port entries start at index 1.
    const std::size_t first = takeCalls ? 1 : 0;
    if (ready > 0) {
        for (std::size_t i = 0; i < watched.size(); ++i) {
            // A port may have gone while an earlier one was served.
            if (fds[first + i].revents != 0
                && std::find(ports_.begin(), ports_.end(), watched[i]) != ports_.end())
                watched[i]->Service(fds[first + i].revents);
        }
    }
    FireDue(randWait_);
    FireDue(modem_);

    if (takeCalls && (fds[0].revents & POLLIN)) {
        char drained[16];
        // Drains every wake byte, so one wake-up covers several writes; the read stops once the
        // non-blocking pipe is empty.
        while (::read(wake_[0], drained, sizeof drained) > 0) { }
        std::unique_lock lock(mutex_);
        if (pending_ && !done_) {
            const std::function<void()>* work = pending_;
            // The lock is released while the work runs, because Stop, called from inside the work,
            // locks mutex_.
            lock.unlock();
            try {
                (*work)();
            } catch (...) {
                // The C functions report only through their results.
            }
            lock.lock();
            pending_ = nullptr;
            done_ = true;
            // Work that threw still counts as run.
            ran_ = true;
            finished_.notify_all();
        }
    }
}

} // namespace commlib
