// Console output of Google Benchmark followed by a table that sets each
// workload against its least work, from the pairs of batches of all its
// runs: each side's median time per call, the number of pairs, the median
// of the per-pair ratios with their quartiles, the goal and whether the
// median is within it.
#ifndef QORM_BENCH_RATIOREPORTER_H
#define QORM_BENCH_RATIOREPORTER_H

#include "PairedRuns.h"

#include <benchmark/benchmark.h>

namespace qorm_bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The table lists the workloads in the order of `results`, which the
    // benchmarks fill as they run.
    explicit RatioReporter(const Results& results);

    void Finalize() override;

private:
    const Results& m_results;
};

} // namespace qorm_bench

#endif
