// Reads /sys/class/power_supply: the first system battery and whether any
// charger (mains, USB, wireless) is online.
#include "platform/PowerSupply.hpp"

#include "base/Files.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "platform/Root.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace tolvane::platform {

namespace {

// Joined to supply and attribute names by attribute(), and resolved under the given root, so a
// fixture tree can stand in for the real folder.
const std::string classFolder = "/sys/class/power_supply";

std::optional<std::string> attribute(const Root& root, const std::string& supply, const char* name) {
    return root.readTrimmed(classFolder + "/" + supply + "/" + name);
}

// No value both when the attribute is missing and when its text does not parse as an integer, so
// callers can fall through to the next source in either case.
std::optional<long long> number(const Root& root, const std::string& supply, const char* name) {
    const auto text = attribute(root, supply, name);
    return text ? Numbers::parseInteger(*text) : std::nullopt;
}

// The prefix test also takes longer type names such as "USB_PD".
bool isCharger(std::string_view type) { return type == "Mains" || type == "Wireless" || type.starts_with("USB"); }

// Capacities in mAh, as the battery's own registry would give them: charge
// files are in µAh; energy files (µWh) go through the design minimum voltage
// (µV), and stay in mWh when the battery does not report it.
std::optional<double> milliampHours(const Root& root, const std::string& bat, const char* charge, const char* energy) {
    // A charge of 5000000 µAh gives 5000 mAh. A missing or negative charge falls through to the
    // energy file.
    if (const auto c = number(root, bat, charge); c && *c >= 0) return double(*c) / 1000.0;
    const auto e = number(root, bat, energy);
    if (!e || *e < 0) return std::nullopt;
    // µWh divided by µV is Ah, hence the factor 1000: 50000000 µWh at 11400000 µV gives about 4386
    // mAh. The voltage must be above 0 because it is the divisor.
    if (const auto v = number(root, bat, "voltage_min_design"); v && *v > 0) return double(*e) / double(*v) * 1000.0;
    return double(*e) / 1000.0;
}

} // namespace

// One pass over the supplies picks the battery and combines the chargers; the battery's attributes
// are then read one by one. An attribute that is missing leaves its key out instead of writing a
// default.
std::optional<BatteryProperties> batteryProperties(const Root& root) {
    std::vector<std::string> names = Files::list(root.path(classFolder));
    // The loop below keeps the first battery it meets, so sorting makes that choice independent of
    // the listing order: BAT0 wins over BAT1.
    std::sort(names.begin(), names.end());

    std::optional<std::string> battery;
    std::optional<bool> chargerOnline; // none when the machine lists no charger at all
    for (const auto& name : names) {
        const auto type = attribute(root, name, "type");
        // A supply without a scope file compares unequal to "Device" and is kept.
        if (!type || attribute(root, name, "scope") == "Device") continue;
        if (*type == "Battery") {
            if (!battery) battery = name;
        } else if (isCharger(*type)) {
            // One online charger is enough: once true the value stays true, while a listed but
            // offline charger turns none into false.
            chargerOnline = chargerOnline.value_or(false) || attribute(root, name, "online") == "1";
        }
    }
    if (!battery) return std::nullopt;
    const std::string& bat = *battery;

    BatteryProperties p;
    nlohmann::json& registry = p.registry;
    if (const auto cycles = number(root, bat, "cycle_count"); cycles && *cycles >= 0) registry["CycleCount"] = *cycles;
    if (const auto design = milliampHours(root, bat, "charge_full_design", "energy_full_design"))
        registry["DesignCapacity"] = *design;
    if (const auto full = milliampHours(root, bat, "charge_full", "energy_full"))
        registry["AppleRawMaxCapacity"] = *full;

    const std::string status = attribute(root, bat, "status").value_or("Unknown");
    const bool known = status == "Charging" || status == "Discharging" || status == "Full" || status == "Not charging";
    // Without a recognised status neither charging key is written, so an unknown state is not
    // reported as "not charging".
    if (known) registry["IsCharging"] = status == "Charging";
    if (chargerOnline) registry["ExternalConnected"] = *chargerOnline;

    nlohmann::json source = {{"Type", "InternalBattery"}};
    // The pairs below are alternatives, and each keeps both figures in one unit. Only their ratio
    // gives the charge level: 3000000 of 4000000 µAh is 75 of 100.
    if (const auto percent = number(root, bat, "capacity")) {
        source["Current Capacity"] = *percent;
        source["Max Capacity"] = 100;
    } else if (const auto now = number(root, bat, "charge_now"), full = number(root, bat, "charge_full"); now && full) {
        source["Current Capacity"] = *now;
        source["Max Capacity"] = *full;
    } else if (const auto enow = number(root, bat, "energy_now"), efull = number(root, bat, "energy_full");
               enow && efull) {
        source["Current Capacity"] = *enow;
        source["Max Capacity"] = *efull;
    }
    if (known) {
        source["Is Charging"] = status == "Charging";
        // "Not charging" is a charger holding the battery below full.
        source["Power Source State"] = status == "Discharging" ? "Battery Power" : "AC Power";
    }
    if (const auto health = attribute(root, bat, "health"); health && !health->empty() && *health != "Unknown")
        source["BatteryHealth"] = Text::sanitizeUTF8(*health);
    p.powerSource = std::move(source);
    return p;
}

} // namespace tolvane::platform
