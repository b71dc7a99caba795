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
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_[0] = wake_[1] = -1;
}

LibraryHost::~LibraryHost()
{
    if (thread_.joinable()) {
        Run([this] { stop_ = true; });
        thread_.join();
    }
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void LibraryHost::Start()
{
    thread_ = std::thread([this] { Loop(); });
    engineThread_ = thread_.get_id();
}

void LibraryHost::Run(const std::function<void()>& work)
{
    if (std::this_thread::get_id() == engineThread_ || !thread_.joinable()) {
        work(); // a call from inside the engine thread, or before it runs
        return;
    }
    std::lock_guard call(callMutex_);
    std::unique_lock lock(mutex_);
    pending_ = &work;
    done_ = false;
    const char wake = 1;
    [[maybe_unused]] const auto written = ::write(wake_[1], &wake, 1);
    finished_.wait(lock, [this] { return done_; });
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
        if (now >= deadline)
            return done();
        Turn(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
            std::chrono::milliseconds(1)));
    }
}

void LibraryHost::Loop()
{
    while (!stop_)
        Turn(std::chrono::milliseconds(50), true);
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
    for (const Timer* timer : { &randWait_, &modem_ }) {
        if (timer->enabled) {
            const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(timer->due - Clock::now());
            wait = std::clamp(untilDue, std::chrono::milliseconds(0), wait);
        }
    }
    std::vector<pollfd> fds;
    std::vector<PosixPort*> watched;
    if (takeCalls)
        fds.push_back({ wake_[0], POLLIN, 0 });
    for (PosixPort* port : ports_) {
        if (port->Fd() >= 0) {
            fds.push_back({ port->Fd(), static_cast<short>(port->Connecting() ? POLLOUT : POLLIN), 0 });
            watched.push_back(port);
        }
    }
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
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
        while (::read(wake_[0], drained, sizeof drained) > 0) { }
        std::unique_lock lock(mutex_);
        if (pending_ && !done_) {
            const std::function<void()>* work = pending_;
            lock.unlock();
            try {
                (*work)();
            } catch (...) {
                // The C functions report only through their results.
            }
            lock.lock();
            pending_ = nullptr;
            done_ = true;
            finished_.notify_all();
        }
    }
}

} // namespace commlib
