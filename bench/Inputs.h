// The texts the workloads feed.
#ifndef QORM_BENCH_INPUTS_H
#define QORM_BENCH_INPUTS_H

#include <cstddef>
#include <string>
#include <vector>

namespace qorm_bench {

using Lines = std::vector<std::wstring>;

// An item of about 64 characters, distinct for every index.
std::wstring Item(std::size_t index);

Lines Items(std::size_t count);

// The lines of a message as a host receives them: each with white space
// around it.
Lines ReceivedLines(std::size_t count);

extern const std::wstring kAction;
extern const Lines kSmallParameters;

} // namespace qorm_bench

#endif
