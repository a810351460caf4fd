// The user's limits for swap, free disk, load and Claude Code sessions, the
// levels they give each metric, and the throttle that turns rising levels into
// notifications.
#pragma once

#include "readings/SystemMetrics.hpp"
#include "base/Time.hpp"

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

// Ordered by raw value; JSON as the integer.
enum class Level { ok = 0, warning = 1, critical = 2 };

namespace Levels {
std::optional<Level> fromRaw(int raw);
inline int rawValue(Level level) { return static_cast<int>(level); }
} // namespace Levels

// Declared in the order of the all-cases list; JSON as the raw text.
enum class Metric { pressure, swap, disk, load, claudeSessions, slowMac };

namespace Metrics {
inline constexpr std::array<Metric, 6> all = {Metric::pressure, Metric::swap,           Metric::disk,
                                              Metric::load,     Metric::claudeSessions, Metric::slowMac};
// "pressure", "swap", "disk", "load", "claudeSessions", "slowMac".
std::string_view rawValue(Metric metric);
std::optional<Metric> fromRaw(std::string_view raw);
// Localized display name; "Swap" stays as it is.
std::string name(Metric metric);
} // namespace Metrics

void to_json(nlohmann::json& j, Level level);
void from_json(const nlohmann::json& j, Level& level); // throws on anything but 0, 1, 2
void to_json(nlohmann::json& j, Metric metric);
void from_json(const nlohmann::json& j, Metric& metric); // throws on an unknown text

struct Thresholds {
    double swapYellowGB = 3.0;
    double swapRedGB = 6.0;
    double diskFreeYellowGB = 40.0;
    double diskFreeRedGB = 20.0;
    double load5Yellow = 16.0;
    double load5Red = 32.0;
    int sessionsYellow = 6;
    int sessionsRed = 10;
    double idleMinutes = 30.0;

    // One level per metric, always all six.
    std::map<Metric, Level> evaluate(const SystemSnapshot& snapshot, int sessionCount) const;

    // Fields still at the previous profile's default follow the new one; fields
    // the user changed are kept.
    Thresholds adopting(const Thresholds& newDefaults, const Thresholds& previousDefaults) const;

    // The stored form, under its Vietnamese keys ("swapVangGB", "phienDo", …).
    nlohmann::json toJSON() const;
    // All nine keys with finite numbers of the right kind (integers for the
    // session counts, within int), or no value.
    static std::optional<Thresholds> fromJSON(const nlohmann::json& json);

    bool operator==(const Thresholds&) const = default;
};

// Decides which rising levels become notifications: a metric is reported when
// its level rises, at most once per `interval` seconds.
class AlertThrottle final {
  public:
    explicit AlertThrottle(double interval = 1800) : interval_(interval) {}

    double interval() const { return interval_; }

    // The metrics to notify, in metric order. A metric missing from `levels` is ok.
    std::vector<std::pair<Metric, Level>> check(const std::map<Metric, Level>& levels, TimePoint now);

  private:
    double interval_;
    std::map<Metric, Level> previousLevel_;
    std::map<Metric, TimePoint> lastSent_;
};

} // namespace tolvane
