// Runs a workload's two sides, the message and its baseline, in turns: a
// batch of one, then a batch of the other, for as many pairs of batches as
// Google Benchmark gives iterations. Each pair gives the ratio of the two
// batches' CPU times. A load on the machine that comes and goes slows both
// batches of a pair alike or spoils that pair alone, so the median of the
// ratios holds where a ratio of two separately measured times would not.
#ifndef QORM_BENCH_PAIREDRUNS_H
#define QORM_BENCH_PAIREDRUNS_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace qorm_bench {

// CPU time of the calling thread: time the scheduler gives to other work
// does not count.
double ThreadCpuSeconds();

template <typename Work> double CpuSecondsOf(Work& work, std::size_t calls)
{
    const double start = ThreadCpuSeconds();
    for (std::size_t i = 0; i < calls; ++i)
        work();
    return ThreadCpuSeconds() - start;
}

// Batches this long keep the clock's cost out of the result, yet are short
// enough that many pairs fit in a run and most of them miss a burst of load.
constexpr double kBatchSeconds = 0.001;

// The number of calls of `work` that take at least a batch's time; at least
// one, so a workload longer than a batch runs once per batch.
template <typename Work> std::size_t CallsPerBatch(Work& work)
{
    std::size_t calls = 1;
    while (CpuSecondsOf(work, calls) < kBatchSeconds)
        calls *= 2;
    return calls;
}

// The CPU times of the batches, pair by pair, and what the reporter reads of
// them: the counters "ratio" (the median of the per-pair ratios),
// "ratio_q1" and "ratio_q3" (their quartiles), "message_ns" and
// "baseline_ns" (each side's median time per call).
class PairedTimes {
public:
    void Add(double messageSeconds, double baselineSeconds);
    void SetCounters(benchmark::State& state, std::size_t callsPerBatch) const;

private:
    std::vector<double> m_message;
    std::vector<double> m_baseline;
};

// The sides take strict turns, so every batch follows one of the other side
// and neither finds its own data left warm in the cache by a batch of its
// own just before.
template <typename Message, typename Baseline>
void RunPairs(benchmark::State& state, Message message, Baseline baseline)
{
    const std::size_t calls = CallsPerBatch(message);
    PairedTimes times;
    for (auto _ : state) {
        const double messageSeconds = CpuSecondsOf(message, calls);
        times.Add(messageSeconds, CpuSecondsOf(baseline, calls));
    }
    times.SetCounters(state, calls);
}

} // namespace qorm_bench

#endif
