// The battery: property dictionaries → BatteryInfo, and power_supply trees.
#include "inventory/BatteryInfo.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>

using namespace tolvane;
using nlohmann::json;

namespace {
// Checks how a BatteryInfo is filled from two kinds of input: parse merges a registry dictionary
// with an optional power-source dictionary, and read maps a power_supply tree to the same fields.
// An empty optional stands for an unknown value throughout, which the tests keep apart from false
// and zero. This helper builds the expected results by position; it leaves designCycles unset, so
// tests that need it assign it afterwards. The percentage derived from the two capacities is
// tested separately.
BatteryInfo info(std::optional<std::string> health, std::optional<long long> cycles, std::optional<long long> design,
                 std::optional<long long> full, std::optional<long long> charge, std::optional<bool> charging,
                 std::optional<bool> ac) {
    BatteryInfo b;
    b.health = std::move(health);
    b.cycleCount = cycles;
    b.designCapacity = design;
    b.fullChargeCapacity = full;
    b.chargePercent = charge;
    b.isCharging = charging;
    b.onAC = ac;
    return b;
}
} // namespace

TEST(BatteryInfo, ParseTakesEachFieldFromItsSourceInOrderOfPreference) {
    // With no data from either side the result is no battery at all, not a BatteryInfo with empty
    // fields.
    EXPECT_EQ(BatteryInfo::parse(json::object(), std::nullopt), std::nullopt);

    // Registry unreadable (empty) but a power source: only its fields.
    const json source = {{"Type", "InternalBattery"},
                         {"Current Capacity", 50},
                         {"Max Capacity", 80},
                         {"Is Charging", true},
                         {"Power Source State", "Battery Power"},
                         {"BatteryHealth", "Good"}};
    // The charge is current over maximum, 50 / 80 = 62.5 %, rounded up to 63. "Battery Power"
    // makes the AC flag false rather than unknown.
    EXPECT_EQ(BatteryInfo::parse(json::object(), source), info("Good", {}, {}, {}, 63, true, false));

    // The fraction of 12.9 cycles is cut off, giving 12. The nominal capacity inside BatteryData
    // (4800) is preferred to the one at the top level (4700).
    const json registry = {{"CycleCount", 12.9},
                           {"DesignCycleCount9C", 1000},
                           {"BatteryData", {{"DesignCapacity", 5100}, {"NominalChargeCapacity", 4800}}},
                           {"NominalChargeCapacity", 4700},
                           {"IsCharging", false},
                           {"ExternalConnected", true}};
    // The source contradicts the registry on charging and on AC, and the registry wins both times.
    // A maximum of 0 must leave the charge unknown instead of being divided by.
    auto parsed = BatteryInfo::parse(registry, json{{"Is Charging", true},
                                                    {"Power Source State", "Battery Power"},
                                                    {"Current Capacity", 1},
                                                    {"Max Capacity", 0}});
    BatteryInfo expected = info({}, 12, 5100, 4800, {}, false, true);
    expected.designCycles = 1000;
    EXPECT_EQ(parsed, expected);

    // Adding the two top-level keys shows their rank: 5200 replaces the 5100 from BatteryData, and
    // 4900 replaces its 4800. With the charging and AC keys erased and no power source to fall
    // back on, both flags become unknown, not false.
    json more = registry;
    more["DesignCapacity"] = 5200;
    more["AppleRawMaxCapacity"] = 4900;
    more["CycleCount"] = true; // a boolean is not a number
    more.erase("ExternalConnected");
    more.erase("IsCharging");
    parsed = BatteryInfo::parse(more, std::nullopt);
    expected = info({}, {}, 5200, 4900, {}, {}, {});
    expected.designCycles = 1000;
    EXPECT_EQ(parsed, expected);

    // Without BatteryData the registry's own nominal capacity is the last choice.
    EXPECT_EQ(BatteryInfo::parse(json{{"NominalChargeCapacity", 4700}, {"BatteryData", "x"}},
                                 json{{"Power Source State", "UPS Power"}, {"BatteryHealth", 3}}),
              info({}, {}, {}, 4700, {}, {}, false));
}

// The dictionaries come from the system as they are: a value of the wrong kind
// counts as missing and never fails the whole reading.
TEST(BatteryInfo, ParseTakesValuesOfTheWrongKindAsMissing) {
    // Numbers of an odd size are still numbers: -3.7 is cut toward zero to -3, and an unsigned
    // value too large for long long is clamped to its maximum. The integer 1 isn't accepted as a
    // boolean, nor is the text "yes".
    const json registry = {{"CycleCount", "12"},     {"DesignCycleCount9C", nullptr},
                           {"DesignCapacity", -3.7}, {"AppleRawMaxCapacity", 18446744073709551615ULL},
                           {"IsCharging", 1},        {"ExternalConnected", "yes"}};
    // A current capacity given as text leaves no charge to compute, although the maximum is a
    // proper number.
    const json source = {{"Current Capacity", "50"},
                         {"Max Capacity", 80},
                         {"Power Source State", 1},
                         {"Is Charging", nullptr},
                         {"BatteryHealth", nullptr}};
    BatteryInfo expected = info({}, {}, -3, std::numeric_limits<long long>::max(), {}, {}, {});
    EXPECT_EQ(BatteryInfo::parse(registry, source), expected);

    // A registry that is not a dictionary gives nothing, the power source still does.
    EXPECT_EQ(BatteryInfo::parse(json::array({1, 2}), json{{"Current Capacity", 40}, {"Max Capacity", 80.0}}),
              info({}, {}, {}, {}, 50, {}, {}));
}

