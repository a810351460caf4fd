// Cost of one full process analysis over this machine's processes, in the
// steady state of a long-running analyzer, and of a whole tick (reading and
// analysis together).
#include "ProcessAnalyzer.hpp"

#include <benchmark/benchmark.h>

using namespace tolvane;

static void BM_AnalyzeOnce(benchmark::State& state) {
    ProcessReader::ArgumentCache cache;
    const auto records = ProcessReader::readAll(cache);
    ProcessAnalyzer analyzer;
    TimePoint now = Time::now();
    analyzer.analyze(records, {}, now);
    for (auto _ : state) {
        now += 10;
        auto snapshot = analyzer.analyze(records, {}, now);
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["processes"] = double(records.size());
}
BENCHMARK(BM_AnalyzeOnce)->Unit(benchmark::kMillisecond);

static void BM_RunTick(benchmark::State& state) {
    ProcessAnalyzer analyzer;
    TimePoint now = Time::now();
    analyzer.run({}, now);
    for (auto _ : state) {
        now += 10;
        auto snapshot = analyzer.run({}, now);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_RunTick)->Unit(benchmark::kMillisecond);
