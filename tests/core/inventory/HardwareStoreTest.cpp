// Loading hardware.json or scanning afresh.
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
// Drives the store through its load-or-scan decision with a scan function that counts its calls.
// The caller hands over a quick reading and the scan; a stored record that decodes and matches is
// returned, otherwise the scan runs and its result is written to the file and returned. The tests
// change the file between calls to steer that choice, so their steps depend on the order in which
// they stand.
HardwareInfo sample() { return test::sampleHardware(); }
} // namespace

TEST(HardwareStoreTest, LoadOrScan) {
    test::TempDir dir;
    const HardwareStore store(dir.file("data/hardware.json"));
    int scans = 0;
    HardwareInfo next = sample();
    const auto scan = [&] {
        ++scans;
        return next;
    };
    // Built from the same record that the scan returns, so the state of the file alone decides
    // below.
    const HardwareScanner::Quick quick{next.model, next.ramBytes, next.macOSVersion};

    // There is no file yet, and the data folder has to be created as well.
    auto first = store.loadOrScan(quick, scan);
    EXPECT_TRUE(first.rescanned);
    EXPECT_EQ(first.info, next);
    struct stat st {};
    ASSERT_EQ(stat(store.file.c_str(), &st), 0);
    // Readable and writable by the owner, with nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto text = Files::read(store.file);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, next.toJSON().dump(2) + "\n"); // pretty-printed, keys sorted

    const auto second = store.loadOrScan(quick, scan);
    EXPECT_FALSE(second.rescanned);
    EXPECT_EQ(second.info, next);
    EXPECT_EQ(scans, 1);

    // Another schema, or a required key missing: scanned again and replaced.
    nlohmann::json old = next.toJSON();
    old["schema"] = 1;
    old["memoryType"] = "LPDDR4X";
    // Written past the store, as if an earlier run had left it.
    ASSERT_TRUE(Files::writeAtomically(store.file, old.dump()));
    EXPECT_TRUE(store.loadOrScan(quick, scan).rescanned);
    EXPECT_FALSE(store.load()->memoryType); // the fresh scan does not carry it
    nlohmann::json noTools = next.toJSON();
    noTools.erase("tools");
    ASSERT_TRUE(Files::writeAtomically(store.file, noTools.dump()));
    EXPECT_TRUE(store.loadOrScan(quick, scan).rescanned);
    // An optional key missing is read as absent.
    nlohmann::json noGpu = next.toJSON();
    noGpu.erase("macOSFull");
    ASSERT_TRUE(Files::writeAtomically(store.file, noGpu.dump()));
    // The record comes back without the value; a missing optional key is no reason to scan.
    const auto kept = store.loadOrScan(quick, scan);
    EXPECT_FALSE(kept.rescanned);
    EXPECT_FALSE(kept.info.macOSFull);
    ASSERT_TRUE(Files::writeAtomically(store.file, "{not json"));
    EXPECT_TRUE(store.loadOrScan(quick, scan).rescanned);
    // One scan for the missing file, then one each for the old schema, the missing key and the
    // broken text.
    EXPECT_EQ(scans, 4);
}

TEST(HardwareStoreTest, UnwritableFolderStillGivesTheFreshScan) {
    test::TempDir dir;
    // A regular file in the folder's place makes creating the folder fail even for root, whom
    // permission bits would not stop.
    dir.write("blocker", "a file where the folder should be");
    const HardwareStore store(dir.file("blocker/hardware.json"));
    const HardwareInfo info = sample();
    auto result = store.loadOrScan({info.model, info.ramBytes, info.macOSVersion}, [&] { return info; });
    EXPECT_TRUE(result.rescanned);
    EXPECT_EQ(result.info, info);
    // Nothing was stored, so the next call would have to scan again.
    EXPECT_FALSE(store.load());
}

TEST(HardwareStoreTest, DefaultFileFollowsTheMeasurementFolder) {
    test::TempDir dir;
    test::ScopedEnv env("TOLVANE_MEASUREMENTS_DIR", dir.file("m"));
    // The file lies beside the measurement folder, not inside it.
    EXPECT_EQ(HardwareStore::defaultFile(), dir.file("hardware.json"));
}
