/*
 * Prints the comparison table once the benchmarks have run. Finalize sizes the label column,
 * prints the heading, then a row for each workload that has pairs and an indented second row where
 * least-work pairs exist. Each row takes its summary from PairedTimes, and small helpers turn the
 * numbers into text. The results are held by reference and first read in Finalize, so they must
 * outlive the reporter.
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

std::string HeldBytes(const Comparison& comparison)
{
    return comparison.heldBytesRatio ? Formatted("%.2fx", *comparison.heldBytesRatio) : "-";
}

// The star takes the label width as an int argument; heading and rows share this format so that
// the columns line up.
const char* const kRowFormat = "%-*s %14s %14s %7s %8s %12s %8s\n";

void PrintRow(std::ostream& out, int width, const std::string& label, const Comparison& comparison)
{
    const PairSummary summary = comparison.times.Summarize();
    char line[256];
    // The temporary strings live until the call ends, so their c_str pointers stay valid. Seconds
    // become nanoseconds: 2.5e-7 prints as 250.
    std::snprintf(line, sizeof line, kRowFormat, width, label.c_str(),
                  Formatted("%.0f", summary.message * 1e9).c_str(),
                  Formatted("%.0f", summary.baseline * 1e9).c_str(),
                  std::to_string(summary.pairs).c_str(), Formatted("%.2fx", summary.ratio).c_str(),
                  Quartiles(summary).c_str(), HeldBytes(comparison).c_str());
    out << line;
}

benchmark::ConsoleReporter::OutputOptions ColourOnTerminal()
{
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
    const std::string leastWork = "  least work";
    std::size_t width = leastWork.size();
    for (const WorkloadResults& results : m_results)
        width = std::max(width, results.name.size());
    char line[256];
    out << "\nCPU time of each workload against its baseline, in pairs of batches run in turns\n";
    std::snprintf(line, sizeof line, kRowFormat, static_cast<int>(width), "workload",
                  "message (ns)", "baseline (ns)", "pairs", "ratio", "quartiles", "memory");
    out << line;
    for (const WorkloadResults& results : m_results) {
        // A workload that a benchmark filter left out has no pairs, and Summarize cannot take
        // quantiles of none.
        if (results.copies.times.Empty())
            continue;
        PrintRow(out, static_cast<int>(width), results.name, results.copies);
        if (!results.leastWork.times.Empty())
            PrintRow(out, static_cast<int>(width), leastWork, results.leastWork);
    }
    ConsoleReporter::Finalize();
}

} // namespace qorm_bench
