// Cost of reading this machine's process table: the steady state of a
// monitor's tick (paths and arguments cached) and a first reading.
#include "processes/ProcessReader.hpp"

#include <benchmark/benchmark.h>

using namespace tolvane;

static void BM_ReadAllWarm(benchmark::State& state) {
    ProcessReader::ArgumentCache cache;
    ProcessReader::readAll(cache);
    size_t count = 0;
    for (auto _ : state) {
        auto records = ProcessReader::readAll(cache);
        count = records.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["processes"] = double(count);
}
BENCHMARK(BM_ReadAllWarm)->Unit(benchmark::kMillisecond);

static void BM_ReadAllCold(benchmark::State& state) {
    for (auto _ : state) {
        ProcessReader::ArgumentCache cache;
        auto records = ProcessReader::readAll(cache);
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_ReadAllCold)->Unit(benchmark::kMillisecond);
