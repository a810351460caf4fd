// Interpretation of the battery's properties into one BatteryInfo.
#include "inventory/BatteryInfo.hpp"

#include "base/Numbers.hpp"
#include "platform/PowerSupply.hpp"

#include <cmath>

namespace tolvane {

using nlohmann::json;

namespace {

const json* entry(const json& dictionary, const char* key) {
    if (!dictionary.is_object()) return nullptr;
    const auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &*it;
}

// Any kind of number, cut toward zero; anything else (booleans included) is missing.
std::optional<long long> wholeNumber(const json* value) {
    if (!value || !value->is_number()) return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<long long>();
    return Numbers::toInt64(value->get<double>());
}

std::optional<double> realNumber(const json* value) {
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<bool> boolean(const json* value) {
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<long long> roundedPercent(double part, double whole) {
    // Multiplying first keeps exact halves exact (4100 of 4000 is 102.5, not 102.4999…).
    const double percent = std::round(part * 100.0 / whole); // halves away from zero
    if (!std::isfinite(percent)) return std::nullopt;
    return Numbers::toInt64(percent);
}

} // namespace

std::optional<long long> BatteryInfo::capacityPercent() const {
    if (!designCapacity || *designCapacity <= 0 || !fullChargeCapacity) return std::nullopt;
    return roundedPercent(double(*fullChargeCapacity), double(*designCapacity));
}

std::optional<BatteryInfo> BatteryInfo::parse(const json& registry, const std::optional<json>& powerSource) {
    const bool registryEmpty = !registry.is_object() || registry.empty();
    if (registryEmpty && !powerSource) return std::nullopt;
    static const json none = json::object();
    const json& source = powerSource ? *powerSource : none;
    const json* dataEntry = entry(registry, "BatteryData");
    const json& data = dataEntry && dataEntry->is_object() ? *dataEntry : none;

    BatteryInfo info;
    info.cycleCount = wholeNumber(entry(registry, "CycleCount"));
    info.designCycles = wholeNumber(entry(registry, "DesignCycleCount9C"));
    info.designCapacity = wholeNumber(entry(registry, "DesignCapacity"));
    if (!info.designCapacity) info.designCapacity = wholeNumber(entry(data, "DesignCapacity"));
    info.fullChargeCapacity = wholeNumber(entry(registry, "AppleRawMaxCapacity"));
    if (!info.fullChargeCapacity) info.fullChargeCapacity = wholeNumber(entry(data, "NominalChargeCapacity"));
    if (!info.fullChargeCapacity) info.fullChargeCapacity = wholeNumber(entry(registry, "NominalChargeCapacity"));

    info.isCharging = boolean(entry(registry, "IsCharging"));
    if (!info.isCharging) info.isCharging = boolean(entry(source, "Is Charging"));
    info.onAC = boolean(entry(registry, "ExternalConnected"));
    if (!info.onAC) {
        if (const json* state = entry(source, "Power Source State"); state && state->is_string())
            info.onAC = state->get<std::string>() == "AC Power";
    }
    const auto current = realNumber(entry(source, "Current Capacity"));
    const auto maximum = realNumber(entry(source, "Max Capacity"));
    if (current && maximum && *maximum > 0) info.chargePercent = roundedPercent(*current, *maximum);
    if (const json* health = entry(source, "BatteryHealth"); health && health->is_string())
        info.health = health->get<std::string>();
    return info;
}

std::optional<BatteryInfo> BatteryInfo::read(const platform::Root& root) {
    const auto properties = platform::batteryProperties(root);
    if (!properties) return std::nullopt;
    return parse(properties->registry, properties->powerSource);
}

} // namespace tolvane
