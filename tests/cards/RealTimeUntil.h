#pragma once
// Handles events in real time until done() holds, for at most limit; false when it did not. The card
// tests use it while a converter connects, before their test clock takes over the timers.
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
