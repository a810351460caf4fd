// Machine facts: model year, internal disk, developer tools, thermal state.
#include "inventory/MacDetails.hpp"
#include "TestSupport.hpp"
#include "platform/MachineFeeds.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

// Checks how facts about a machine are drawn from text and from system files. The year is found in
// a model name by scanning its runs of numeric characters, with invalid UTF-8 as a special
// concern. Thermal state, internal disk and developer tools are read from small trees through a
// Root, and values with no source come back absent. Thermal readings pass through two steps, from
// temperature and trip points to a level and from the level to a name. The last test covers the
// JSON form of the tool entries that the tool search returns.
TEST(MacDetails, YearFromModelName) {
    struct Case {
        const char* name;
        std::optional<int> year;
    } cases[] = {
        {"MacBook Air (M2, 2022)", 2022},
        {"MacBook Pro (14-inch, 2023)", 2023},                // 14 is out of range
        {"ThinkPad X1 Carbon Gen 9 2021 refresh 2022", 2022}, // the last one written
        {"Dell XPS 13 9310", std::nullopt},
        {"Board 2100", 2100},
        {"Board 1999", std::nullopt},
        {"Board 2101", std::nullopt},
        {"Model 20231", std::nullopt},                            // one run, out of range
        {"Model 2023½", std::nullopt},                            // a fraction glued on: the run does not parse
        {"Model \xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA3", std::nullopt}, // Arabic-Indic digits
        {"Laptop 2020 \xFF 2019x2024", 2024},                     // invalid byte in between
        {"", std::nullopt},
    };
    // A run counts as one number and must fit the range as a whole: 2100 is accepted, while 1999,
    // 2101 and 20231 are not. When several runs qualify, the last one wins.
    for (const auto& c : cases) EXPECT_EQ(MacDetails::year(c.name), c.year) << c.name;
}

// Bytes glued to the year: a valid numeric character joins the run, an invalid
// sequence never does and never swallows a digit next to it.
TEST(MacDetails, YearNextToInvalidUTF8) {
    struct Case {
        std::string bytes;
        // The expectations are kept apart because the bytes meet the year from different sides: in
        // front they could swallow its first digit, behind they could lengthen the run. An
        // overlong "0" read as a digit would turn 2023 into 20230.
        std::optional<int> before, after; // the bytes in front of / behind "2023"
    } cases[] = {
        {"\xC3\xA9", 2023, 2023},
        {"\xD9\xA2", std::nullopt, std::nullopt}, // Arabic-Indic two
        {"\xC2\xBD", std::nullopt, std::nullopt}, // one half
        {"\xC3", 2023, 2023},
        {"\xE2\x82", 2023, 2023},
        {"\xF0\x9F\x98", 2023, 2023},
        {"\x80", 2023, 2023},
        {"\xC0\x80", 2023, 2023},
        {"\xC0\xB0", 2023, 2023},     // overlong "0"
        {"\xE0\x80\xB2", 2023, 2023}, // overlong "2"
        {"\xED\xA0\x80", 2023, 2023},
        {"\xF4\x90\x80\x80", 2023, 2023},
        {"\xF5", 2023, 2023},
        {"\xFF", 2023, 2023},
    };
    for (const auto& c : cases) {
        // The bytes may not be printable, so the failure message shows them escaped.
        EXPECT_EQ(MacDetails::year("Mac " + c.bytes + "2023"), c.before) << testing::PrintToString(c.bytes);
        EXPECT_EQ(MacDetails::year("Mac 2023" + c.bytes), c.after) << testing::PrintToString(c.bytes);
    }
}

