// The verdict on a session's memory history.
#include "processes/MemoryGrowth.hpp"

#include <algorithm>
#include <cmath>

namespace tolvane::MemoryGrowth {

// Judges a memory history by the averages of three ten-minute windows, which smooths out single
// spikes. Both check() and wiredRise() need windows() to yield a value and both steps between
// averages to be large enough. Samples must be in time order, since the first is taken as the
// oldest and the last as the newest.
std::optional<std::array<uint64_t, 3>> windows(const TrendSamples& samples, TimePoint now) {
    const TimePoint start = now - 1800;
    if (samples.empty() || samples.front().first > start + 120) return std::nullopt;
    std::array<uint64_t, 3> sums{};
    std::array<uint64_t, 3> counts{};
    for (const auto& [time, value] : samples) {
        if (!(time >= start - 120 && time <= now)) continue;
        const double slot = std::trunc((time - start) / 600);
        // Samples up to 120 seconds before `start` count in the first window, and one exactly at
        // `now` (slot 3) in the last.
        const size_t index = slot <= 0 ? 0 : slot >= 2 ? 2 : size_t(slot);
        sums[index] += value;
        counts[index] += 1;
    }
    std::array<uint64_t, 3> averages{};
    for (size_t i = 0; i < 3; ++i) {
        // An empty window means no verdict, and the division below never meets a zero count.
        if (counts[i] == 0) return std::nullopt;
        averages[i] = sums[i] / counts[i];
    }
    return averages;
}

namespace {
// True when each window's average is at least `step` above the one before.
bool risesBy(const std::array<uint64_t, 3>& a, uint64_t step) {
    // The values are unsigned, so each order test must come before its subtraction, or a fall
    // would wrap into a huge rise.
    return a[1] >= a[0] && a[1] - a[0] >= step && a[2] >= a[1] && a[2] - a[1] >= step;
}
} // namespace

std::optional<GrowthKind> check(const TrendSamples& samples, TimePoint now) {
    if (samples.empty()) return std::nullopt;
    // Needs no history: a single sample is enough.
    if (samples.back().second >= largeLimit) return GrowthKind::large();
    const auto averages = windows(samples, now);
    if (!averages || !risesBy(*averages, minStep)) return std::nullopt;
    // Three averages span two steps: 500, 620 and 760 MB give (760 - 500) / 2 = 130 MB.
    return GrowthKind::growing(((*averages)[2] - (*averages)[0]) / 2);
}

std::optional<uint64_t> wiredRise(const TrendSamples& samples, TimePoint now) {
    const auto averages = windows(samples, now);
    if (!averages || !risesBy(*averages, wiredStep)) return std::nullopt;
    // The total over both steps, not halved as in check().
    return (*averages)[2] - (*averages)[0];
}

} // namespace tolvane::MemoryGrowth
