#pragma once
// Counters of a step timed against a bare engine query for the same rows: its milliseconds, the bare
// milliseconds, and the ratio of the two.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace bench {

inline void ReportAgainstBare(
    benchmark::State& state, const std::string& oursMs, const std::string& ratio, double ours, double bare)
{
    state.counters[oursMs] = ours * 1000;
    state.counters["bare_ms"] = bare * 1000;
    state.counters[ratio] = ours / bare;
}

// The times of a step and of its bare query, one pair an iteration, reported as medians: the step's
// and the bare query's milliseconds, and the median of the iterations' ratios. An iteration slowed by
// a cold cache or another process moves none of the three.
class PairedTimes {
public:
    void Add(double oursSeconds, double bareSeconds)
    {
        ours_.push_back(oursSeconds);
        bare_.push_back(bareSeconds);
        ratios_.push_back(oursSeconds / bareSeconds);
    }

    void Report(benchmark::State& state, const std::string& oursMs, const std::string& ratio) const
    {
        if (ours_.empty())
            return;
        state.counters[oursMs] = Median(ours_) * 1000;
        state.counters["bare_ms"] = Median(bare_) * 1000;
        state.counters[ratio] = Median(ratios_);
    }

private:
    static double Median(std::vector<double> values)
    {
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        if (values.size() % 2 == 1)
            return *middle;
        return (*middle + *std::max_element(values.begin(), middle)) / 2;
    }

    std::vector<double> ours_, bare_, ratios_;
};

} // namespace bench