TEST(MacDetails, ThermalNames) {
    EXPECT_EQ(MacDetails::thermalName(0), "nominal");
    EXPECT_EQ(MacDetails::thermalName(1), "fair");
    EXPECT_EQ(MacDetails::thermalName(ThermalState::serious), "serious");
    EXPECT_EQ(MacDetails::thermalName(3), "critical");
    // Numbers past the last level get the same name as a missing reading.
    EXPECT_EQ(MacDetails::thermalName(4), "unknown");
    EXPECT_EQ(MacDetails::thermalName(std::nullopt), "unknown");

    using platform::ThermalTrip;
    // Temperatures are in thousandths of a degree Celsius, as in sysfs, so 80000 is 80 °C.
    const std::vector<ThermalTrip> trips{{"active", 50000}, {"passive", 80000}, {"hot", 95000}, {"critical", 105000}};
    EXPECT_EQ(platform::thermalLevel(60000, trips), 0); // a fan trip is not strain
    // Reaching a trip point exactly is enough.
    EXPECT_EQ(platform::thermalLevel(80000, trips), 1);
    // Both the passive and the hot trip are passed here, and the higher level counts.
    EXPECT_EQ(platform::thermalLevel(96000, trips), 2);
    EXPECT_EQ(platform::thermalLevel(110000, trips), 3);
    // Without the rule for disabled trips, 40000 would lie above 0 and give level 1.
    EXPECT_EQ(platform::thermalLevel(40000, {{"passive", 0}}), 0); // disabled trip
}

// Zone 0 is at 45 °C, far below its critical trip at 100, and adds no strain. Zone 1 is at 91 °C,
// past its passive trip at 90, which gives level 1 or fair. The cooling device sits in the same
// folder but is not a zone.
TEST(MacDetails, ThermalStateTakesTheHottestZone) {
    test::TempDir root;
    root.write("sys/class/thermal/thermal_zone0/temp", "45000\n");
    root.write("sys/class/thermal/thermal_zone0/trip_point_0_type", "critical\n");
    root.write("sys/class/thermal/thermal_zone0/trip_point_0_temp", "100000\n");
    root.write("sys/class/thermal/thermal_zone1/temp", "91000\n");
    root.write("sys/class/thermal/thermal_zone1/trip_point_0_type", "passive\n");
    root.write("sys/class/thermal/thermal_zone1/trip_point_0_temp", "90000\n");
    root.write("sys/class/thermal/cooling_device0/type", "Fan\n");
    EXPECT_EQ(MacDetails::thermalState(platform::Root(root.path())), ThermalState::fair);
    test::TempDir empty;
    // No zones at all gives an absent state, not a nominal one.
    EXPECT_EQ(MacDetails::thermalState(platform::Root(empty.path())), std::nullopt);
    EXPECT_EQ(MacDetails::thermalName(std::nullopt), "unknown");
}

TEST(MacDetails, InternalDisk) {
    {
        // An internal disk without a model, then a removable one with a model:
        // model absent, medium from the internal disk.
        test::TempDir root;
        root.write("sys/block/vda/removable", "0\n");
        root.write("sys/block/vda/queue/rotational", "1\n");
        root.write("sys/block/sdb/removable", "1\n");
        root.write("sys/block/sdb/queue/rotational", "0\n");
        root.write("sys/block/sdb/device/model", "USB Stick       \n");
        // A loop device is not marked removable and has a model here, so it must be left out for
        // another reason than that flag.
        root.write("sys/block/loop0/removable", "0\n");
        root.write("sys/block/loop0/device/model", "not a disk\n");
        EXPECT_EQ(MacDetails::internalDisk(platform::Root(root.path())),
                  (MacDetails::InternalDisk{std::nullopt, "Rotational", std::nullopt}));
    }
    {
        test::TempDir root;
        root.write("sys/block/sda/removable", "1\n");
        root.write("sys/block/sda/device/model", "External\n");
        // With nothing but a removable disk all three values stay empty.
        EXPECT_EQ(MacDetails::internalDisk(platform::Root(root.path())), MacDetails::InternalDisk{});
    }
    {
        // The NVMe controller's model when the namespace has none; the first disk with a model decides.
        test::TempDir root;
        root.write("sys/block/nvme0n1/removable", "0\n");
        root.write("sys/block/nvme0n1/queue/rotational", "0\n");
        // The model is padded with spaces in the file, and the expected text has them trimmed.
        root.write("sys/class/nvme/nvme0/model", "Samsung SSD 980 PRO 1TB          \n");
        // This disk has a model too, but nvme0n1 is settled on first, so neither its name nor its
        // medium shows in the result.
        root.write("sys/block/sda/removable", "0\n");
        root.write("sys/block/sda/queue/rotational", "1\n");
        root.write("sys/block/sda/device/model", "WDC WD10EZEX\n");
        EXPECT_EQ(MacDetails::internalDisk(platform::Root(root.path())),
                  (MacDetails::InternalDisk{"Samsung SSD 980 PRO 1TB", "Solid State", true}));
    }
}

