/*
 * Reads the calling thread's CPU clock and keeps both sides' times in parallel vectors, where one
 * index means one pair, until Summarize reduces them to medians and quartiles.
 */
#include "PairedRuns.h"

#include <time.h>

#include <algorithm>

namespace qorm_bench {
namespace {

// The value at fraction `p` of the sorted values, interpolated between the
// two nearest.
double Quantile(std::vector<double> values, double p)
{
    // Sorts a copy, so the caller's pairs stay matched by index. It must not be empty, or size() -
    // 1 wraps around.
    std::sort(values.begin(), values.end());
    const double position = p * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    // For 1, 2, 3, 4 and p 0.25, position 0.75 gives 1.75; the cap serves a single value.
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double weight = position - static_cast<double>(below);
    return values[below] + weight * (values[above] - values[below]);
}

} // namespace

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void PairedTimes::Add(double messageSeconds, double leastWorkSeconds)
{
    m_message.push_back(messageSeconds);
    m_leastWork.push_back(leastWorkSeconds);
}

void PairedTimes::Append(const PairedTimes& other)
{
    m_message.insert(m_message.end(), other.m_message.begin(), other.m_message.end());
    m_leastWork.insert(m_leastWork.end(), other.m_leastWork.begin(), other.m_leastWork.end());
}

PairSummary PairedTimes::Summarize() const
{
    std::vector<double> ratios;
    // Divided pair by pair, so the median ratio can differ from the ratio of the median times.
    for (std::size_t i = 0; i < m_message.size(); ++i)
        ratios.push_back(m_message[i] / m_leastWork[i]);
    return {ratios.size(),          Quantile(ratios, 0.5),    Quantile(ratios, 0.25),
            Quantile(ratios, 0.75), Quantile(m_message, 0.5), Quantile(m_leastWork, 0.5)};
}

} // namespace qorm_bench
