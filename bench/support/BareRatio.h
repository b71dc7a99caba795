#pragma once
// Counters of a step timed against a bare engine query for the same rows: its milliseconds, the bare
// milliseconds, and the ratio of the two.
#include <benchmark/benchmark.h>
#include <string>

namespace bench {

inline void ReportAgainstBare(
    benchmark::State& state, const std::string& oursMs, const std::string& ratio, double ours, double bare)
{
    state.counters[oursMs] = ours * 1000;
    state.counters["bare_ms"] = bare * 1000;
    state.counters[ratio] = ours / bare;
}

} // namespace bench
