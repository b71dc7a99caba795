#pragma once
// The least time the line rules allow for the messages a channel sent: each send waits for the line to
// be idle and then its back-off of b scheduler ticks, (2 + b) ticks of 5 ms from one write to the next.
// Watch is called on every scheduler tick (or oftener) while the exchange runs.
#include "comm/CommChannel.h"

#include <cstdint>

namespace bench {

class LineFloor {
public:
    void Watch(const comm::CommChannel* channel)
    {
        if (channel && !armed_ && channel->sendArmed)
            ticks_ += 2 + channel->backoffCountdown;
        armed_ = channel && channel->sendArmed;
    }
    double Seconds() const { return static_cast<double>(ticks_) * 0.005; }

private:
    std::int64_t ticks_ = 0;
    bool armed_ = false;
};

} // namespace bench
