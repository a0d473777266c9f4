#include "RatioReporter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <utility>

namespace qorm_bench {
namespace {

bool IsMedianOrSingleRun(const benchmark::BenchmarkReporter::Run& run)
{
    if (run.error_occurred)
        return false;
    if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate)
        return run.aggregate_name == "median";
    return run.repetitions <= 1;
}

// The counter's value in `format`, or "-" where the workload has none.
std::string Formatted(const benchmark::UserCounters& counters, const char* name, const char* format)
{
    const auto counter = counters.find(name);
    if (counter == counters.end())
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<double>(counter->second));
    return text;
}

std::string Quartiles(const benchmark::UserCounters& counters)
{
    return Formatted(counters, "ratio_q1", "%.2f") + "-" + Formatted(counters, "ratio_q3", "%.2fx");
}

benchmark::ConsoleReporter::OutputOptions ColourOnTerminal()
{
    return isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                 : benchmark::ConsoleReporter::OO_Tabular;
}

} // namespace

RatioReporter::RatioReporter(std::vector<std::string> workloads)
    : ConsoleReporter(ColourOnTerminal()), m_workloads(std::move(workloads))
{
}

void RatioReporter::ReportRuns(const std::vector<Run>& reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports)
        if (IsMedianOrSingleRun(run))
            m_counters[run.run_name.function_name] = run.counters;
}

void RatioReporter::Finalize()
{
    std::ostream& out = GetOutputStream();
    std::size_t width = 8;
    for (const std::string& workload : m_workloads)
        width = std::max(width, workload.size());
    char line[256];
    out << "\nCPU time of each workload against its baseline, batch by batch in turns\n";
    std::snprintf(line, sizeof line, "%-*s %14s %14s %8s %12s %8s\n", static_cast<int>(width),
                  "workload", "message (ns)", "baseline (ns)", "ratio", "quartiles", "memory");
    out << line;
    for (const std::string& workload : m_workloads) {
        const auto found = m_counters.find(workload);
        if (found == m_counters.end())
            continue;
        const benchmark::UserCounters& counters = found->second;
        std::snprintf(line, sizeof line, "%-*s %14s %14s %8s %12s %8s\n", static_cast<int>(width),
                      workload.c_str(), Formatted(counters, "message_ns", "%.0f").c_str(),
                      Formatted(counters, "baseline_ns", "%.0f").c_str(),
                      Formatted(counters, "ratio", "%.2fx").c_str(), Quartiles(counters).c_str(),
                      Formatted(counters, "memory", "%.2fx").c_str());
        out << line;
    }
    ConsoleReporter::Finalize();
}

} // namespace qorm_bench