TEST(MacDetails, ToolsUnderARoot) {
    test::TempDir root;
    const platform::Root tree(root.path());
    // An empty tree gives an empty list, whatever is installed on the machine running the test.
    EXPECT_TRUE(MacDetails::tools(tree).empty());

    // Empty files are enough, since being present is what makes a tool count.
    root.write("usr/local/bin/docker", "");
    root.write("usr/bin/podman", "");
    // Package versions lose the part after the last hyphen: 4.3.1+ds1-8+b1 becomes 4.3.1+ds1. The
    // docker-ce entry is deinstalled with its settings left behind, so Docker takes its version
    // from docker.io.
    root.write("var/lib/dpkg/status", "Package: podman\nStatus: install ok installed\nVersion: 4.3.1+ds1-8+b1\n\n"
                                      "Package: docker-ce\nStatus: deinstall ok config-files\nVersion: 5:24.0.7-1\n\n"
                                      "Package: docker.io\nStatus: install ok installed\nVersion: 20.10.24+dfsg1-1\n");
    root.write("opt/android-studio/product-info.json", R"({"name":"Android Studio","version":"2023.1"})");
    root.write("usr/local/android-studio/product-info.json", R"({"version":"0.1"})");
    root.write("usr/bin/cc", "");
    // Paths are given as seen inside the tree, without the temporary folder in front, and the
    // order of the list is part of the result.
    const std::vector<ToolInfo> expected{
        {"Docker", "20.10.24+dfsg1", "/usr/local/bin/docker"},
        {"Podman", "4.3.1+ds1", "/usr/bin/podman"},
        {"Android Studio", "2023.1", "/opt/android-studio"}, // the first candidate wins
        {"Build Tools", std::nullopt, "/usr/bin/cc"},
    };
    EXPECT_EQ(MacDetails::tools(tree), expected);
    // A trailing slash on the root must not shift or double anything in the paths.
    EXPECT_EQ(MacDetails::tools(platform::Root(root.path() + "/")), expected);

    // A version file without a text version: listed without version.
    root.write("opt/android-studio/product-info.json", R"({"version":2023})");
    // Index 2 relies on the order checked above, with Docker and Podman in front.
    EXPECT_EQ(MacDetails::tools(tree)[2], (ToolInfo{"Android Studio", std::nullopt, "/opt/android-studio"}));
}

TEST(ToolInfo, Json) {
    const ToolInfo withVersion{"Docker", "24.0.7", "/usr/bin/docker"};
    // Comparing the dumped text fixes the key order as well, which is alphabetical.
    EXPECT_EQ(withVersion.toJSON().dump(), R"({"name":"Docker","path":"/usr/bin/docker","version":"24.0.7"})");
    const ToolInfo without{"Build Tools", std::nullopt, "/usr/bin/cc"};
    // An absent version is left out of the object, not written as null.
    EXPECT_EQ(without.toJSON().dump(), R"({"name":"Build Tools","path":"/usr/bin/cc"})");
    EXPECT_EQ(ToolInfo::fromJSON(withVersion.toJSON()), withVersion);
    EXPECT_EQ(ToolInfo::fromJSON(without.toJSON()), without);
    // Name and path are both required, and each is left out once.
    EXPECT_FALSE(ToolInfo::fromJSON(nlohmann::json::parse(R"({"name":"Docker"})")));
    EXPECT_FALSE(ToolInfo::fromJSON(nlohmann::json::parse(R"({"path":"/x"})")));
}
