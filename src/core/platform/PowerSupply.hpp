// The battery and external power as the kernel's power_supply class reports
// them, put into the property dictionaries that BatteryInfo::parse reads.
#pragma once

#include "platform/Root.hpp"

#include <nlohmann/json.hpp>

#include <optional>

namespace tolvane::platform {

struct BatteryProperties {
    nlohmann::json registry = nlohmann::json::object();
    std::optional<nlohmann::json> powerSource;
};

// None when /sys/class/power_supply holds no system battery (batteries of
// attached devices such as mice do not count).
std::optional<BatteryProperties> batteryProperties(const Root& root = Root());

} // namespace tolvane::platform
