#pragma once
// Handles events (real time, bounded) until nothing is in flight on the simulated lines: every byte the
// PC wrote was read and answered, the PC read every answer, and a turn of the event loop over the quiet
// lines (which hands out what the last bytes completed) wrote nothing new. Tests make it the test clock's
// settle step, so virtual time moves on only over quiet lines. False when the lines did not settle.
#include "sim/SimLink.h"

#include "platform/vcl/Wait.h"

#include <chrono>
#include <thread>
#include <vector>

inline bool SettleLines(
    const std::vector<const sim::SimLink*>& lines, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto quiet = [&] {
        for (const sim::SimLink* line : lines)
            if (!line->Quiet())
                return false;
        return true;
    };
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    bool quietBefore = false;
    for (;;) {
        vcl::ProcessMessages();
        const bool quietAfter = quiet();
        if (quietBefore && quietAfter)
            return true;
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        if (!quietAfter)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        quietBefore = quietAfter;
    }
}
