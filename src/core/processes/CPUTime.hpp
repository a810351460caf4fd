// The CPU time of a process record: clock ticks as the kernel counts them,
// turned into nanoseconds.
#pragma once

#include <cstdint>

namespace tolvane::ProcessReader {

// CPU time units to nanoseconds: the units are divided by `denominator`
// first, then multiplied by `numerator`, in 64-bit integers. A denominator
// of 0 counts as 1.
struct Timebase {
    uint64_t numerator = 1;
    uint64_t denominator = 1;
};
Timebase timebase();
uint64_t cpuNanos(uint64_t units, Timebase timebase);

} // namespace tolvane::ProcessReader
