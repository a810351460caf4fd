// Time points of the stored formats and the one ISO-8601 formatter they share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// Seconds since 1970-01-01 UTC, as the files and payloads store them.
using TimePoint = double;

// "Never": earlier than every real reading (0001-01-01 in the Julian calendar).
inline constexpr TimePoint distantPast = -62135769600.0;

namespace Time {

// The wall clock now.
TimePoint now();

// "YYYY-MM-DDTHH:MM:SSZ" in UTC; fractions of a second are dropped (floor).
std::string iso8601(TimePoint t);

// Parses exactly "YYYY-MM-DDTHH:MM:SSZ" (also accepts fractional seconds
// "…SS.fffZ" and a "+00:00" suffix); no value for anything else.
std::optional<TimePoint> parseISO8601(std::string_view text);

// Only the exact form iso8601() writes, "YYYY-MM-DDTHH:MM:SSZ": stores that keep
// whole seconds treat any other form (fractions, offsets) as damage.
std::optional<TimePoint> parseISO8601Strict(std::string_view text);

// strftime-style formatting in the local time zone, locale-free (only
// numeric conversions such as %Y %m %d %H %M %S are meaningful).
std::string formatLocal(TimePoint t, const char* pattern);

// The local calendar day "yyyy-MM-dd" (names of day files).
std::string localDay(TimePoint t);

// "yyyyMMdd-HHmmss" in local time: stamps in the names of set-aside and backup files.
std::string localStamp(TimePoint t);

// Start of the local day that contains t.
TimePoint startOfLocalDay(TimePoint t);

// Parses "yyyy-MM-dd" as the local midnight that begins the day.
std::optional<TimePoint> parseLocalDay(std::string_view day);

} // namespace Time
} // namespace tolvane
