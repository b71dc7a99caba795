#pragma once
// Handles events in real time until done() holds, for at most limit; false when it did not. Tests use it
// while a converter connects or a line delivers its bytes, without moving their test clock.
#include "platform/vcl/Wait.h"

#include <chrono>
#include <functional>

inline bool RealTimeUntil(
    const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        vcl::ProcessMessages();
    }
    return true;
}
