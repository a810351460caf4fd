// One live reading over a fixture machine, and over a machine that reports nothing.
#include "inventory/MacLive.hpp"
#include "measurements/BlackBox.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

using namespace tolvane;

// Takes one live reading of a machine and compares it with what the sources under a root say.
// Battery, displays, thermal state and power profile come from files that the test writes. Uptime
// and disk space are held against the running system instead, with tolerances, since their values
// differ from one machine to the next. The second test leaves out the sources and expects absent
// or neutral values.
TEST(MacLive, ReadsEverySourceUnderTheRoot) {
    test::TempDir dir;
    dir.write("sys/class/power_supply/BAT0/type", "Battery\n");
    dir.write("sys/class/power_supply/BAT0/status", "Discharging\n");
    dir.write("sys/class/power_supply/BAT0/capacity", "77\n");
    dir.write("sys/class/drm/card0-eDP-1/status", "connected\n");
    dir.write("sys/class/drm/card0-eDP-1/modes", "1920x1200\n");
    dir.write("sys/class/thermal/thermal_zone0/temp", "50000\n");
    dir.write("sys/class/thermal/thermal_zone1/temp", "91000\n");
    dir.write("sys/class/thermal/thermal_zone1/trip_point_0_type", "passive\n");
    dir.write("sys/class/thermal/thermal_zone1/trip_point_0_temp", "90000\n");
    dir.write("sys/firmware/acpi/platform_profile", "low-power\n");
    const platform::Root root(dir.path());

    const TimePoint now = Time::now();
    const MacLive live = MacLive::read(now, root);
    BatteryInfo battery;
    battery.chargePercent = 77;
    battery.isCharging = false;
    battery.onAC = false;
    EXPECT_EQ(live.battery, battery);
    // The connector reports one mode, and its 1920 by 1200 fills both pairs of sizes.
    EXPECT_EQ(live.displays, (std::vector<DisplayInfo>{{true, 1920, 1200, 1920, 1200, std::nullopt}}));
    // Zone 1 is one degree past its passive trip; zone 0 has no trip points and adds nothing.
    EXPECT_EQ(live.thermal, "fair");
    EXPECT_TRUE(live.lowPowerMode);
    ASSERT_TRUE(live.uptime && BlackBox::bootTime());
    // The tree holds no boot time, so the uptime has to agree with the boot time of the real
    // machine.
    EXPECT_NEAR(*live.uptime, now - *BlackBox::bootTime(), 1.0);
    EXPECT_GT(*live.uptime, 0);
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs("/", &vfs), 0);
    ASSERT_TRUE(live.diskFree);
    // Free space changes while the test runs, so just an upper bound is checked: the total,
    // counted in fragments. The cast makes the product 64 bits wide.
    EXPECT_LE(*live.diskFree, std::uint64_t(vfs.f_blocks) * vfs.f_frsize);
}

TEST(MacLive, AMachineWithoutSourcesLeavesTheirValuesOut) {
    test::TempDir dir;
    dir.write("sys/firmware/acpi/platform_profile", "balanced\n");
    const MacLive live = MacLive::read(Time::now(), platform::Root(dir.path()));
    EXPECT_EQ(live.battery, std::nullopt);
    EXPECT_TRUE(live.displays.empty());
    EXPECT_EQ(live.thermal, "unknown");
    EXPECT_FALSE(live.lowPowerMode);
    // The profile is accepted with or without the newline that ends the sysfs file.
    for (const char* profile : {"low-power", "low-power\n"}) EXPECT_TRUE(MacLive::isLowPowerProfile(profile));
    // The whole word has to match, so a longer name that begins with low-power is refused.
    for (const char* profile : {"", "quiet", "balanced", "low-power-ish", "performance"})
        EXPECT_FALSE(MacLive::isLowPowerProfile(profile)) << profile;
}
