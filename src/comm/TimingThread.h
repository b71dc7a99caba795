#pragma once
// TMsgTimingTread: counts the quiet time of every panel line. Each channel has a receive activity
// countdown that the receive path sets to 16 when bytes arrive; the thread brings it down by one for
// every 5 ms that have passed since, so 0 means the line has been quiet for at least 80 ms. The thread
// sleeps while no countdown is running and is woken when one is set.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace comm {

class TMsgTimingTread {
public:
    static constexpr std::uint8_t ActivityTicks = 16;
    static constexpr std::chrono::milliseconds Tick { 5 };

    TMsgTimingTread() = default;
    ~TMsgTimingTread();
    TMsgTimingTread(const TMsgTimingTread&) = delete;
    TMsgTimingTread& operator=(const TMsgTimingTread&) = delete;

    // Starts the thread (once); until then countdowns are set but not counted down.
    void Start();
    // Bytes arrived on the channel now: countdown := 16.
    void SetActivity(int handle);
    // The line counts as idle at once: countdown := 0.
    void ClearActivity(int handle);
    std::uint8_t Countdown(int handle) const;

    using TimeSource = std::function<std::chrono::steady_clock::time_point()>;
    // The clock the quiet time is measured on (the steady clock unless a test or the fuzzer sets one).
    void SetTimeSource(TimeSource now);

private:
    void Execute();
    std::chrono::steady_clock::time_point Now() const
    {
        return now_ ? now_() : std::chrono::steady_clock::now();
    }
    // Brings a running countdown up to date with the time passed since the last bytes (under the lock).
    void Update(std::size_t handle, std::chrono::steady_clock::time_point now) const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    mutable std::array<std::uint8_t, 100> countdown_ {};
    std::array<std::chrono::steady_clock::time_point, 100> activityAt_ {};
    TimeSource now_;
    std::thread thread_;
};

} // namespace comm
