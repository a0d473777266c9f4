// Each workload here is one of the suite's, driven through the framing's
// functions instead of the message classes (which only pass their fields
// on), so that the same workload runs on two builds of the framing in
// turns. Both sides read the same input.
#include "ShortcutBench.h"

#include "FramingBuilds.h"
#include "Inputs.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qorm_bench {
namespace {

// A message's three fields.
struct Fields {
    std::wstring header;
    // A default Fields, with this count and no texts, is the state from which ReceivedWhole starts
    // reading.
    int count = -1;
    Lines items;
};

// The count comes from the build's own itemCount, so a Run that calls this times the counting and
// the copying of the texts too.
template <typename Build> Fields Sending(const std::wstring& header, const Lines& items)
{
    return {header, Build::itemCount(items), items};
}

template <typename Build> void Append(const Fields& message, Lines& lines)
{
    Build::getDataLines(message.header, message.count, message.items, lines);
}

// Feeds the lines in order to one fresh message, whose fields carry the progress from call to
// call. The returned flag gives the caller a result to hand to DoNotOptimize.
template <typename Build> bool ReceivedWhole(const Lines& lines)
{
    Fields message;
    for (const std::wstring& line : lines)
        Build::onDataLineReady(message.header, message.count, message.items, line);
    return Build::isDataFinished(message.header, message.count, message.items);
}

// Like the workloads below, it offers what Compare and RegisterComparisons rely on: a kName and a
// const Run templated on the build. Here the same build both sends and receives, all within the
// timed call.
struct RoundTripSmall {
    static constexpr const char* kName = "round_trip_small";
    template <typename Build> void Run() const
    {
        const Fields sent = Sending<Build>(kAction, kSmallParameters);
        Lines lines;
        Append<Build>(sent, lines);
        benchmark::DoNotOptimize(ReceivedWhole<Build>(lines));
    }
};

// The count must be 10000 or 100000, since any other would be registered as receive_100k as well.
template <std::size_t count> struct Receive {
    static constexpr const char* kName = count == 10000 ? "receive_10k" : "receive_100k";
    const Lines lines = ReceivedLines(count);
    template <typename Build> void Run() const
    {
        benchmark::DoNotOptimize(ReceivedWhole<Build>(lines));
    }
};

struct Send10k {
    static constexpr const char* kName = "send_10k";
    // Filled through Shipped whichever build is timed, so Run measures only the appending to an
    // empty list, the list's growth included.
    const Fields sent = Sending<Shipped>(kAction, Items(10000));
    template <typename Build> void Run() const
    {
        Lines lines;
        Append<Build>(sent, lines);
        benchmark::DoNotOptimize(lines.data());
    }
};

struct ManyMessages20k {
    static constexpr const char* kName = "many_messages_20k";
    const std::vector<Fields> messages =
        std::vector<Fields>(20000, Sending<Shipped>(kAction, kSmallParameters));
    template <typename Build> void Run() const
    {
        Lines lines;
        for (const Fields& message : messages)
            Append<Build>(message, lines);
        benchmark::DoNotOptimize(lines.data());
    }
};

struct DebugText10k {
    static constexpr const char* kName = "debug_text_10k";
    const Fields message = Sending<Shipped>(kAction, Items(10000));
    template <typename Build> void Run() const
    {
        // Each build has a DebugLabels type of its own, so the labels cannot be one shared member;
        // they are made inside the timed call, on both sides alike.
        const typename Build::DebugLabels labels{L"action: ", L" parameterCount: ",
                                                 L" parameters: "};
        benchmark::DoNotOptimize(
            Build::getStringForDebug(labels, message.header, message.count, message.items));
    }
};

struct CountConversion {
    static constexpr const char* kName = "count_conversion";
    template <typename Build> void Run() const
    {
        std::size_t n = 10000;
        // Hides the constant from the compiler, so the conversion cannot be worked out for 10000
        // beforehand.
        benchmark::DoNotOptimize(n);
        bool ok = false;
        const std::wstring text = Build::sizeToString(n);
        benchmark::DoNotOptimize(Build::stringToInt(text, &ok));
        benchmark::DoNotOptimize(ok);
    }
};

// The workload on the module's framing against the same on `Plain`.
template <typename Work, typename Plain>
void Compare(benchmark::State& state, WorkloadResults& results)
{
    // Made before RunPairs starts timing, so building the input costs neither side anything. Both
    // sides use this one object, and Run is const, so neither changes what the other reads.
    const Work work;
    // Shipped takes the message's place and Plain the baseline's, so the ratio is Shipped over
    // Plain: 8 ns against 10 ns gives 0.80x.
    RunPairs(
        state, results, [&] { work.template Run<Shipped>(); }, [&] { work.template Run<Plain>(); });
}

// Each workload of `Works` against `Plain`, named "<shortcut>/<workload>".
template <typename Plain, typename... Works>
void RegisterComparisons(Results& results, const std::string& shortcut)
{
    // The fold below calls this once per workload, in the order of Works, which becomes the order
    // of the table's rows.
    const auto one = [&](const char* workload, auto compare) {
        const std::string name = shortcut + "/" + workload;
        // The registered lambda keeps a reference to this entry and fills it when the benchmark
        // runs, so results must still exist then.
        WorkloadResults& entry = results.emplace_back(WorkloadResults{name, {}, {}});
        benchmark::RegisterBenchmark(
            name.c_str(), [compare, &entry](benchmark::State& state) { compare(state, entry); });
    };
    (one(Works::kName, Compare<Works, Plain>), ...);
}

} // namespace

// Only registers the workloads; main must call it before RunSpecifiedBenchmarks, which does the
// timing.
void RegisterShortcutWorkloads(Results& results)
{
    RegisterComparisons<WithoutShortDecimal, RoundTripSmall, CountConversion>(results,
                                                                              "ReadShortDecimal");
    RegisterComparisons<WithoutDecimalText, RoundTripSmall, ManyMessages20k, CountConversion>(
        results, "DecimalText");
    RegisterComparisons<WithoutDebugLength, DebugText10k>(results, "DebugLength");
    RegisterComparisons<Copy, RoundTripSmall, Receive<10000>, Receive<100000>, Send10k,
                        ManyMessages20k, DebugText10k, CountConversion>(results, "copy");
    // WithPlt is the plain side here, so a ratio below 1x means that Shipped took less CPU time
    // than the build with stubs.
    RegisterComparisons<WithPlt, RoundTripSmall, Receive<10000>, Receive<100000>, Send10k,
                        ManyMessages20k, DebugText10k, CountConversion>(results, "-fno-plt");
}

} // namespace qorm_bench
