// The compact machine state shared with coding agents through
// agents/status.json: memory and swap use, swap traffic, pressure, the health
// score, strain, the optimization profile, the largest work groups and the
// running agent sessions. Its builder, MachineStatusReader, fills it.
#pragma once

#include "base/Time.hpp"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct MachineStatus {
    TimePoint measuredAt = 0;            // time of the system reading
    std::string source;                  // "app" or "direct"
    double ramTotalGB = 0;               // GiB, not rounded
    double ramUsedPercent = 0;           // whole percent, at most 100
    double swapUsedGB = 0;               // GiB, one decimal
    std::optional<double> swapMBPerMin;  // swap-in + swap-out, MiB per minute, whole
    std::optional<std::string> pressure; // "normal", "warning", "critical"
    std::optional<int64_t> healthScore;  // 0…100
    std::optional<bool> strained;
    std::string profile;                    // the optimization profile's name
    double freezeWarningMBPerMin = 0;       // the profile's severe swap rate
    std::vector<std::string> topGroups;     // at most five "name: size" lines
    std::vector<std::string> agentSessions; // "tool (folder): size" lines
    std::optional<double> windowSeconds;    // sampling window of a "direct" status

    // Seconds from measuredAt to now, rounded half away from zero; 0 when negative.
    int64_t dataAge(TimePoint now) const;

    // True when the pressure is known and not "normal", or the rate is known and
    // at least strainMB; absent when both are absent; false otherwise.
    static std::optional<bool> strainedFrom(const std::optional<std::string>& pressure,
                                            std::optional<double> swapMBPerMin, double strainMB);

    // The file form: the field names as keys, absent optionals left out,
    // measuredAt a whole-second ISO-8601 date. Reading refuses a missing
    // required key, a value of the wrong kind, a non-finite number or a date in
    // another form; null reads as a missing key, unknown keys are ignored.
    nlohmann::json toJSON() const;
    static std::optional<MachineStatus> fromJSON(const nlohmann::json& value);

    bool operator==(const MachineStatus&) const = default;
};

// The file agents/status.json.
namespace MachineStatusJSON {
// Compact JSON with sorted keys; no value when a number is not finite.
std::optional<std::string> encode(const MachineStatus& status);
std::optional<MachineStatus> decode(std::string_view bytes);
} // namespace MachineStatusJSON

} // namespace tolvane
