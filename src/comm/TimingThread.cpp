/*
 * Runs one background thread that keeps each channel's receive countdown current. The receive path
 * calls SetActivity and ClearActivity, other code reads Countdown, and all of them share
 * countdown_ and activityAt_ under one mutex. Countdown brings the value up to date itself before
 * it answers, so its result is right whether or not the thread has run since. The thread steps
 * every 5 ms while any countdown is non-zero, and otherwise waits with no timeout until
 * SetActivity's notify wakes it.
 */
#include "comm/TimingThread.h"

namespace comm {

TMsgTimingTread::~TMsgTimingTread()
{
    {
        std::lock_guard lock(mutex_);
        // Setting stop_ under the lock before notifying means the thread sees it either before it
        // waits or when it is woken, so join cannot hang.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TMsgTimingTread::Start()
{
    std::lock_guard lock(mutex_);
    if (!thread_.joinable())
        thread_ = std::thread([this] { Execute(); });
}

void TMsgTimingTread::SetTimeSource(TimeSource now)
{
    std::lock_guard lock(mutex_);
    now_ = std::move(now);
}

void TMsgTimingTread::SetActivity(int handle)
{
    // Handle 0 is refused here and is skipped by Execute, while ClearActivity and Countdown still
    // accept it.
    if (handle < 1 || handle >= static_cast<int>(countdown_.size()))
        return;
    {
        std::lock_guard lock(mutex_);
        countdown_[handle] = ActivityTicks;
        activityAt_[handle] = Now();
    }
    wake_.notify_all();
}

void TMsgTimingTread::ClearActivity(int handle)
{
    if (handle < 0 || handle >= static_cast<int>(countdown_.size()))
        return;
    std::lock_guard lock(mutex_);
    countdown_[handle] = 0;
}

void TMsgTimingTread::Update(std::size_t handle, std::chrono::steady_clock::time_point now) const
{
    if (countdown_[handle] == 0)
        return;
    // Counted from the time of the last bytes, so a countdown never ends before 80 ms of quiet however
    // the thread's own steps fall.
    const auto ticks = (now - activityAt_[handle]) / Tick;
    // For example, 42 ms after the last bytes is 8 whole ticks, so the countdown is 16 - 8 = 8; at
    // 80 ms or later it is 0.
    countdown_[handle] = ticks >= ActivityTicks ? 0 : static_cast<std::uint8_t>(ActivityTicks - ticks);
}

std::uint8_t TMsgTimingTread::Countdown(int handle) const
{
    if (handle < 0 || handle >= static_cast<int>(countdown_.size()))
        return 0;
    std::lock_guard lock(mutex_);
    Update(static_cast<std::size_t>(handle), Now());
    return countdown_[handle];
}

void TMsgTimingTread::Execute()
{
    std::unique_lock lock(mutex_);
    while (!stop_) {
        bool busy = false;
        const auto now = Now();
        for (std::size_t handle = 1; handle < countdown_.size(); ++handle) {
            Update(handle, now);
            busy = busy || countdown_[handle] != 0;
        }
        if (busy)
            wake_.wait_for(lock, Tick);
        else
            wake_.wait(lock);
    }
}

} // namespace comm
