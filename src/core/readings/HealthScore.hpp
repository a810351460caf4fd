// One number from 0 to 100 for how well the machine is doing, and its verdict.
#pragma once

#include "base/Format.hpp"
#include "readings/SystemMetrics.hpp"
#include "readings/Thresholds.hpp"

#include <optional>
#include <string>

namespace tolvane::HealthScore {

// Swap traffic (bytes per second) below the first costs nothing; from the
// second on it costs the full 25 points.
inline constexpr double swapIOStart = 0.2 * Format::MB;
inline constexpr double swapIOFull = 5 * Format::MB;

// Pressure sets the base (100, 80, 60); swap traffic, the five-minute load and
// missing free disk take points off. `swapIO` is the latest swap-in + swap-out
// rate, absent while there is none yet.
int compute(const SystemSnapshot& snapshot, const Thresholds& thresholds, std::optional<double> swapIO);

// Localized one-line verdict of a score.
std::string summary(int score);

} // namespace tolvane::HealthScore
