/*
 * Default clock, wait and text lookup for hosts that don't override them.
 */
#include "comm/EngineHost.h"

#include "comm/EngineTexts.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace comm {

TimeOfDay EngineHost::LocalTimeOfDay() const
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    // localtime_r fills a tm the caller owns, not a shared static result.
    localtime_r(&seconds, &local);
    // The milliseconds come from the same clock reading as the seconds, so the two fields agree.
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return { local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms) };
}

bool EngineHost::WaitUntil(const std::function<bool()>& done, std::int64_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

std::string EngineHost::LoadString(int id) const
{
    return EngineText(id);
}

} // namespace comm
