// One minute of measurements and its line in the daily measurement files:
// the seventeen columns, the header line, the writer and the lenient reader
// that also accepts the older fourteen-column lines.
#pragma once

#include "base/Time.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

struct MinuteRow {
    TimePoint minute = 0;          // start of the minute (whole minute of Unix time)
    int64_t pressure = 0;          // highest pressure level of the minute: 0, 1, 2
    double swapInMB = 0;           // MiB swapped in during the minute
    double swapOutMB = 0;          // MiB swapped out
    double compressionsPerSec = 0; // mean over the measured part of the minute
    double decompressionsPerSec = 0;
    double pageoutMB = 0;      // MiB paged out
    double swapUsedGB = 0;     // GiB of swap in use, latest reading
    double ramUsedPercent = 0; // 0…100, latest reading
    double wiredGB = 0;        // GiB wired, latest reading
    int64_t heavyJobs = 0;     // most heavy jobs running at once
    std::string heavyKinds;    // sorted kinds joined with "+"
    bool strained = false;
    std::string suspect; // "name +N MB" or empty
    double mainLagMs = 0;
    double timerLagMs = 0;
    double sampleGapS = 0;

    bool operator==(const MinuteRow&) const = default;

    // The header line of the measurement files (no line end).
    static const std::string header;

    // The row as one CSV line, without a line end.
    std::string csv() const;

    // Reads one CSV line of 14 or 17 fields; no value for the header, a line
    // with another field count, or an unreadable minute or pressure.
    static std::optional<MinuteRow> fromCSV(std::string_view line);

    // The one time-stamp format of text files and payloads:
    // "YYYY-MM-DDTHH:MM:SSZ" in UTC, whole seconds.
    static std::string iso(TimePoint t);
    static std::optional<TimePoint> parseIso(std::string_view text);
};

} // namespace tolvane
