// Folds the application's system and process samples into one minute row per
// wall-clock minute: pressure, swap traffic, compression, page-outs, fill
// levels, heavy jobs, whether the minute was strained, the likely cause at
// the start of a strained episode, and the responsiveness probe's lags.
// Finished rows go to the in-memory list of the last 24 hours and to the
// measurement store. Called from one thread (the application's main thread).
#pragma once

#include "base/Format.hpp"
#include "measurements/MeasurementStore.hpp"
#include "measurements/MinuteRow.hpp"
#include "processes/ProcessSnapshot.hpp"
#include "measurements/ResponsivenessProbe.hpp"
#include "readings/SystemMetrics.hpp"
#include "readings/VMStats.hpp"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tolvane {

class MeasurementRecorder final {
  public:
    // Swapped megabytes (in plus out) in one minute from which it is strained.
    static constexpr double strainSwapMB = 20.0;
    // Least footprint growth that names a suspect.
    static constexpr uint64_t suspectMinGrowth = 100 * Format::bytesPerMB;

    // Without a store rows stay in memory only. With one, `rows` starts with
    // the stored rows of the 24 hours before `now`.
    MeasurementRecorder(std::shared_ptr<MeasurementStore> store, TimePoint now);

    // One system tick: the snapshot and, when they could be read, the VM counters.
    void addSystem(const SystemSnapshot& snapshot, const std::optional<VMCounters>& counters);
    // One published process analysis.
    void addProcesses(const ProcessSnapshot& snapshot);

    // The likely cause as of `now`: the name whose footprint grew most (by at
    // least 100 MiB) over the footprint history, "name +N MB"; or empty.
    std::string currentSuspect(TimePoint now) const { return suspect(now); }
    std::string suspect(TimePoint at) const;

    // Rates of the latest counter interval that gave rates.
    const std::optional<VMRates>& lastRates() const { return lastRates_; }
    // Finished rows of the last 24 hours, oldest first.
    const std::vector<MinuteRow>& rows() const { return rows_; }

    // Source of the lag columns; set by the owner.
    const std::shared_ptr<ResponsivenessProbe>& probe() const { return probe_; }
    void setProbe(std::shared_ptr<ResponsivenessProbe> probe) { probe_ = std::move(probe); }

  private:
    void roll(TimePoint t);
    void finish(TimePoint minute);

    std::shared_ptr<MeasurementStore> store_;
    std::shared_ptr<ResponsivenessProbe> probe_;
    std::optional<TimePoint> lastSystemSample_;
    double sampleGap_ = 0;
    std::optional<std::pair<TimePoint, VMCounters>> lastCounters_;
    std::optional<VMRates> lastRates_;
    std::vector<MinuteRow> rows_;

    // The minute being accumulated.
    std::optional<TimePoint> minute_;
    int64_t pressure_ = 0;
    double swapIn_ = 0;  // MiB
    double swapOut_ = 0; // MiB
    double pageout_ = 0; // MiB
    double compressions_ = 0;
    double decompressions_ = 0;
    double seconds_ = 0;  // seconds of counter intervals in the minute
    double swapUsed_ = 0; // GiB, latest system sample
    double ramUsed_ = 0;  // percent, latest system sample
    double wired_ = 0;    // GiB, latest system sample
    int64_t heavy_ = 0;
    std::set<std::string> kinds_;

    // Footprint per name over the last 600 s, oldest first.
    std::deque<std::pair<TimePoint, std::map<std::string, uint64_t>>> footprints_;
};

} // namespace tolvane
