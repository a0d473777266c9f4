// Each workload has two sides: the work done through the message classes
// and the least work any implementation of them must do for the same
// result, written by hand: a copy of every text a message owns, each list
// and text reserved at its final size, the count's text ready made. The
// ratio of the two is what the suite reports, against the workload's goal.
// Both sides of a workload read the same input.
#include "Inputs.h"
#include "PairedRuns.h"
#include "RatioReporter.h"

#include <qorm/SocketPortConfigRequest.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <locale>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using qorm::SocketPortConfigRequest;
using qorm_bench::Items;
using qorm_bench::kAction;
using qorm_bench::kSmallParameters;
using qorm_bench::Lines;
using qorm_bench::ReceivedLines;
using qorm_bench::RunPairs;
using qorm_bench::WorkloadResults;

// Messages of up to this many items are small: they are held to a looser
// goal, since what every message pays once weighs more against their
// copies.
constexpr std::size_t kSmallItems = 10;
constexpr double kSmallGoal = 1.3;
constexpr double kGoal = 1.15;

constexpr std::size_t kItemCounts[] = {0, 1, 10, 100, 10000};

double GoalFor(std::size_t items)
{
    return items <= kSmallItems ? kSmallGoal : kGoal;
}

// The least work of sending: the lines reserved, then the header, the count
// text and the items copied.
Lines SentCopies(const std::wstring& header, const std::wstring& countText, const Lines& items)
{
    Lines lines;
    lines.reserve(items.size() + 2);
    lines.push_back(header);
    lines.push_back(countText);
    lines.insert(lines.end(), items.begin(), items.end());
    return lines;
}

// The least work of receiving: the header and the item texts copied into a
// text and a list reserved for them; the count line is skipped.
struct Received {
    std::wstring header;
    Lines items;
};

template <typename Texts> Received ReceivedCopies(const Texts& lines)
{
    Received received{std::wstring(lines[0]), {}};
    received.items.reserve(lines.size() - 2);
    for (std::size_t i = 2; i < lines.size(); ++i)
        received.items.emplace_back(lines[i]);
    return received;
}

// Where each line's text lies within its spaces, worked out beforehand: the
// least work copies only these, as a message must hold them.
std::vector<std::wstring_view> TrimmedTexts(const Lines& lines)
{
    std::vector<std::wstring_view> texts;
    for (const std::wstring_view line : lines) {
        const std::size_t begin = line.find_first_not_of(L' ');
        texts.push_back(line.substr(begin, line.find_last_not_of(L' ') + 1 - begin));
    }
    return texts;
}

SocketPortConfigRequest Receive(const Lines& lines)
{
    SocketPortConfigRequest request;
    for (const std::wstring& line : lines)
        request.OnDataLineReady(line);
    return request;
}

void ReceiveLines(benchmark::State& state, WorkloadResults& results)
{
    const Lines lines = ReceivedLines(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::wstring_view> texts = TrimmedTexts(lines);
    RunPairs(
        state, results, [&] { benchmark::DoNotOptimize(Receive(lines).IsDataFinished()); },
        [&] { benchmark::DoNotOptimize(ReceivedCopies(texts).items.data()); });
}

void Send(benchmark::State& state, WorkloadResults& results)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const Lines items = Items(count);
    const SocketPortConfigRequest sent(kAction, items);
    const std::wstring countText = std::to_wstring(count);
    RunPairs(
        state, results,
        [&] {
            Lines lines;
            sent.GetDataLines(lines);
            benchmark::DoNotOptimize(lines.data());
        },
        [&] { benchmark::DoNotOptimize(SentCopies(kAction, countText, items).data()); });
}

void DebugText(benchmark::State& state, WorkloadResults& results)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const Lines items = Items(count);
    const SocketPortConfigRequest message(kAction, items);
    const std::wstring countText = std::to_wstring(count);
    // The labels, the header and the count, in this order.
    const std::wstring_view pieces[] = {L"action: ", kAction, L" parameterCount: ", countText,
                                        L" parameters: "};
    const std::wstring_view separator = L" | ";
    std::size_t length = 0;
    for (const std::wstring_view piece : pieces)
        length += piece.size();
    for (const std::wstring& item : items)
        length += separator.size() + item.size();
    RunPairs(
        state, results, [&] { benchmark::DoNotOptimize(message.GetStringForDebug()); },
        [&] {
            std::wstring text;
            text.reserve(length);
            for (const std::wstring_view piece : pieces)
                text.append(piece);
            for (const std::wstring& item : items)
                text.append(separator).append(item);
            benchmark::DoNotOptimize(text.data());
        });
}

// A request of two parameters made, sent as lines and received again.
void RoundTrip(benchmark::State& state, WorkloadResults& results)
{
    const std::wstring countText = std::to_wstring(kSmallParameters.size());
    RunPairs(
        state, results,
        [] {
            const SocketPortConfigRequest sent(kAction, kSmallParameters);
            Lines lines;
            sent.GetDataLines(lines);
            benchmark::DoNotOptimize(Receive(lines).IsDataFinished());
        },
        [&] {
            const Received sent{kAction, kSmallParameters};
            const Lines lines = SentCopies(sent.header, countText, sent.items);
            benchmark::DoNotOptimize(ReceivedCopies(lines).items.data());
        });
}

// The same under the global locale of many containers, C.UTF-8, which
// writes and reads an int as the classic locale does.
void RoundTripUnderCUtf8(benchmark::State& state, WorkloadResults& results)
{
    const std::locale previous = std::locale::global(std::locale("C.UTF-8"));
    RoundTrip(state, results);
    std::locale::global(previous);
}

using Workload = void (*)(benchmark::State&, WorkloadResults&);

benchmark::internal::Benchmark* Register(qorm_bench::Results& results, const std::string& name,
                                         double goal, Workload workload)
{
    WorkloadResults& entry = results.emplace_back(WorkloadResults{name, goal, {}});
    return benchmark::RegisterBenchmark(
        name.c_str(), [workload, &entry](benchmark::State& state) { workload(state, entry); });
}

void RegisterWorkloads(qorm_bench::Results& results)
{
    const std::pair<const char*, Workload> sized[] = {
        {"receive_", ReceiveLines}, {"send_", Send}, {"debug_text_", DebugText}};
    for (const auto& [prefix, workload] : sized) {
        for (const std::size_t count : kItemCounts)
            Register(results, prefix + std::to_string(count), GoalFor(count), workload)
                ->Arg(static_cast<std::int64_t>(count));
    }
    const double roundTripGoal = GoalFor(kSmallParameters.size());
    Register(results, "round_trip_2", roundTripGoal, RoundTrip);
    Register(results, "round_trip_2_c_utf8", roundTripGoal, RoundTripUnderCUtf8);
}

} // namespace

int main(int argc, char** argv)
{
    // Left to itself the heap hands freed memory back to the system and
    // faults it in again on the next iteration, which would bury the copying
    // under page faults and make a result depend on which workload ran
    // before it.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 25);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qorm_bench::Results results;
    RegisterWorkloads(results);
    qorm_bench::RatioReporter reporter(results);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
