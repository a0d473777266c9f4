/*
 * Prints a closing table after Google Benchmark's console output, with a row for each workload
 * that has pairs. The reporter holds only a reference to the results, so they must outlive it.
 * Finalize sizes the name column, then sends header and rows through one format to keep them
 * aligned.
 */
#include "RatioReporter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

namespace qorm_bench {
namespace {

std::string Formatted(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Quartiles(const PairSummary& summary)
{
    return Formatted("%.2f", summary.ratioQ1) + "-" + Formatted("%.2fx", summary.ratioQ3);
}

// The star takes the name column's width as an int argument. Numbers arrive as text, so the header
// row fits too.
const char* const kRowFormat = "%-*s %14s %15s %7s %8s %12s %7s %7s\n";

void PrintRow(std::ostream& out, int width, const WorkloadResults& results)
{
    const PairSummary summary = results.times.Summarize();
    char line[256];
    // Times go from seconds to nanoseconds. The goal is checked before rounding: 1.304 against 1.3
    // prints 1.30x yet MISSED.
    std::snprintf(line, sizeof line, kRowFormat, width, results.name.c_str(),
                  Formatted("%.0f", summary.message * 1e9).c_str(),
                  Formatted("%.0f", summary.leastWork * 1e9).c_str(),
                  std::to_string(summary.pairs).c_str(), Formatted("%.2fx", summary.ratio).c_str(),
                  Quartiles(summary).c_str(), Formatted("%.2fx", results.goal).c_str(),
                  summary.ratio <= results.goal ? "yes" : "MISSED");
    out << line;
}

benchmark::ConsoleReporter::OutputOptions ColourOnTerminal()
{
    // Piped output gets no colour codes.
    return isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                 : benchmark::ConsoleReporter::OO_Tabular;
}

} // namespace

RatioReporter::RatioReporter(const Results& results)
    : ConsoleReporter(ColourOnTerminal()), m_results(results)
{
}

void RatioReporter::Finalize()
{
    std::ostream& out = GetOutputStream();
    std::size_t width = std::string("workload").size();
    for (const WorkloadResults& results : m_results)
        width = std::max(width, results.name.size());
    char line[256];
    out << "\nCPU time of each workload against its least work, in pairs of batches run in turns\n";
    std::snprintf(line, sizeof line, kRowFormat, static_cast<int>(width), "workload",
                  "message (ns)", "least work (ns)", "pairs", "ratio", "quartiles", "goal",
                  "within");
    out << line;
    // A workload without pairs is skipped, since Summarize needs at least one.
    for (const WorkloadResults& results : m_results) {
        if (!results.times.Empty())
            PrintRow(out, static_cast<int>(width), results);
    }
    ConsoleReporter::Finalize();
}

} // namespace qorm_bench
