// The kernel's clocks: uptime and boot time.
#include "platform/Clocks.hpp"

#include "base/Numbers.hpp"
#include "base/Text.hpp"

#include <ctime>

namespace tolvane::platform {

namespace {
// Seconds and nanoseconds are joined into one double, so 5 s and 250,000,000 ns give 5.25. A clock
// that can't be read gives no value, which each caller handles in its own way.
std::optional<double> clockSeconds(clockid_t id) {
    timespec ts{};
    if (clock_gettime(id, &ts) != 0) return std::nullopt;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
} // namespace

// A failed read comes back as 0 here, unlike the other clock functions, which pass on the missing
// value.
double monotonicSeconds() { return clockSeconds(CLOCK_MONOTONIC).value_or(0); }

std::optional<double> secondsSinceBoot() { return clockSeconds(CLOCK_BOOTTIME); }

std::optional<TimePoint> bootTimeFromClocks() {
    const auto wall = clockSeconds(CLOCK_REALTIME);
    const auto sinceBoot = clockSeconds(CLOCK_BOOTTIME);
    if (!wall || !sinceBoot) return std::nullopt;
    const double boot = *wall - *sinceBoot;
    // A wall clock set close to 1970 can lie behind the uptime: 100 s of wall time less 300 s
    // since boot gives −200, which is no boot time. bootTime() then turns to /proc/stat.
    if (!(boot > 0)) return std::nullopt;
    return boot;
}

std::optional<TimePoint> parseBootTime(std::string_view procStat) {
    for (auto line : Text::split(procStat, '\n')) {
        if (!line.starts_with("btime ")) continue;
        const auto value = Numbers::parseInteger(Text::trim(line.substr(6)));
        // The first "btime " line decides: when its number is unreadable, zero or negative, no
        // later line is tried.
        if (!value || *value <= 0) return std::nullopt;
        return double(*value);
    }
    return std::nullopt;
}

std::optional<TimePoint> readBootTime(const Root& root) {
    const auto text = root.read("/proc/stat");
    if (!text) return std::nullopt;
    return parseBootTime(*text);
}

std::optional<TimePoint> bootTime(const Root& root) {
    if (auto t = bootTimeFromClocks()) return t;
    return readBootTime(root);
}

} // namespace tolvane::platform
