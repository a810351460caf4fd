// The optimization profile of each RAM tier.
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

using namespace tolvane;

namespace {
using test::GiB;
// Checks the step from RAM size to tier and from tier to a full profile of limits. RAM alone picks
// the tier, the core count scales the load limits, and the Intel flag ends up in the name. One
// table lists the values that differ between tiers, while the loop body holds those that are the
// same for the three. Profiles are built both from explicit arguments and from a hardware record.
HardwareInfo sample() { return test::sampleHardware(); }
} // namespace

TEST(OptimizationProfileTest, Tiers) {
    using Tier = OptimizationProfile::Tier;
    // The borders count in bytes: 12 GiB is still the lowest tier and one byte more is the next. A
    // size of 0, as from a failed reading, also lands in the lowest tier.
    struct Case {
        uint64_t ram;
        Tier tier;
    } cases[] = {{8 * GiB, Tier::gb8},   {12 * GiB, Tier::gb8},  {12 * GiB + 1, Tier::gb16},
                 {18 * GiB, Tier::gb16}, {20 * GiB, Tier::gb16}, {24 * GiB, Tier::gb24Plus},
                 {0, Tier::gb8}};
    for (const auto& c : cases) EXPECT_EQ(OptimizationProfile::tierFor(c.ram), c.tier) << c.ram;
    EXPECT_EQ(OptimizationProfile::fromRaw("gb24Plus"), Tier::gb24Plus);
    // An unknown name gives nothing instead of a nearby tier.
    EXPECT_FALSE(OptimizationProfile::fromRaw("gb32"));
    EXPECT_EQ(OptimizationProfile::rawValue(Tier::gb16), "gb16");
}

TEST(OptimizationProfileTest, TableAndName) {
    using Tier = OptimizationProfile::Tier;
    struct Row {
        Tier tier;
        double swapYellow, swapRed;
        int sessionsYellow, sessionsRed;
        uint64_t reserve;
        double severe, rising, scan;
        const char* name;
    } rows[] = {
        {Tier::gb8, 3, 6, 4, 8, 512ull << 20, 3000, 1000, 60, "8 GB"},
        {Tier::gb16, 4, 8, 8, 12, 1ull << 30, 4000, 1500, 45, "16 GB"},
        {Tier::gb24Plus, 6, 12, 12, 20, 2ull << 30, 6000, 2000, 30, "24 GB+"},
    };
    for (const Row& r : rows) {
        const OptimizationProfile p = OptimizationProfile::make(r.tier, false, 8);
        EXPECT_EQ(p.thresholds.swapYellowGB, r.swapYellow);
        EXPECT_EQ(p.thresholds.swapRedGB, r.swapRed);
        EXPECT_EQ(p.thresholds.diskFreeYellowGB, 40);
        EXPECT_EQ(p.thresholds.diskFreeRedGB, 20);
        // The load limits are twice and four times the core count, here 2 * 8 and 4 * 8.
        EXPECT_EQ(p.thresholds.load5Yellow, 16);
        EXPECT_EQ(p.thresholds.load5Red, 32);
        EXPECT_EQ(p.thresholds.sessionsYellow, r.sessionsYellow);
        EXPECT_EQ(p.thresholds.sessionsRed, r.sessionsRed);
        EXPECT_EQ(p.thresholds.idleMinutes, 30);
        // The reserve is in bytes, so the shifts in the table give 512 MiB, 1 GiB and 2 GiB.
        EXPECT_EQ(p.headroomReserve, r.reserve);
        EXPECT_EQ(p.freezeSevereMBPerMin, r.severe);
        EXPECT_EQ(p.freezeRisingMBPerMin, r.rising);
        EXPECT_EQ(p.backgroundScanSeconds, r.scan);
        EXPECT_EQ(p.name(), r.name);
        // The Intel flag changes only the name.
        OptimizationProfile intel = OptimizationProfile::make(r.tier, true, 8);
        EXPECT_EQ(intel.name(), std::string(r.name) + " x86");
        // With the flag cleared the whole profile is compared, so a limit that depended on it
        // would show here.
        intel.intel = false;
        EXPECT_EQ(intel, p);
    }

    HardwareInfo h = sample();
    // No cores counts as one. Otherwise both load limits would be 0 and an idle machine would
    // already reach them.
    h.totalCores = 0;
    h.ramBytes = 16 * GiB;
    const OptimizationProfile p = OptimizationProfile::forHardware(h);
    EXPECT_EQ(p.tier, Tier::gb16);
    EXPECT_TRUE(p.intel);
    EXPECT_EQ(p.thresholds.load5Yellow, 2);
    EXPECT_EQ(p.thresholds.load5Red, 4);
    // A negative count is raised to one core in the same way.
    EXPECT_EQ(OptimizationProfile::make(Tier::gb8, false, -3).thresholds.load5Red, 4);
    // Four times INT_MAX does not fit an int, so the limit must not be worked out in that type and
    // turn negative.
    EXPECT_GT(OptimizationProfile::make(Tier::gb8, false, INT_MAX).thresholds.load5Red, 0);
}
