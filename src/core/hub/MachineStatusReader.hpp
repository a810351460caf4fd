// Builds the machine status shared with agents, in one place, so its fields
// mean the same whichever process measured them: the application from its
// latest samples, tolvane-mcp from a reading of its own and the swap counters
// it keeps reading in the background.
#pragma once

#include "hub/MachineStatus.hpp"
#include "inventory/OptimizationProfile.hpp"
#include "platform/Clocks.hpp"
#include "platform/Root.hpp"
#include "processes/ProcessSnapshot.hpp"
#include "readings/SystemMetrics.hpp"
#include "readings/Thresholds.hpp"
#include "readings/VMStats.hpp"

#include <deque>
#include <mutex>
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

// Recent counter readings of a long-lived process, so that a swap rate is
// there when asked for without sampling for a second first. Readings are
// stamped with a monotonic clock; safe to use from several threads.
class CounterHistory final {
  public:
    // A window between two readings: the newest, taken at most maxAge before
    // the question, and the oldest one between minWindow and maxWindow before it.
    static constexpr double maxAge = 5, minWindow = 1, maxWindow = 10;
    // While the history is younger than minWindow (the process's first
    // second), a window down to this length stands in. A shorter one would
    // turn a single swapped page into tens of MB per minute, so below it
    // there is no rate at all.
    static constexpr double shortestWindow = 0.25;
    static constexpr size_t kept = 8;

    struct Window {
        VMCounters before, after;
        double seconds = 0; // after − before
        double endedAt = 0; // when `after` was read
    };

    void add(double at, const VMCounters& counters);
    // Pure over the readings held: the widest window of at least `shortest`
    // seconds; no value when none fits.
    std::optional<Window> window(double now, double shortest = minWindow) const;

  private:
    mutable std::mutex mutex_;
    std::deque<std::pair<double, VMCounters>> readings_; // oldest first
};

// A direct status whose swap rate comes from `history`, answered at once: it
// never waits for a reading. When the history holds no window, one fresh
// reading stamped `now` is added; a history still younger than a second then
// gives its rate over the shorter window it has (down to shortestWindow),
// and one younger still gives no swap rate and no window, as a status of
// which part is not yet measured. `now` is on the monotonic clock the
// history's stamps use; the system and counter readings come from `root`.
std::optional<MachineStatus> fromHistory(CounterHistory& history, const OptimizationProfile& profile,
                                         const Thresholds& thresholds, double now = platform::monotonicSeconds(),
                                         const platform::Root& root = platform::Root());

} // namespace tolvane::MachineStatusReader
