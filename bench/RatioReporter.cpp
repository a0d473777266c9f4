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

std::string Ratio(const double message, const double baseline)
{
    if (baseline <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", message / baseline);
    return text;
}

std::string Nanoseconds(const double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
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
            Record(run);
}

void RatioReporter::Record(const Run& run)
{
    const std::string& name = run.run_name.function_name;
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string workload = name.substr(0, slash);
    const std::string side = name.substr(slash + 1);
    if (side != "message" && side != "baseline")
        return;
    Side& s = side == "message" ? m_pairs[workload].message : m_pairs[workload].baseline;
    s.cpuTime = run.GetAdjustedCPUTime();
    const auto held = run.counters.find("held_bytes");
    s.heldBytes = held == run.counters.end() ? 0 : static_cast<double>(held->second);
    s.measured = true;
}

void RatioReporter::Finalize()
{
    std::ostream& out = GetOutputStream();
    std::size_t width = 8;
    for (const std::string& workload : m_workloads)
        width = std::max(width, workload.size());
    char line[256];
    out << "\nMedian CPU time of each workload against its baseline\n";
    std::snprintf(line, sizeof line, "%-*s %14s %14s %8s %8s\n", static_cast<int>(width),
                  "workload", "message (ns)", "baseline (ns)", "time", "memory");
    out << line;
    for (const std::string& workload : m_workloads) {
        const Pair& pair = m_pairs[workload];
        if (!pair.message.measured || !pair.baseline.measured)
            continue;
        std::snprintf(line, sizeof line, "%-*s %14s %14s %8s %8s\n", static_cast<int>(width),
                      workload.c_str(), Nanoseconds(pair.message.cpuTime).c_str(),
                      Nanoseconds(pair.baseline.cpuTime).c_str(),
                      Ratio(pair.message.cpuTime, pair.baseline.cpuTime).c_str(),
                      Ratio(pair.message.heldBytes, pair.baseline.heldBytes).c_str());
        out << line;
    }
    ConsoleReporter::Finalize();
}

} // namespace qorm_bench
