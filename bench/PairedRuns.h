// Runs a workload's sides, the message and its baseline (and for some
// workloads a second baseline), in turns: a batch of each, for as many
// rounds of batches as Google Benchmark gives iterations. Each pair of the
// message's batch and a baseline's gives the ratio of their CPU times. A
// load on the machine that comes and goes slows both batches of a pair
// alike or spoils that pair alone, so the median of the ratios holds where
// a ratio of two separately measured times would not.
#ifndef QORM_BENCH_PAIREDRUNS_H
#define QORM_BENCH_PAIREDRUNS_H

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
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
    double ratio;    // the median of the per-pair ratios
    double ratioQ1;  // their lower quartile
    double ratioQ3;  // their upper quartile
    double message;  // the message's median time per call, in seconds
    double baseline; // the baseline's
};

// The CPU times per call of both sides, pair by pair.
class PairedTimes {
public:
    void Add(double messageSeconds, double baselineSeconds);
    void Append(const PairedTimes& other);
    bool Empty() const { return m_message.empty(); }
    PairSummary Summarize() const;

private:
    std::vector<double> m_message;
    std::vector<double> m_baseline;
};

// A workload's message against one baseline, over all its runs,
// repetitions and Google Benchmark's own trial runs alike: every pair in
// them was measured the same way.
struct Comparison {
    PairedTimes times;
    std::optional<double> heldBytesRatio; // for workloads that keep what they build
};

struct WorkloadResults {
    std::string name;
    Comparison copies;    // against copying the texts
    Comparison leastWork; // against the least work the behaviour needs, where
                          // that is more than the copies; empty elsewhere
};

// Stable references, since each workload's benchmark holds its own entry.
using Results = std::deque<WorkloadResults>;

// The sides take strict turns, the message first and then each baseline, so
// every batch follows one of another side and none finds its own data left
// warm in the cache by a batch of its own just before. Each round gives one
// pair per baseline, of the message's batch and that baseline's. The run's
// own median ratio against the first baseline goes to the counter "ratio".
template <typename Message, typename... Baselines>
std::array<PairedTimes, sizeof...(Baselines)> RunRounds(benchmark::State& state, Message& message,
                                                        Baselines&... baselines)
{
    const std::size_t calls = CallsPerBatch(message);
    const auto perCall = [calls](double seconds) { return seconds / static_cast<double>(calls); };
    std::array<PairedTimes, sizeof...(Baselines)> run;
    for (auto _ : state) {
        const double messageSeconds = perCall(CpuSecondsOf(message, calls));
        auto pairs = run.begin();
        ((pairs++)->Add(messageSeconds, perCall(CpuSecondsOf(baselines, calls))), ...);
    }
    state.counters["ratio"] = run[0].Summarize().ratio;
    return run;
}

template <typename Message, typename Baseline>
void RunPairs(benchmark::State& state, WorkloadResults& results, Message message, Baseline baseline)
{
    results.copies.times.Append(RunRounds(state, message, baseline)[0]);
}

// The same with a second baseline: the least work the behaviour needs.
template <typename Message, typename Baseline, typename LeastWork>
void RunPairs(benchmark::State& state, WorkloadResults& results, Message message, Baseline baseline,
              LeastWork leastWork)
{
    const auto run = RunRounds(state, message, baseline, leastWork);
    results.copies.times.Append(run[0]);
    results.leastWork.times.Append(run[1]);
}

} // namespace qorm_bench

#endif
