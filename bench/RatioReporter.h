// Console output of Google Benchmark followed by a table that sets each
// workload against its baseline. Benchmarks come in pairs named
// "<workload>/message" and "<workload>/baseline"; the table divides the
// message's median CPU time by the baseline's (the single run's time when
// there are no repetitions), and does the same for the "held_bytes"
// counter where a pair reports it.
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
    struct Side {
        double cpuTime = 0;
        double heldBytes = 0;
        bool measured = false;
    };
    struct Pair {
        Side message;
        Side baseline;
    };

    void Record(const Run& run);

    std::vector<std::string> m_workloads;
    std::map<std::string, Pair> m_pairs;
};

} // namespace qorm_bench

#endif
