// One reading of the machine's changing state for the machine page: battery,
// displays, time since boot, thermal state, low-power mode and free disk.
// Nothing here is stored or shared with agents.
#pragma once

#include "inventory/BatteryInfo.hpp"
#include "inventory/DisplayInfo.hpp"
#include "base/Time.hpp"
#include "platform/Root.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct MacLive {
    std::optional<BatteryInfo> battery; // none without an internal battery
    std::vector<DisplayInfo> displays;  // active displays in the system's order
    std::optional<double> uptime;       // seconds since boot
    std::string thermal = "unknown";    // "nominal", "fair", "serious", "critical", "unknown"
    bool lowPowerMode = false;
    std::optional<std::uint64_t> diskFree; // bytes of "/" available to the user

    bool operator==(const MacLive&) const = default;

    // Reads everything afresh (the kernel's files under `root`); meant for a
    // background thread. Never fails: what cannot be read stays absent.
    static MacLive read(TimePoint now, const platform::Root& root = platform::Root());

    // The ACPI platform profile ("low-power", "balanced", "performance", …) → low-power mode.
    static bool isLowPowerProfile(std::string_view profile);
};

} // namespace tolvane
