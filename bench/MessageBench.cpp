// Each workload has two sides: the work done through the message classes
// ("message") and the least work any implementation of them must do
// ("baseline"): copying the same texts into std::wstring and std::vector,
// with no framing. A message owns a copy of every text it holds, so the
// baseline is the floor, and the ratio between the two is what the suite
// reports. Where the behaviour needs more than the copies, a second
// baseline ("least work") does that much more as well. All sides of a
// workload read the same input.
#include "Inputs.h"
#include "LineFraming.h"
#include "PairedRuns.h"
#include "RatioReporter.h"

#include <qorm/SocketPortConfigRequest.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <locale>
#include <string>
#include <string_view>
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

// The baseline of sending: the header, the count text and the items copied
// after whatever the list holds.
void AppendCopies(Lines& lines, const std::wstring& header, const std::wstring& countText,
                  const Lines& items)
{
    lines.push_back(header);
    lines.push_back(countText);
    lines.insert(lines.end(), items.begin(), items.end());
}

// The baseline of receiving: the header line and the item lines copied into
// a text and a list grown one item at a time; the count line is skipped.
struct Received {
    std::wstring header;
    Lines items;
};

template <typename Texts> Received CopyReceived(const Texts& lines)
{
    Received received{std::wstring(lines[0]), {}};
    for (std::size_t i = 2; i < lines.size(); ++i)
        received.items.emplace_back(lines[i]);
    return received;
}

// Where each line's text lies within its spaces, worked out beforehand: the
// least work of receiving copies only these, as a message must hold them.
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

// Heap bytes in use, to tell what a filled message keeps.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The heap bytes that the result of `build` keeps.
template <typename Build> double HeldBytes(Build build)
{
    const std::size_t before = HeapInUse();
    const auto held = build();
    benchmark::DoNotOptimize(&held);
    return static_cast<double>(HeapInUse() - before);
}

void RoundTripSmall(benchmark::State& state, WorkloadResults& results)
{
    const std::wstring countText = L"2";
    RunPairs(
        state, results,
        [] {
            const SocketPortConfigRequest sent(kAction, kSmallParameters);
            Lines lines;
            sent.GetDataLines(lines);
            const SocketPortConfigRequest received = Receive(lines);
            benchmark::DoNotOptimize(received.IsDataFinished());
        },
        [&] {
            const std::wstring action(kAction);
            const Lines parameters(kSmallParameters);
            Lines lines;
            AppendCopies(lines, action, countText, parameters);
            const Received received = CopyReceived(lines);
            benchmark::DoNotOptimize(received.items.data());
        });
}

void ReceiveLines(benchmark::State& state, WorkloadResults& results)
{
    const Lines lines = ReceivedLines(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::wstring_view> trimmed = TrimmedTexts(lines);
    const auto message = [&] { return Receive(lines); };
    const auto baseline = [&] { return CopyReceived(lines); };
    const auto leastWork = [&] { return CopyReceived(trimmed); };
    RunPairs(
        state, results, [&] { benchmark::DoNotOptimize(message().IsDataFinished()); },
        [&] { benchmark::DoNotOptimize(baseline().items.data()); },
        [&] { benchmark::DoNotOptimize(leastWork().items.data()); });
    const double messageBytes = HeldBytes(message);
    results.copies.heldBytesRatio = messageBytes / HeldBytes(baseline);
    results.leastWork.heldBytesRatio = messageBytes / HeldBytes(leastWork);
}

void Send(benchmark::State& state, WorkloadResults& results)
{
    const Lines items = Items(10000);
    const SocketPortConfigRequest sent(kAction, items);
    const std::wstring countText = L"10000";
    RunPairs(
        state, results,
        [&] {
            Lines lines;
            sent.GetDataLines(lines);
            benchmark::DoNotOptimize(lines.data());
        },
        [&] {
            Lines lines;
            AppendCopies(lines, kAction, countText, items);
            benchmark::DoNotOptimize(lines.data());
        });
}

void ManyMessages(benchmark::State& state, WorkloadResults& results)
{
    constexpr std::size_t count = 20000;
    const std::vector<SocketPortConfigRequest> messages(
        count, SocketPortConfigRequest(kAction, kSmallParameters));
    const std::vector<Received> copies(count, Received{kAction, kSmallParameters});
    const std::wstring countText = L"2";
    RunPairs(
        state, results,
        [&] {
            Lines lines;
            for (const SocketPortConfigRequest& message : messages)
                message.GetDataLines(lines);
            benchmark::DoNotOptimize(lines.data());
        },
        [&] {
            Lines lines;
            for (const Received& copy : copies)
                AppendCopies(lines, copy.header, countText, copy.items);
            benchmark::DoNotOptimize(lines.data());
        });
}

// The baseline appends the pieces of the debug text to a string reserved
// to its final length, which it knows beforehand.
void DebugText(benchmark::State& state, WorkloadResults& results)
{
    const Lines items = Items(10000);
    const SocketPortConfigRequest message(kAction, items);
    const std::wstring prefix = L"action: " + kAction + L" parameterCount: 10000 parameters: ";
    const std::wstring separator = L" | ";
    std::size_t length = prefix.size();
    for (const std::wstring& item : items)
        length += separator.size() + item.size();
    RunPairs(
        state, results, [&] { benchmark::DoNotOptimize(message.GetStringForDebug()); },
        [&] {
            std::wstring text;
            text.reserve(length);
            text.append(prefix);
            for (const std::wstring& item : items)
                text.append(separator).append(item);
            benchmark::DoNotOptimize(text.data());
        });
}

// Whether the classic locale is the global one, which each conversion must
// ask: under any other the conversions follow a wide string stream.
bool ClassicLocaleInForce()
{
    return std::locale() == std::locale::classic();
}

// The count text written and read back, against copying it twice: into the
// written text and into the trimmed copy that reading takes. The least work
// makes each copy after one look at the global locale.
void CountConversion(benchmark::State& state, WorkloadResults& results)
{
    std::size_t n = 10000;
    const std::wstring countText = L"10000";
    RunPairs(
        state, results,
        [&] {
            benchmark::DoNotOptimize(n);
            bool ok = false;
            const std::wstring text = qorm::framing::SizeToString(n);
            benchmark::DoNotOptimize(qorm::framing::StringToInt(text, &ok));
            benchmark::DoNotOptimize(ok);
        },
        [&] {
            const std::wstring text(countText);
            const std::wstring copy(text);
            benchmark::DoNotOptimize(copy.data());
        },
        [&] {
            benchmark::DoNotOptimize(ClassicLocaleInForce());
            const std::wstring text(countText);
            benchmark::DoNotOptimize(ClassicLocaleInForce());
            const std::wstring copy(text);
            benchmark::DoNotOptimize(copy.data());
        });
}

using Workload = void (*)(benchmark::State&, WorkloadResults&);

benchmark::internal::Benchmark* Register(qorm_bench::Results& results, const char* name,
                                         Workload workload)
{
    WorkloadResults& entry = results.emplace_back(WorkloadResults{name, {}, {}});
    return benchmark::RegisterBenchmark(
        name, [workload, &entry](benchmark::State& state) { workload(state, entry); });
}

void RegisterWorkloads(qorm_bench::Results& results)
{
    Register(results, "round_trip_small", RoundTripSmall);
    Register(results, "receive_10k", ReceiveLines)->Arg(10000);
    Register(results, "receive_100k", ReceiveLines)->Arg(100000);
    Register(results, "send_10k", Send);
    Register(results, "many_messages_20k", ManyMessages);
    Register(results, "debug_text_10k", DebugText);
    Register(results, "count_conversion", CountConversion);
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
