// The kernel CPU lists, mounts and cpuinfo parsers.
#include "base/Files.hpp"
#include "TestSupport.hpp"
#include "platform/MachineFeeds.hpp"
#include "platform/Root.hpp"
#include "platform/SystemFeeds.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;

TEST(MachineFeedsTest, KernelCpuListsMountsAndCpuinfo) {
    // Only the leading numbers count: a suffix such as "-18-amd64" or "-rc1" is dropped, and a
    // missing third number is 0, so "6.8-rc1" gives 6, 8, 0.
    EXPECT_EQ(platform::parseKernelRelease("6.1.0-18-amd64"), (platform::KernelVersion{6, 1, 0}));
    EXPECT_EQ(platform::parseKernelRelease("5.15"), (platform::KernelVersion{5, 15, 0}));
    EXPECT_EQ(platform::parseKernelRelease("6.8-rc1"), (platform::KernelVersion{6, 8, 0}));
    EXPECT_FALSE(platform::parseKernelRelease("linux"));

    EXPECT_EQ(platform::parseCpuList("0-3,8,10-11\n"), (std::set<int>{0, 1, 2, 3, 8, 10, 11}));
    // A reversed range and one with an absurd upper end both give an empty set; the second would
    // otherwise fill memory with a hundred million numbers.
    EXPECT_TRUE(platform::parseCpuList("3-1").empty());
    EXPECT_TRUE(platform::parseCpuList("0-99999999").empty());

    // The last mount on "/" is the one in effect.
    EXPECT_EQ(platform::parseRootMount("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                       "2 1 0:30 / /home rw - tmpfs tmpfs rw\n"
                                       "3 1 0:31 / / rw shared:5 master:2 - overlay overlay rw\n"),
              (platform::RootMount{"0:31", "overlay", "overlay"}));
    // A mount table without a line for "/" gives no value; the /home mount is not taken instead.
    EXPECT_FALSE(platform::parseRootMount("2 1 0:30 / /home rw - tmpfs tmpfs rw\n"));

    EXPECT_EQ(platform::cpuinfoValue("processor\t: 0\nHardware\t: BCM2835\nModel\t\t: Raspberry Pi 4\n", "Hardware"),
              "BCM2835");
    // A key with nothing after its colon counts as absent, so callers need not check for empty
    // text.
    EXPECT_FALSE(platform::cpuinfoValue("model name\t:\n", "model name"));
    for (const char* placeholder : {"To be filled by O.E.M.", "Default string", "System Product Name", "None", " "})
        EXPECT_TRUE(platform::isDmiPlaceholder(placeholder)) << placeholder;
    EXPECT_FALSE(platform::isDmiPlaceholder("ThinkPad"));
}

TEST(MachineFeedsTest, ChassisTypeAndForm) {
    // White space around the number, such as the newline that ends the kernel's file, is accepted.
    EXPECT_EQ(platform::parseChassisType("10\n"), 10);
    EXPECT_EQ(platform::parseChassisType(" 3 "), 3);
    // Valid values run from 1 to 255, so 0 and 256 fall just outside. The whole text must be the
    // number: "10 laptop" is refused, not read as 10.
    for (const char* bad : {"", "0", "256", "-3", "ten", "10 laptop"})
        EXPECT_FALSE(platform::parseChassisType(bad)) << bad;
    // Types that are neither portable nor desktop, such as 1 and 23 below, come back as other and
    // are not forced into one of the two.
    EXPECT_EQ(platform::chassisForm(9), platform::ChassisForm::portable);
    EXPECT_EQ(platform::chassisForm(32), platform::ChassisForm::portable);
    EXPECT_EQ(platform::chassisForm(7), platform::ChassisForm::desktop);
    EXPECT_EQ(platform::chassisForm(35), platform::ChassisForm::desktop);
    EXPECT_EQ(platform::chassisForm(1), platform::ChassisForm::other);  // "Other": what QEMU states
    EXPECT_EQ(platform::chassisForm(23), platform::ChassisForm::other); // rack-mount server

    // Reads the chassis type from a fixture tree used as the root folder, so the answers do not
    // depend on the machine running the tests.
    const auto at = [](const char* tree) { return platform::readChassisType(platform::Root(test::fixture(tree))); };
    EXPECT_EQ(at("hardware/laptop"), 10);
    EXPECT_EQ(at("hardware/hybrid"), 31);
    EXPECT_EQ(at("hardware/vm"), 1);
    EXPECT_EQ(at("hardware/armboard"), std::nullopt); // no DMI on the board
    test::TempDir dir;
    // A file that exists but does not parse gives the same empty result as a missing one.
    dir.write("sys/class/dmi/id/chassis_type", "garbage\n");
    EXPECT_EQ(platform::readChassisType(platform::Root(dir.path())), std::nullopt);
}
