// The hardware scan on fixture machines and the rescan test.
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
// Runs the hardware scanner on directory trees that take the place of "/", either stored fixtures
// or temporary folders filled by the test. A Root object carries the tree into the scanner, which
// looks at the files again on each call, so a test can rewrite a file and ask once more through
// the same Root. A full scan yields the whole record, while the quick reading yields just model,
// RAM and system version. The rescan check compares that quick reading with a stored record, so
// both readings must agree on these three values.
HardwareInfo sample() { return test::sampleHardware(); }
} // namespace

TEST(HardwareScannerTest, FixtureMachines) {
    for (const char* machine : {"laptop", "armboard", "vm", "hybrid"}) {
        SCOPED_TRACE(machine);
        const std::string tree = test::fixture(std::string("hardware/") + machine);
        auto expectedText = Files::read(test::fixture(std::string("hardware/") + machine + ".expected.json"));
        ASSERT_TRUE(expectedText);
        nlohmann::json expected = nlohmann::json::parse(*expectedText);
        const platform::Root root(tree);
        // The start-up volume's size comes from statvfs of the tree's own "/".
        expected["diskBytes"] = platform::volumeSpace(root.path("/"))->total;

        // The scan time is passed in, which makes the result repeatable and comparable with the
        // stored JSON.
        const HardwareInfo info = HardwareScanner::scan(1765843200, root);
        EXPECT_EQ(info.toJSON(), expected) << info.toJSON().dump(2);
        EXPECT_EQ(HardwareInfo::fromJSON(info.toJSON()), info);
        // If the quick reading differed from the full scan, the rescan check below would ask for a
        // new scan straight after one.
        EXPECT_EQ(HardwareScanner::quick(root), (HardwareScanner::Quick{info.model, info.ramBytes, info.macOSVersion}));
        EXPECT_FALSE(HardwareScanner::needsRescan(info, HardwareScanner::quick(root)));
    }
}

TEST(HardwareScannerTest, NamesIgnoreFirmwarePlaceholders) {
    test::TempDir root;
    root.write("sys/class/dmi/id/product_name", "To be filled by O.E.M.\n");
    root.write("sys/class/dmi/id/product_version", "Default string\n");
    root.write("sys/class/dmi/id/sys_vendor", "System manufacturer\n");
    const platform::Root tree(root.path());
    // With no usable name the model falls back to a general word, while the product name stays
    // absent.
    EXPECT_EQ(HardwareScanner::model(tree), "Linux");
    EXPECT_EQ(HardwareScanner::productName(tree), std::nullopt);

    // The length of 31 takes in the closing NUL, which a plain literal would lose. The results
    // below must come back without it.
    root.write("sys/firmware/devicetree/base/model", std::string("Raspberry Pi 5 Model B Rev 1.0\0", 31));
    EXPECT_EQ(HardwareScanner::model(tree), "Raspberry Pi 5 Model B Rev 1.0");
    EXPECT_EQ(HardwareScanner::productName(tree), "Raspberry Pi 5 Model B Rev 1.0");

    // A bare revision in product_version names nothing; the product name stands in.
    root.write("sys/class/dmi/id/product_name", "XPS 13 9310\n");
    root.write("sys/class/dmi/id/product_version", "A01\n");
    root.write("sys/class/dmi/id/sys_vendor", "Dell Inc.\n");
    // The device tree model written above is still there, so a usable DMI name goes before it.
    EXPECT_EQ(HardwareScanner::model(tree), "XPS 13 9310");
    EXPECT_EQ(HardwareScanner::productName(tree), "Dell Inc. XPS 13 9310");
}

// A missing record or an older schema calls for a scan even when the quick reading matches. With a
// current record, a change of model, RAM or version decides.
TEST(HardwareScannerTest, NeedsRescan) {
    const HardwareInfo stored = sample();
    const HardwareScanner::Quick same{stored.model, stored.ramBytes, stored.macOSVersion};
    HardwareInfo oldSchema = stored;
    oldSchema.schema = 1;
    struct Case {
        std::optional<HardwareInfo> stored;
        HardwareScanner::Quick quick;
        bool rescan;
    } cases[] = {
        {std::nullopt, same, true},
        {oldSchema, same, true},
        {stored, same, false},
        {stored, {"20XW0000", stored.ramBytes, "6.5"}, true},
        {stored, {stored.model, 32 * GiB, "6.5"}, true},
        {stored, {stored.model, stored.ramBytes, "6.6"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HardwareScanner::needsRescan(c.stored, c.quick), c.rescan)
            << c.quick.model << " " << c.quick.macOSVersion;

    // A patch update of the kernel keeps major.minor, so it does not call for a scan.
    test::TempDir root;
    const platform::Root tree(root.path());
    root.write("proc/sys/kernel/osrelease", "6.5.0-14-generic\n");
    // Both 6.5.0-14-generic and 6.5.1-1-generic reduce to the same value.
    const std::string before = HardwareScanner::osVersion(tree);
    root.write("proc/sys/kernel/osrelease", "6.5.1-1-generic\n");
    EXPECT_EQ(HardwareScanner::osVersion(tree), before);
    // A release without a patch number is valid as it stands.
    root.write("proc/sys/kernel/osrelease", "6.6\n");
    EXPECT_EQ(HardwareScanner::osVersion(tree), "6.6");
    // Nothing readable: RAM 0 both in the quick identity and in the scan, so no rescan loop.
    EXPECT_EQ(HardwareScanner::quick(tree).ramBytes, HardwareScanner::scan(0, tree).ramBytes);
}
