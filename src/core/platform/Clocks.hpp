// The kernel's clocks: uptime that stops during suspend, and the boot time.
#pragma once

#include "base/Time.hpp"
#include "platform/Root.hpp"

#include <optional>
#include <string_view>

namespace tolvane::platform {

// CLOCK_MONOTONIC in seconds: does not advance while the machine sleeps, so a
// wall-clock interval longer than it shows a sleep.
double monotonicSeconds();

// CLOCK_BOOTTIME in seconds: the clock that process start times in /proc
// count (see ProcessRecord::startTicks); no value when it can't be read.
std::optional<double> secondsSinceBoot();

// CLOCK_REALTIME − CLOCK_BOOTTIME: when the machine booted, with the
// fraction of a second; no value when either clock can't be read.
std::optional<TimePoint> bootTimeFromClocks();

// The "btime" line of /proc/stat (whole seconds).
std::optional<TimePoint> parseBootTime(std::string_view procStat);
// /proc/stat under a root.
std::optional<TimePoint> readBootTime(const Root& root = Root());

// When the machine booted: the clocks, else /proc/stat under `root`; no value
// when neither answers.
std::optional<TimePoint> bootTime(const Root& root = Root());

} // namespace tolvane::platform
