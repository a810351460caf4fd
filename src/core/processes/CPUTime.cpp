// Clock ticks to nanoseconds.
#include "processes/CPUTime.hpp"

#include "platform/ProcFS.hpp"

namespace tolvane::ProcessReader {

Timebase timebase() {
    // Clock ticks to nanoseconds, exactly for every tick rate that divides 10^9.
    static const Timebase base{.numerator = uint64_t(1'000'000'000 / platform::ProcFS::clockTicks()), .denominator = 1};
    return base;
}

uint64_t cpuNanos(uint64_t units, Timebase base) {
    const uint64_t denominator = base.denominator == 0 ? 1 : base.denominator;
    return units / denominator * base.numerator;
}

} // namespace tolvane::ProcessReader
