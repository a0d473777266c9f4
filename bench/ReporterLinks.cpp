// Registers a workload by name and runs it through a reporter of its own,
// as the speed suite does: the build compiles and links this beside Google
// Benchmark, with the build's own flags, to learn whether the suite would
// link. A reporter takes the library's containers, which the checked
// standard library's do not link against.
#include <benchmark/benchmark.h>

#include <vector>

namespace {

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override { ConsoleReporter::ReportRuns(runs); }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("noop", [](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(state.range(0));
    })->Arg(1);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
