// Interpretation of the battery's properties into one BatteryInfo.
#include "inventory/BatteryInfo.hpp"

#include "base/JSONReader.hpp"
#include "base/Numbers.hpp"
#include "platform/PowerSupply.hpp"

#include <cmath>

namespace tolvane {

using nlohmann::json;

namespace {

// Any kind of number, cut toward zero; anything else (booleans included) is missing.
std::optional<long long> wholeNumber(const JSONReader& dictionary, const char* key) {
    // Trying the integer form first keeps large values exact, because a double holds whole numbers
    // exactly only up to 2^53. The double read is the fallback for what the integer read turns
    // down.
    if (const auto exact = dictionary.lenient<long long>(key)) return exact;
    if (const auto number = dictionary.lenient<double>(key)) return Numbers::toInt64(*number);
    return std::nullopt;
}

// Both callers make sure `whole` is above 0 before calling, so no division by zero happens here.
// 4100 of 4000 gives 102.5 and so 103.
std::optional<long long> roundedPercent(double part, double whole) {
    // Multiplying first keeps exact halves exact (4100 of 4000 is 102.5, not 102.4999…).
    const double percent = std::round(part * 100.0 / whole); // halves away from zero
    // A very large `part` can overflow to infinity when multiplied by 100, and such a result
    // counts as missing.
    if (!std::isfinite(percent)) return std::nullopt;
    return Numbers::toInt64(percent);
}

} // namespace

// A full-charge capacity of 4500 against a design capacity of 5000 gives 90.
std::optional<long long> BatteryInfo::capacityPercent() const {
    if (!designCapacity || *designCapacity <= 0 || !fullChargeCapacity) return std::nullopt;
    return roundedPercent(double(*fullChargeCapacity), double(*designCapacity));
}

std::optional<BatteryInfo> BatteryInfo::parse(const json& registry, const std::optional<json>& powerSource) {
    const bool registryEmpty = !registry.is_object() || registry.empty();
    if (registryEmpty && !powerSource) return std::nullopt;
    // The system's dictionaries are taken as they come: a value of the wrong
    // kind, or a dictionary that is none, counts as missing.
    static const json none = json::object();
    // The explicit reference return type avoids copying the dictionary, and `none` is static so
    // the fallback reference stays valid.
    const auto dictionary = [](const json& value) -> const json& { return value.is_object() ? value : none; };
    const json& registryObject = dictionary(registry);
    const auto dataEntry = registryObject.find("BatteryData");
    const JSONReader reg(registryObject);
    const JSONReader data(dataEntry != registryObject.end() ? dictionary(*dataEntry) : none);
    const JSONReader source(powerSource ? dictionary(*powerSource) : none);

    BatteryInfo info;
    info.cycleCount = wholeNumber(reg, "CycleCount");
    info.designCycles = wholeNumber(reg, "DesignCycleCount9C");
    info.designCapacity = wholeNumber(reg, "DesignCapacity");
    if (!info.designCapacity) info.designCapacity = wholeNumber(data, "DesignCapacity");
    // The first source that has a number wins: the raw maximum, then the nominal capacity inside
    // BatteryData, then the nominal one at the top level.
    info.fullChargeCapacity = wholeNumber(reg, "AppleRawMaxCapacity");
    if (!info.fullChargeCapacity) info.fullChargeCapacity = wholeNumber(data, "NominalChargeCapacity");
    if (!info.fullChargeCapacity) info.fullChargeCapacity = wholeNumber(reg, "NominalChargeCapacity");

    // The test is for presence, not truth: a registry value of false stands, and the power source
    // is asked only when the registry has none.
    info.isCharging = reg.lenient<bool>("IsCharging");
    if (!info.isCharging) info.isCharging = source.lenient<bool>("Is Charging");
    info.onAC = reg.lenient<bool>("ExternalConnected");
    if (!info.onAC) {
        // Any other state text means false, while a missing one leaves `onAC` unknown.
        if (const auto state = source.lenient<std::string>("Power Source State")) info.onAC = *state == "AC Power";
    }
    const auto current = source.lenient<double>("Current Capacity");
    const auto maximum = source.lenient<double>("Max Capacity");
    // The pair is used as a ratio, so 45 of 50 gives 90.
    if (current && maximum && *maximum > 0) info.chargePercent = roundedPercent(*current, *maximum);
    info.health = source.lenient<std::string>("BatteryHealth");
    return info;
}

std::optional<BatteryInfo> BatteryInfo::read(const platform::Root& root) {
    const auto properties = platform::batteryProperties(root);
    if (!properties) return std::nullopt;
    return parse(properties->registry, properties->powerSource);
}

} // namespace tolvane
