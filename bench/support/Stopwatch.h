#pragma once
// Wall-clock seconds of a step, for benchmarks that time their parts by hand.
#include <chrono>
#include <functional>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double SecondsOf(const std::function<void()>& step)
{
    const Clock::time_point start = Clock::now();
    step();
    return SecondsSince(start);
}

} // namespace bench