TEST(BatteryInfo, CapacityPercentRoundsHalvesAwayFromZeroAndNeedsADesignCapacity) {
    struct Case {
        std::optional<long long> design, full, percent;
    };
    // 101 of 200 is 50.5 % and gives 51, 99 of 200 is 49.5 % and gives 50. The result isn't capped
    // at 100: 4100 of 4000 is 102.5 % and gives 103. A zero, negative or missing design capacity
    // gives no percentage.
    for (const Case& c : std::vector<Case>{{5000, 4500, 90},
                                           {200, 101, 51},
                                           {200, 99, 50},
                                           {4000, 4100, 103},
                                           {0, 4500, std::nullopt},
                                           {-5, 4500, std::nullopt},
                                           {std::nullopt, 4500, std::nullopt},
                                           {5000, std::nullopt, std::nullopt}}) {
        BatteryInfo b;
        b.designCapacity = c.design;
        b.fullChargeCapacity = c.full;
        EXPECT_EQ(b.capacityPercent(), c.percent) << c.design.value_or(-1) << " " << c.full.value_or(-1);
    }
}

// Charging, discharging, full and no-battery machines as the kernel lists them.
TEST(BatteryInfo, ReadMapsPowerSupplyTrees) {
    using Tree = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Tree files;
        std::optional<BatteryInfo> expected;
    };
    // Charges in µAh become mAh, so 5000000 gives 5000. Energies are first divided by the design
    // voltage: 57000000 µWh at 11400000 µV is 5 Ah, or 5000 mAh. Without a capacity file the
    // charge is the present amount over the full one, 22800000 / 45600000 = 50 %. A "Full" status
    // implies AC even with no charger listed, whereas an "Unknown" status leaves both flags empty.
    // A battery whose scope is "Device" belongs to a peripheral and doesn't count.
    const std::vector<Case> cases = {
        {"charging",
         {{"BAT0/type", "Battery\n"},
          {"BAT0/status", "Charging\n"},
          {"BAT0/capacity", "42\n"},
          {"BAT0/cycle_count", "321\n"},
          {"BAT0/charge_full_design", "5000000\n"},
          {"BAT0/charge_full", "4500000\n"},
          {"BAT0/health", "Good\n"},
          {"AC/type", "Mains\n"},
          {"AC/online", "1\n"}},
         info("Good", 321, 5000, 4500, 42, true, true)},
        {"discharging, energy in µWh",
         {{"ucsi-source-psy-USBC000:001/type", "USB\n"},
          {"ucsi-source-psy-USBC000:001/online", "0\n"},
          {"ADP1/type", "Mains\n"},
          {"ADP1/online", "0\n"},
          {"BAT1/type", "Battery\n"},
          {"BAT1/status", "Discharging\n"},
          {"BAT1/energy_full_design", "57000000\n"},
          {"BAT1/energy_full", "45600000\n"},
          {"BAT1/energy_now", "22800000\n"},
          {"BAT1/voltage_min_design", "11400000\n"},
          {"BAT1/health", "Unknown\n"}},
         info({}, {}, 5000, 4000, 50, false, false)},
        {"full, no charger listed",
         {{"BAT0/type", "Battery\n"},
          {"BAT0/scope", "System\n"},
          {"BAT0/status", "Full\n"},
          {"BAT0/capacity", "100\n"}},
         info({}, {}, {}, {}, 100, false, true)},
        {"status unknown",
         {{"BAT0/type", "Battery\n"},
          {"BAT0/status", "Unknown\n"},
          {"BAT0/charge_now", "1500000\n"},
          {"BAT0/charge_full", "3000000\n"}},
         info({}, {}, {}, 3000, 50, {}, {})},
        {"no battery, only a mouse's",
         {{"AC/type", "Mains\n"},
          {"AC/online", "1\n"},
          {"hidpp_battery_0/type", "Battery\n"},
          {"hidpp_battery_0/scope", "Device\n"},
          {"hidpp_battery_0/capacity", "80\n"}},
         std::nullopt},
        {"empty class folder", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh folder, so that no supply from an earlier tree can leak into the
        // next.
        test::TempDir dir;
        ::mkdir((dir.path() + "/sys").c_str(), 0755);
        for (const auto& [file, contents] : c.files) dir.write("sys/class/power_supply/" + file, contents);
        EXPECT_EQ(BatteryInfo::read(platform::Root(dir.path())), c.expected) << c.name;
    }
    // A root that doesn't exist must read as no battery, not as an error.
    EXPECT_EQ(BatteryInfo::read(platform::Root("/nonexistent-root")), std::nullopt);
}
