#pragma once
// A job of the program timed on the real clock against the floor the line rules allow for what it sent.
#include "LineFloor.h"
#include "Stopwatch.h"

#include "comm/TQVProtocolForm.h"
#include "sim/PanelBus.h"

#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <cstddef>
#include <functional>

namespace bench {

struct JobRun {
    double seconds = 0;
    double floorSeconds = 0;
    std::size_t messages = 0; // what the PC sent to the bus while the job ran
};

// Starts the job and runs the event loop until its timer stops (an hour at the most).
inline JobRun RunJob(comm::TQVProtocolForm& engine, comm::PortHandle handle, const sim::PanelBus& bus,
    const vcl::TTimer* jobTimer, const std::function<void()>& start)
{
    JobRun run;
    LineFloor lineFloor;
    const std::size_t before = bus.ReceivedCount();
    const Clock::time_point begin = Clock::now();
    start();
    vcl::WaitUntil(
        [&] {
            lineFloor.Watch(engine.Channel(handle));
            return !jobTimer->Enabled();
        },
        3'600'000);
    run.seconds = SecondsSince(begin);
    run.floorSeconds = lineFloor.Seconds();
    run.messages = bus.ReceivedCount() - before;
    return run;
}

} // namespace bench
