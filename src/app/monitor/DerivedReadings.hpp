// Readings the pages show, derived from the monitor's published state: the
// plain-language explanation of the current levels, an item's activity status
// and the time activity is judged at. Pure functions; the Monitor passes its
// state in.
#pragma once

#include "base/Time.hpp"
#include "measurements/BlackBox.hpp"
#include "processes/RAMBudget.hpp"
#include "readings/SystemMetrics.hpp"
#include "readings/Thresholds.hpp"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

namespace tolvane::DerivedReadings {

struct ExplanationInput {
    std::optional<SystemSnapshot> system;
    std::optional<Incident> lastIncident;
    std::optional<RAMBudget> budget;
    std::map<Metric, Level> levels;
    std::optional<uint64_t> wiredRise;
    TimePoint now = 0;
};
QString explanation(const ExplanationInput& input);

enum class StatusColour { green, orange, secondary };
struct ActivityStatus {
    QString text;
    StatusColour colour = StatusColour::green;
    bool operator==(const ActivityStatus&) const = default;
};
ActivityStatus status(double cpu, TimePoint lastActive, TimePoint now, double idleMinutes, TimePoint monitoringStart);

// The time the pages judge activity at: the latest reading's, so that an item
// is idle against the data that showed it, or the wall clock before any reading.
TimePoint readingTime(const std::optional<SystemSnapshot>& system, TimePoint processesRead, TimePoint wallClock);

} // namespace tolvane::DerivedReadings
