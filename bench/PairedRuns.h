// Runs a workload's two sides, the message and its least work, in turns: a
// batch of each, for as many rounds of batches as Google Benchmark gives
// iterations. Each pair of batches gives the ratio of their CPU times. A
// load on the machine that comes and goes slows both batches of a pair
// alike or spoils that pair alone, so the median of the ratios holds where
// a ratio of two separately measured times would not.
#ifndef QORM_BENCH_PAIREDRUNS_H
#define QORM_BENCH_PAIREDRUNS_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <deque>
#include <string>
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

struct PairSummary {
    std::size_t pairs;
    double ratio;     // the median of the per-pair ratios
    double ratioQ1;   // their lower quartile
    double ratioQ3;   // their upper quartile
    double message;   // the message's median time per call, in seconds
    double leastWork; // the least work's
};

// The CPU times per call of both sides, pair by pair.
class PairedTimes {
public:
    void Add(double messageSeconds, double leastWorkSeconds);
    void Append(const PairedTimes& other);
    bool Empty() const { return m_message.empty(); }
    PairSummary Summarize() const;

private:
    std::vector<double> m_message;
    std::vector<double> m_leastWork;
};

// A workload's pairs over all its runs, repetitions and Google Benchmark's
// own trial runs alike: every pair in them was measured the same way.
struct WorkloadResults {
    std::string name;
    double goal; // the ratio that the message must stay within
    PairedTimes times;
};

// Stable references, since each workload's benchmark holds its own entry.
using Results = std::deque<WorkloadResults>;

// The two sides take strict turns, so every batch follows one of the other
// side and none finds its own data left warm in the cache by a batch of its
// own just before. The run's own median ratio goes to the counter "ratio".
template <typename Message, typename LeastWork>
void RunPairs(benchmark::State& state, WorkloadResults& results, Message message,
              LeastWork leastWork)
{
    const std::size_t calls = CallsPerBatch(message);
    const auto perCall = [calls](double seconds) { return seconds / static_cast<double>(calls); };
    PairedTimes run;
    for (auto _ : state) {
        const double messageSeconds = perCall(CpuSecondsOf(message, calls));
        run.Add(messageSeconds, perCall(CpuSecondsOf(leastWork, calls)));
    }
    state.counters["ratio"] = run.Summarize().ratio;
    results.times.Append(run);
}

} // namespace qorm_bench

#endif
