// Builds the machine status shared with agents, in one place, so its fields
// mean the same whichever process measured them: the application from its
// latest samples, tolvane-mcp from a reading of its own over about a second.
#pragma once

#include "hub/MachineStatus.hpp"
#include "inventory/OptimizationProfile.hpp"
#include "processes/ProcessSnapshot.hpp"
#include "readings/SystemMetrics.hpp"
#include "readings/Thresholds.hpp"
#include "readings/VMStats.hpp"

#include <optional>
#include <string>

namespace tolvane::MachineStatusReader {

// Swap traffic at or above this many MB per minute counts as strain.
inline constexpr double strainMBPerMin = 20;

// Pure: reads nothing but its arguments (and the language through the size
// formatter). `processes` may be null: no groups and no sessions then.
MachineStatus make(const SystemSnapshot& snapshot, const std::optional<VMRates>& rates,
                   const ProcessSnapshot* processes, const OptimizationProfile& profile, const Thresholds& thresholds,
                   const std::string& source, std::optional<double> windowSeconds);

// What a direct status is made of: one system reading (free disk of "/"
// included) and the swap rates over the sample window, absent when a counter
// reading failed, a counter went backwards or the window is zero.
struct DirectSample {
    SystemSnapshot snapshot;
    std::optional<VMRates> rates;
};

// Reads the counters, sleeps `sampleSeconds`, takes the system reading and the
// counters again. No value when the memory figures can't be read.
std::optional<DirectSample> sample(double sampleSeconds);

// A status measured by this process: `sample`, then `make` with source
// "direct" and the window as `windowSeconds`. Blocks for `sampleSeconds`.
std::optional<MachineStatus> direct(const OptimizationProfile& profile, const Thresholds& thresholds,
                                    double sampleSeconds);

} // namespace tolvane::MachineStatusReader
