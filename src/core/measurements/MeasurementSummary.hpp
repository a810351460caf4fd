// Work sessions and the plain-text report built from stored minute rows
// (the application's --measurement-summary mode prints the report).
#pragma once

#include "measurements/MinuteRow.hpp"
#include "base/Time.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

struct WorkSessionSummary {
    TimePoint start = 0; // minute of the first row
    TimePoint end = 0;   // minute of the last row + 60 s
    int64_t minutes = 0;
    int64_t strainedMinutes = 0;
    int64_t strainedWithHeavy = 0; // strained with heavyJobs > 0
    int64_t strainedResident = 0;  // strained with heavyJobs == 0
    int64_t overlapEpisodes = 0;   // runs of rows with heavyJobs >= 2
    int64_t maxHeavyJobs = 0;
    double swapIOMB = 0;
    std::vector<std::string> suspects; // up to three "name (count)"

    bool operator==(const WorkSessionSummary&) const = default;
};

namespace MeasurementSummary {

// Rows in any order, grouped into sessions split by pauses longer than `gap`
// seconds; oldest session first.
std::vector<WorkSessionSummary> sessions(std::vector<MinuteRow> rows, double gap);

// The Vietnamese report for the rows (the same text in every language
// setting), naming `folder` as where the data lies.
std::string report(const std::vector<MinuteRow>& rows, const std::string& folder);

} // namespace MeasurementSummary
} // namespace tolvane
