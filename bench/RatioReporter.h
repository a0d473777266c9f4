// Console output of Google Benchmark followed by a table that sets each
// workload against its baseline, from the counters that RunPairs leaves:
// each side's median time per call, the median of the per-pair ratios and
// their quartiles, and the ratio of held heap bytes where a workload
// measures it. With repetitions, the table takes the median aggregate of
// each counter.
#ifndef QORM_BENCH_RATIOREPORTER_H
#define QORM_BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qorm_bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The table lists `workloads` in this order.
    explicit RatioReporter(std::vector<std::string> workloads);

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    std::vector<std::string> m_workloads;
    std::map<std::string, benchmark::UserCounters> m_counters;
};

} // namespace qorm_bench

#endif
