// hardware.json: derived values and the required keys.
#include "base/Files.hpp"
#include "inventory/HardwareInfo.hpp"
#include "inventory/HardwareScanner.hpp"
#include "inventory/HardwareStore.hpp"
#include "inventory/OptimizationProfile.hpp"
#include "HardwareSample.hpp"
#include "TestSupport.hpp"
#include "platform/MachineFeeds.hpp"
#include "platform/Root.hpp"
#include "platform/SystemFeeds.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace tolvane;

namespace {
using test::GiB;
// Checks the hardware record without reading a machine: one shared sample is altered or encoded to
// JSON, and edited copies of that JSON are decoded again. Decoding returns an optional that is
// empty when the input is refused, so a case changes one key and asks whether a record still comes
// out. The lambdas in both JSON tests copy the encoded object before an edit, which keeps one case
// from leaking into the next.
HardwareInfo sample() { return test::sampleHardware(); }
} // namespace

TEST(HardwareInfoTest, DerivedValues) {
    HardwareInfo h = sample();
    h.ramBytes = 8 * GiB;
    EXPECT_EQ(h.summary(), "LENOVO ThinkPad X1 Carbon Gen 9, 8 GB");
    h.ramBytes = 15 * GiB / 2; // 7.5 GiB
    // RAM is rounded to the nearest whole GiB, and an exact half goes up.
    EXPECT_EQ(h.ramGB(), 8);
    // One byte below the half, so the same rounding now goes down to 7.
    h.ramBytes = 7 * GiB + GiB / 2 - 1;
    EXPECT_EQ(h.ramGB(), 7);
}

TEST(HardwareInfoTest, JsonRequiresTheFourteenKeys) {
    const HardwareInfo h = sample();
    const nlohmann::json j = h.toJSON();
    EXPECT_EQ(j["scannedAt"], "2025-12-16T00:00:00Z");
    EXPECT_FALSE(j.contains("gpuCores")); // absent optionals are left out, never null
    EXPECT_FALSE(j.contains("modelYear"));
    // The right side is a plain record, so this also fails when decoding returns nothing.
    EXPECT_EQ(HardwareInfo::fromJSON(j), h);

    const auto decodes = [&](auto edit) {
        nlohmann::json copy = j;
        edit(copy);
        return HardwareInfo::fromJSON(copy).has_value();
    };
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c.erase("tools"); }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c.erase("scannedAt"); }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["scannedAt"] = "yesterday"; }));
    // The byte count is unsigned, so a negative number has no valid reading.
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["ramBytes"] = -1; }));
    // Flags must be JSON booleans; 0 is not taken as false.
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["appleSilicon"] = 0; }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["tools"] = {1}; }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["gpuCores"] = "ten"; }));
    // The key is optional, but an entry in it without a path still refuses the whole record.
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["toolDetails"] = {{{"name", "Docker"}}}; }));
    // For an optional key null means the same as leaving it out.
    EXPECT_TRUE(decodes([](nlohmann::json& c) { c["gpuCores"] = nullptr; }));
    // Unknown keys are ignored, so a file with extra entries still loads.
    EXPECT_TRUE(decodes([](nlohmann::json& c) { c["somethingNew"] = 1; }));

    nlohmann::json withMemory = j;
    withMemory["memoryType"] = "LPDDR4X";
    withMemory["gpuCores"] = 10;
    auto decoded = HardwareInfo::fromJSON(withMemory);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->memoryType, "LPDDR4X");
    EXPECT_EQ(decoded->gpuCores, 10);
}

TEST(HardwareInfoTest, JsonFieldEdges) {
    const nlohmann::json j = sample().toJSON();
    const auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json copy = j;
        copy[key] = std::move(value);
        return HardwareInfo::fromJSON(copy);
    };
    // Wrong types, nulls for required keys and numbers that do not fit. 2147483648 and -2147483649
    // lie one step outside a 32-bit int at either end.
    const std::pair<const char*, nlohmann::json> refused[] = {
        {"model", nullptr},
        {"tools", nullptr},
        {"diskInternal", nullptr},
        {"schema", 2.5},
        {"schema", 2147483648LL},
        {"performanceCores", "4"},
        {"ramBytes", 1.5},
        {"diskBytes", "512"},
        {"modelYear", 2023.5},
        {"gpuCores", -2147483649LL},
        {"smartCapable", "yes"},
        {"macOSBuild", 6},
        {"toolDetails", nlohmann::json::object()},
        {"toolDetails", {"Docker"}},
        {"toolDetails", {{{"name", "Docker"}, {"path", "/usr/bin/docker"}, {"version", 24}}}},
        {"toolDetails", {{{"name", "Docker"}, {"path", nullptr}}}},
    };
    for (const auto& [key, value] : refused) EXPECT_FALSE(with(key, value)) << key << " " << value.dump();

    // Integer range ends, the looser date forms, null optionals and a tool without a version.
    EXPECT_EQ(with("ramBytes", 18446744073709551615ULL)->ramBytes, 18446744073709551615ULL);
    // The schema is signed, unlike the byte counts.
    EXPECT_EQ(with("schema", -1)->schema, -1);
    EXPECT_EQ(with("modelYear", 2023.0)->modelYear, 2023); // a whole number however written
    EXPECT_EQ(with("gpuCores", 2147483647)->gpuCores, 2147483647);
    // 1765843200 is 20438 days of 86400 seconds, midnight UTC, so an offset of +00:00 equals Z.
    EXPECT_EQ(with("scannedAt", "2025-12-16T00:00:00+00:00")->scannedAt, 1765843200);
    EXPECT_TRUE(with("scannedAt", "2025-12-16T00:00:00.250Z"));
    EXPECT_FALSE(with("toolDetails", nullptr)->toolDetails);
    EXPECT_FALSE(with("modelYear", nullptr)->modelYear);
    const auto tool =
        with("toolDetails", {{{"name", "Git"}, {"path", "/usr/bin/git"}, {"version", nullptr}, {"x", 1}}});
    ASSERT_TRUE(tool);
    // The null version became absent and the unknown key x was dropped without refusing the tool.
    EXPECT_EQ(tool->toolDetails, (std::vector<ToolInfo>{{"Git", std::nullopt, "/usr/bin/git"}}));
    // The top level has to be an object.
    EXPECT_FALSE(HardwareInfo::fromJSON(nlohmann::json::array()));
}
