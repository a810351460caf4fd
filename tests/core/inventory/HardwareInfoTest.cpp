// hardware.json: derived values and the required keys.
#include "base/Files.hpp"
#include "inventory/HardwareInfo.hpp"
#include "inventory/HardwareScanner.hpp"
#include "inventory/HardwareStore.hpp"
#include "inventory/OptimizationProfile.hpp"
#include "TestSupport.hpp"
#include "platform/MachineFeeds.hpp"
#include "platform/Root.hpp"
#include "platform/SystemFeeds.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;

namespace {
constexpr uint64_t GiB = 1073741824;

HardwareInfo sample() {
    HardwareInfo h;
    h.scannedAt = 1765843200;
    h.model = "20XWCTO1WW";
    h.modelName = "LENOVO ThinkPad X1 Carbon Gen 9";
    h.chip = "11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz";
    h.performanceCores = h.totalCores = 4;
    h.ramBytes = 16 * GiB;
    h.diskBytes = 512 * GiB;
    h.diskFormat = "ext4";
    h.macOSVersion = "6.5";
    h.tools = {"Docker"};
    h.macOSFull = "6.5.0";
    h.toolDetails = std::vector<ToolInfo>{{"Docker", "24.0.7", "/usr/bin/docker"}};
    return h;
}
} // namespace

TEST(HardwareInfoTest, DerivedValues) {
    HardwareInfo h = sample();
    h.ramBytes = 8 * GiB;
    EXPECT_EQ(h.summary(), "LENOVO ThinkPad X1 Carbon Gen 9, 8 GB");
    h.ramBytes = 15 * GiB / 2; // 7.5 GiB
    EXPECT_EQ(h.ramGB(), 8);
    h.ramBytes = 7 * GiB + GiB / 2 - 1;
    EXPECT_EQ(h.ramGB(), 7);
}

TEST(HardwareInfoTest, JsonRequiresTheFourteenKeys) {
    const HardwareInfo h = sample();
    const nlohmann::json j = h.toJSON();
    EXPECT_EQ(j["scannedAt"], "2025-12-16T00:00:00Z");
    EXPECT_FALSE(j.contains("gpuCores")); // absent optionals are left out, never null
    EXPECT_FALSE(j.contains("modelYear"));
    EXPECT_EQ(HardwareInfo::fromJSON(j), h);

    const auto decodes = [&](auto edit) {
        nlohmann::json copy = j;
        edit(copy);
        return HardwareInfo::fromJSON(copy).has_value();
    };
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c.erase("tools"); }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c.erase("scannedAt"); }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["scannedAt"] = "yesterday"; }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["ramBytes"] = -1; }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["appleSilicon"] = 0; }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["tools"] = {1}; }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["gpuCores"] = "ten"; }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["toolDetails"] = {{{"name", "Docker"}}}; }));
    EXPECT_TRUE(decodes([](nlohmann::json& c) { c["gpuCores"] = nullptr; }));
    EXPECT_TRUE(decodes([](nlohmann::json& c) { c["somethingNew"] = 1; }));

    nlohmann::json withMemory = j;
    withMemory["memoryType"] = "LPDDR4X";
    withMemory["gpuCores"] = 10;
    auto decoded = HardwareInfo::fromJSON(withMemory);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->memoryType, "LPDDR4X");
    EXPECT_EQ(decoded->gpuCores, 10);
}
