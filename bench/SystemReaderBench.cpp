// Cost of the readings the monitor takes every system tick.
#include "readings/SystemMetrics.hpp"
#include "readings/VMStats.hpp"

#include <benchmark/benchmark.h>

using namespace tolvane;

// The tick's snapshot with a cached disk, as the monitor takes it every 5 s.
static void SnapshotWithCachedDisk(benchmark::State& state) {
    const Disk disk = SystemReader::disk("/");
    for (auto _ : state) benchmark::DoNotOptimize(SystemReader::snapshot(disk));
}
BENCHMARK(SnapshotWithCachedDisk);

static void MemoryReading(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SystemReader::memory());
}
BENCHMARK(MemoryReading);

static void Pressure(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SystemReader::pressure());
}
BENCHMARK(Pressure);

static void Counters(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(VMCounters::read());
}
BENCHMARK(Counters);
