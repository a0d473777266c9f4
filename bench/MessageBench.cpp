// Each workload runs twice: through the message classes ("message") and as
// the least work any implementation of them must do ("baseline"): copying
// the same texts into std::wstring and std::vector, with no framing. A
// message owns a copy of every text it holds, so the baseline is the floor,
// and the ratio between the two is what the suite reports.
#include "LineFraming.h"
#include "RatioReporter.h"

#include <qorm/SocketPortConfigRequest.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::wstring>;
using qorm::SocketPortConfigRequest;

// An item of about 64 characters, distinct for every index.
std::wstring Item(std::size_t index)
{
    std::wstring item = L"port" + std::to_wstring(index) + L"=";
    item.resize(60, L'x');
    return item;
}

Lines Items(std::size_t count)
{
    Lines items;
    for (std::size_t i = 0; i < count; ++i)
        items.push_back(Item(i));
    return items;
}

// The lines of a message as a host receives them: each with white space
// around it.
Lines ReceivedLines(std::size_t count)
{
    Lines lines{L"  configure  ", L" " + std::to_wstring(count) + L" "};
    for (const std::wstring& item : Items(count))
        lines.push_back(L"  " + item + L"  ");
    return lines;
}

const std::wstring kAction = L"configure";
const Lines kSmallParameters{L"port=5000", L"protocol=tcp"};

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

Received CopyReceived(const Lines& lines)
{
    Received received{lines[0], {}};
    for (std::size_t i = 2; i < lines.size(); ++i)
        received.items.push_back(lines[i]);
    return received;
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

template <typename Build> void CountHeldBytes(benchmark::State& state, Build build)
{
    const std::size_t before = HeapInUse();
    const auto held = build();
    benchmark::DoNotOptimize(&held);
    state.counters["held_bytes"] = static_cast<double>(HeapInUse() - before);
}

void RoundTripMessage(benchmark::State& state)
{
    for (auto _ : state) {
        const SocketPortConfigRequest sent(kAction, kSmallParameters);
        Lines lines;
        sent.GetDataLines(lines);
        const SocketPortConfigRequest received = Receive(lines);
        benchmark::DoNotOptimize(received.IsDataFinished());
    }
}

void RoundTripBaseline(benchmark::State& state)
{
    const std::wstring countText = L"2";
    for (auto _ : state) {
        const std::wstring action(kAction);
        const Lines parameters(kSmallParameters);
        Lines lines;
        AppendCopies(lines, action, countText, parameters);
        const Received received = CopyReceived(lines);
        benchmark::DoNotOptimize(received.items.data());
    }
}

void ReceiveMessage(benchmark::State& state)
{
    const Lines lines = ReceivedLines(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const SocketPortConfigRequest received = Receive(lines);
        benchmark::DoNotOptimize(received.IsDataFinished());
    }
    CountHeldBytes(state, [&] { return Receive(lines); });
}

void ReceiveBaseline(benchmark::State& state)
{
    const Lines lines = ReceivedLines(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const Received received = CopyReceived(lines);
        benchmark::DoNotOptimize(received.items.data());
    }
    CountHeldBytes(state, [&] { return CopyReceived(lines); });
}

void SendMessage(benchmark::State& state)
{
    const SocketPortConfigRequest sent(kAction, Items(10000));
    for (auto _ : state) {
        Lines lines;
        sent.GetDataLines(lines);
        benchmark::DoNotOptimize(lines.data());
    }
}

void SendBaseline(benchmark::State& state)
{
    const Lines items = Items(10000);
    const std::wstring countText = L"10000";
    for (auto _ : state) {
        Lines lines;
        AppendCopies(lines, kAction, countText, items);
        benchmark::DoNotOptimize(lines.data());
    }
}

constexpr std::size_t kManyMessages = 20000;

void ManyMessagesMessage(benchmark::State& state)
{
    const std::vector<SocketPortConfigRequest> messages(
        kManyMessages, SocketPortConfigRequest(kAction, kSmallParameters));
    for (auto _ : state) {
        Lines lines;
        for (const SocketPortConfigRequest& message : messages)
            message.GetDataLines(lines);
        benchmark::DoNotOptimize(lines.data());
    }
}

void ManyMessagesBaseline(benchmark::State& state)
{
    const std::vector<Received> messages(kManyMessages, Received{kAction, kSmallParameters});
    const std::wstring countText = L"2";
    for (auto _ : state) {
        Lines lines;
        for (const Received& message : messages)
            AppendCopies(lines, message.header, countText, message.items);
        benchmark::DoNotOptimize(lines.data());
    }
}

void DebugTextMessage(benchmark::State& state)
{
    const SocketPortConfigRequest message(kAction, Items(10000));
    for (auto _ : state)
        benchmark::DoNotOptimize(message.GetStringForDebug());
}

// Appends the pieces of a debug text to a string reserved to its final
// length, which the baseline knows beforehand.
void DebugTextBaseline(benchmark::State& state)
{
    const Lines items = Items(10000);
    const std::wstring prefix = L"action: " + kAction + L" parameterCount: 10000 parameters: ";
    const std::wstring separator = L" | ";
    std::size_t length = prefix.size();
    for (const std::wstring& item : items)
        length += separator.size() + item.size();
    for (auto _ : state) {
        std::wstring text;
        text.reserve(length);
        text.append(prefix);
        for (const std::wstring& item : items)
            text.append(separator).append(item);
        benchmark::DoNotOptimize(text.data());
    }
}

// The count text written and read back, against copying it twice: into the
// written text and into the trimmed copy that reading takes.
void CountConversionMessage(benchmark::State& state)
{
    std::size_t n = 10000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(n);
        bool ok = false;
        const std::wstring text = qorm::framing::SizeToString(n);
        benchmark::DoNotOptimize(qorm::framing::StringToInt(text, &ok));
        benchmark::DoNotOptimize(ok);
    }
}

void CountConversionBaseline(benchmark::State& state)
{
    const std::wstring countText = L"10000";
    for (auto _ : state) {
        const std::wstring text(countText);
        const std::wstring copy(text);
        benchmark::DoNotOptimize(copy.data());
    }
}

void RegisterPair(std::vector<std::string>& workloads, const std::string& workload,
                  void (*message)(benchmark::State&), void (*baseline)(benchmark::State&),
                  long long size = 0)
{
    benchmark::internal::Benchmark* pair[] = {
        benchmark::RegisterBenchmark((workload + "/message").c_str(), message),
        benchmark::RegisterBenchmark((workload + "/baseline").c_str(), baseline)};
    if (size != 0)
        for (benchmark::internal::Benchmark* b : pair)
            b->Arg(size);
    workloads.push_back(workload);
}

std::vector<std::string> RegisterWorkloads()
{
    std::vector<std::string> workloads;
    RegisterPair(workloads, "round_trip_small", RoundTripMessage, RoundTripBaseline);
    RegisterPair(workloads, "receive_10k", ReceiveMessage, ReceiveBaseline, 10000);
    RegisterPair(workloads, "receive_100k", ReceiveMessage, ReceiveBaseline, 100000);
    RegisterPair(workloads, "send_10k", SendMessage, SendBaseline);
    RegisterPair(workloads, "many_messages_20k", ManyMessagesMessage, ManyMessagesBaseline);
    RegisterPair(workloads, "debug_text_10k", DebugTextMessage, DebugTextBaseline);
    RegisterPair(workloads, "count_conversion", CountConversionMessage, CountConversionBaseline);
    return workloads;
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
    qorm_bench::RatioReporter reporter(RegisterWorkloads());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
