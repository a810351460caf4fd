// One reading of the internal battery, and the interpretation of the
// battery's properties, kept apart from the system so plain dictionaries
// drive it.
#pragma once

#include "platform/Root.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tolvane {

struct BatteryInfo {
    std::optional<std::string> health;           // power source "BatteryHealth"
    std::optional<long long> cycleCount;         // registry "CycleCount"
    std::optional<long long> designCycles;       // registry "DesignCycleCount9C"
    std::optional<long long> designCapacity;     // in the unit the registry reports (mAh here)
    std::optional<long long> fullChargeCapacity; // capacity at full charge today, same unit
    std::optional<long long> chargePercent;      // present charge, from the power source
    std::optional<bool> isCharging;
    std::optional<bool> onAC; // external power connected

    bool operator==(const BatteryInfo&) const = default;

    // Full-charge capacity as a percentage of the design capacity (may exceed
    // 100), rounded half away from zero; none without a design capacity above 0.
    std::optional<long long> capacityPercent() const;

    // The machine's battery, or none when it has no internal battery.
    static std::optional<BatteryInfo> read(const platform::Root& root = platform::Root());

    // `registry`: the battery's properties ("CycleCount", "DesignCycleCount9C",
    // "DesignCapacity", "AppleRawMaxCapacity", "NominalChargeCapacity",
    // "IsCharging", "ExternalConnected", "BatteryData" holding "DesignCapacity"
    // and "NominalChargeCapacity"). `powerSource`: the internal battery's
    // power-source description ("Current Capacity", "Max Capacity",
    // "Is Charging", "Power Source State", "BatteryHealth"). None when both are empty.
    static std::optional<BatteryInfo> parse(const nlohmann::json& registry,
                                            const std::optional<nlohmann::json>& powerSource);
};

} // namespace tolvane
