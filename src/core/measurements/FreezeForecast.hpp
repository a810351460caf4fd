// Early warning of a freeze from the trend of the swap rate in the incident
// recorder's ring: the last minute's swap rate is severe, or it is high, at
// least twice what it was two to three minutes earlier, and memory pressure
// is up. After a warning it stays silent for 15 minutes.
#pragma once

#include "measurements/BlackBox.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace tolvane {

struct FreezeForecast {
    static constexpr double severeMBPerMin = 3000;
    static constexpr double risingMBPerMin = 1000;
    static constexpr double cooldown = 900;

    std::optional<TimePoint> lastWarning;
    double severe = severeMBPerMin; // a recent average at or above it always warns
    double rising = risingMBPerMin; // least recent average for a warning on a rising trend

    FreezeForecast(double severe = severeMBPerMin, double rising = risingMBPerMin) : severe(severe), rising(rising) {}

    // The recent average swap rate (MB per minute) when a warning is due;
    // sets lastWarning then. Samples oldest first, as in the ring.
    std::optional<double> check(const std::vector<BlackBoxSample>& samples, TimePoint now);

    // (recent, earlier): means over the samples at most 60 s old (at least
    // three needed) and those 120 to 180 s old (0 when there are none).
    static std::optional<std::pair<double, double>> averages(const std::vector<BlackBoxSample>& samples, TimePoint now);
};

} // namespace tolvane
