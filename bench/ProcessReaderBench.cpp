// Cost of reading this machine's process table: the steady state of a
// monitor's tick (a tracker that keeps the stat files open, as the app's
// analysis reads), the same through the plain path-and-argument cache, and a
// first reading.
#include "processes/ProcessReader.hpp"

#include <benchmark/benchmark.h>

using namespace tolvane;

static void BM_ReadAllWarm(benchmark::State& state) {
    ProcessReader::raiseFileLimit(); // as the app does at start
    ProcessReader::Tracker tracker(true);
    ProcessReader::readAll(tracker);
    size_t count = 0;
    for (auto _ : state) {
        auto records = ProcessReader::readAll(tracker);
        count = records.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["processes"] = double(count);
    state.counters["open_files"] = double(tracker.openFiles());
}
BENCHMARK(BM_ReadAllWarm)->Unit(benchmark::kMillisecond);

static void BM_ReadAllWarmNoOpenFiles(benchmark::State& state) {
    ProcessReader::Tracker tracker(false);
    ProcessReader::readAll(tracker);
    for (auto _ : state) {
        auto records = ProcessReader::readAll(tracker);
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_ReadAllWarmNoOpenFiles)->Unit(benchmark::kMillisecond);

static void BM_ReadAllWarmCacheOnly(benchmark::State& state) {
    ProcessReader::ArgumentCache cache;
    ProcessReader::readAll(cache);
    for (auto _ : state) {
        auto records = ProcessReader::readAll(cache);
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_ReadAllWarmCacheOnly)->Unit(benchmark::kMillisecond);

static void BM_ReadAllCold(benchmark::State& state) {
    for (auto _ : state) {
        ProcessReader::Tracker tracker(true);
        auto records = ProcessReader::readAll(tracker);
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_ReadAllCold)->Unit(benchmark::kMillisecond);
