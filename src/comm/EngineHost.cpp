#include "comm/EngineHost.h"

#include "comm/EngineTexts.h"

#include <chrono>
#include <ctime>

namespace comm {

TimeOfDay EngineHost::LocalTimeOfDay() const
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&seconds, &local);
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return { local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms) };
}

std::string EngineHost::LoadString(int id) const
{
    return EngineText(id);
}

} // namespace comm
