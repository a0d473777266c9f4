#include "PairedRuns.h"

#include <time.h>

#include <algorithm>

namespace qorm_bench {
namespace {

// The value at fraction `p` of the sorted values, interpolated between the
// two nearest.
double Quantile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const double position = p * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double weight = position - static_cast<double>(below);
    return values[below] + weight * (values[above] - values[below]);
}

std::vector<double> Ratios(const std::vector<double>& message, const std::vector<double>& baseline)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < message.size(); ++i)
        ratios.push_back(message[i] / baseline[i]);
    return ratios;
}

} // namespace

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void PairedTimes::Add(double messageSeconds, double baselineSeconds)
{
    m_message.push_back(messageSeconds);
    m_baseline.push_back(baselineSeconds);
}

void PairedTimes::SetCounters(benchmark::State& state, std::size_t callsPerBatch) const
{
    const std::vector<double> ratios = Ratios(m_message, m_baseline);
    state.counters["ratio"] = Quantile(ratios, 0.5);
    state.counters["ratio_q1"] = Quantile(ratios, 0.25);
    state.counters["ratio_q3"] = Quantile(ratios, 0.75);
    const double nanosecondsPerCall = 1e9 / static_cast<double>(callsPerBatch);
    state.counters["message_ns"] = Quantile(m_message, 0.5) * nanosecondsPerCall;
    state.counters["baseline_ns"] = Quantile(m_baseline, 0.5) * nanosecondsPerCall;
}

} // namespace qorm_bench
