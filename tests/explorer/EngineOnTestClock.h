#pragma once
// Moves the engine's own time (its line-idle counting) to the test clock: from here on it reads
// vcl::TickCount, which the test clock drives. SetTimeSource(nullptr) gives it the steady clock back.
#include "comm/TQVProtocolForm.h"

#include "platform/vcl/Clock.h"

#include <chrono>

inline void RunEngineOnTestClock(comm::TQVProtocolForm& engine)
{
    engine.TimingThread().SetTimeSource(
        [] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(vcl::TickCount())); });
}
