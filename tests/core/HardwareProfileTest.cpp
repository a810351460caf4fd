// The hardware scan on fixture machines, the rescan test, hardware.json and
// the optimization profile of each RAM tier.
#include "Files.hpp"
#include "HardwareInfo.hpp"
#include "HardwareScanner.hpp"
#include "HardwareStore.hpp"
#include "OptimizationProfile.hpp"
#include "TestSupport.hpp"
#include "platform/MachineFeeds.hpp"
#include "platform/Root.hpp"
#include "platform/SystemFeeds.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;

namespace {
// Follows a machine's description from detection to use. Scanner tests point test::ScopedRoot at a
// fixture or temporary tree, so that system files are read from there and not from the computer
// running the tests. The resulting HardwareInfo is then checked as JSON, as a stored file that is
// reused or scanned afresh, and as the input of an OptimizationProfile. sample() is the common
// starting point, which tests copy and change one value at a time. GiB is the binary unit, 2 to
// the 30th bytes, in which the RAM limits are given.
constexpr uint64_t GiB = 1073741824;

// The schema is left at its default. NeedsRescan relies on that default being the current one,
// since it expects this very value to need no scan.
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
    // On Linux this field carries the kernel's major.minor, and macOSFull below the full release.
    // Only the short form takes part in the rescan test.
    h.macOSVersion = "6.5";
    h.tools = {"Docker"};
    h.macOSFull = "6.5.0";
    h.toolDetails = std::vector<ToolInfo>{{"Docker", "24.0.7", "/usr/bin/docker"}};
    return h;
}
} // namespace

TEST(HardwareScanner, FixtureMachines) {
    for (const char* machine : {"laptop", "armboard", "vm", "hybrid"}) {
        // Names the machine in a failure message. A failed ASSERT in the loop leaves the whole
        // test, so later machines would not be run.
        SCOPED_TRACE(machine);
        const std::string tree = test::fixture(std::string("hardware/") + machine);
        auto expectedText = Files::read(test::fixture(std::string("hardware/") + machine + ".expected.json"));
        ASSERT_TRUE(expectedText);
        nlohmann::json expected = nlohmann::json::parse(*expectedText);
        // Has to be in place before volumeSpace(), scan() and quick(), which look at files below
        // it. The disk size depends on where the tree is stored, so it is filled in here and not
        // taken from the expected file.
        test::ScopedRoot root(tree);
        // The start-up volume's size comes from statvfs of the tree's own "/".
        expected["diskBytes"] = platform::volumeSpace(platform::hostPath("/"))->total;

        const HardwareInfo info = HardwareScanner::scan(1765843200);
        EXPECT_EQ(info.toJSON(), expected) << info.toJSON().dump(2);
        EXPECT_EQ(HardwareInfo::fromJSON(info.toJSON()), info);
        // The quick identity must match the same three fields of a full scan; if they were derived
        // differently, a stored profile would be thrown away at every start.
        EXPECT_EQ(HardwareScanner::quick(), (HardwareScanner::Quick{info.model, info.ramBytes, info.macOSVersion}));
        EXPECT_FALSE(HardwareScanner::needsRescan(info, HardwareScanner::quick()));
    }
}

TEST(HardwareScanner, NamesIgnoreFirmwarePlaceholders) {
    test::TempDir root;
    root.write("sys/class/dmi/id/product_name", "To be filled by O.E.M.\n");
    root.write("sys/class/dmi/id/product_version", "Default string\n");
    root.write("sys/class/dmi/id/sys_vendor", "System manufacturer\n");
    test::ScopedRoot scoped(root.path());
    // With only filler text in DMI and no device tree, the model has a generic name, while the
    // product name is absent rather than invented.
    EXPECT_EQ(HardwareScanner::model(), "Linux");
    EXPECT_EQ(HardwareScanner::productName(), std::nullopt);

    // Device tree strings end in a NUL byte. The explicit length of 31 keeps it after the 30
    // visible characters, so the test shows that the reader strips it.
    root.write("sys/firmware/devicetree/base/model", std::string("Raspberry Pi 5 Model B Rev 1.0\0", 31));
    EXPECT_EQ(HardwareScanner::model(), "Raspberry Pi 5 Model B Rev 1.0");
    EXPECT_EQ(HardwareScanner::productName(), "Raspberry Pi 5 Model B Rev 1.0");

    // A bare revision in product_version names nothing; the product name stands in.
    root.write("sys/class/dmi/id/product_name", "XPS 13 9310\n");
    root.write("sys/class/dmi/id/product_version", "A01\n");
    root.write("sys/class/dmi/id/sys_vendor", "Dell Inc.\n");
    // The device tree file is still there, so this also shows that a usable DMI name comes first.
    // The changed files are seen at once; nothing is remembered from the calls above.
    EXPECT_EQ(HardwareScanner::model(), "XPS 13 9310");
    EXPECT_EQ(HardwareScanner::productName(), "Dell Inc. XPS 13 9310");
}

TEST(HardwareScanner, NeedsRescan) {
    const HardwareInfo stored = sample();
    const HardwareScanner::Quick same{stored.model, stored.ramBytes, stored.macOSVersion};
    // Same machine in every other field, so the schema number alone must trigger the scan.
    HardwareInfo oldSchema = stored;
    oldSchema.schema = 1;
    // After the missing and the outdated record, each case that expects a rescan changes one part
    // of the quick identity: the model, RAM from 16 to 32 GiB, or the version from 6.5 to 6.6.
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
    test::ScopedRoot scoped(root.path());
    root.write("proc/sys/kernel/osrelease", "6.5.0-14-generic\n");
    const std::string before = HardwareScanner::osVersion();
    root.write("proc/sys/kernel/osrelease", "6.5.1-1-generic\n");
    EXPECT_EQ(HardwareScanner::osVersion(), before);
    // No patch number here, and the line break must not end up in the version.
    root.write("proc/sys/kernel/osrelease", "6.6\n");
    EXPECT_EQ(HardwareScanner::osVersion(), "6.6");
    // Nothing readable: RAM 0 both in the quick identity and in the scan, so no rescan loop.
    EXPECT_EQ(HardwareScanner::quick().ramBytes, HardwareScanner::scan(0).ramBytes);
}

TEST(MachineParsers, KernelCpuListsMountsAndCpuinfo) {
    EXPECT_EQ(platform::parseKernelRelease("6.1.0-18-amd64"), (platform::KernelVersion{6, 1, 0}));
    EXPECT_EQ(platform::parseKernelRelease("5.15"), (platform::KernelVersion{5, 15, 0}));
    // Parsing stops at the suffix, and a missing patch number counts as 0; the 1 of "rc1" is not
    // taken for it.
    EXPECT_EQ(platform::parseKernelRelease("6.8-rc1"), (platform::KernelVersion{6, 8, 0}));
    EXPECT_FALSE(platform::parseKernelRelease("linux"));

    // Ranges include both ends, and the newline that kernel files end with is accepted.
    EXPECT_EQ(platform::parseCpuList("0-3,8,10-11\n"), (std::set<int>{0, 1, 2, 3, 8, 10, 11}));
    EXPECT_TRUE(platform::parseCpuList("3-1").empty());
    // Such a range would put a hundred million numbers into the set; it is refused as a whole, not
    // shortened.
    EXPECT_TRUE(platform::parseCpuList("0-99999999").empty());

    // The last mount on "/" is the one in effect.
    EXPECT_EQ(platform::parseRootMount("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                       "2 1 0:30 / /home rw - tmpfs tmpfs rw\n"
                                       "3 1 0:31 / / rw shared:5 master:2 - overlay overlay rw\n"),
              (platform::RootMount{"0:31", "overlay", "overlay"}));
    // The fourth field is "/" here too, but it is the root inside the mounted file system. The
    // fifth, /home, is the mount point, and that is the one that counts. In the overlay line
    // above, the number of optional fields varies, so type and source have to be found after the
    // lone dash.
    EXPECT_FALSE(platform::parseRootMount("2 1 0:30 / /home rw - tmpfs tmpfs rw\n"));

    EXPECT_EQ(platform::cpuinfoValue("processor\t: 0\nHardware\t: BCM2835\nModel\t\t: Raspberry Pi 4\n", "Hardware"),
              "BCM2835");
    // A key with nothing after the colon is treated like a missing key, so callers never get an
    // empty name.
    EXPECT_FALSE(platform::cpuinfoValue("model name\t:\n", "model name"));
    // Blank text counts as a placeholder as well.
    for (const char* placeholder : {"To be filled by O.E.M.", "Default string", "System Product Name", "None", " "})
        EXPECT_TRUE(platform::isDmiPlaceholder(placeholder)) << placeholder;
    EXPECT_FALSE(platform::isDmiPlaceholder("ThinkPad"));
}

TEST(HardwareInfo, DerivedValues) {
    HardwareInfo h = sample();
    h.ramBytes = 8 * GiB;
    EXPECT_EQ(h.summary(), "LENOVO ThinkPad X1 Carbon Gen 9, 8 GB");
    // Whole gigabytes are rounded to the nearest: 7.5 goes up to 8, and one byte less, below,
    // gives 7. Firmware often keeps some RAM for itself, so the reported amount tends to be a
    // little under the nominal one.
    h.ramBytes = 15 * GiB / 2; // 7.5 GiB
    EXPECT_EQ(h.ramGB(), 8);
    h.ramBytes = 7 * GiB + GiB / 2 - 1;
    EXPECT_EQ(h.ramGB(), 7);
}

TEST(HardwareInfo, JsonRequiresTheFourteenKeys) {
    const HardwareInfo h = sample();
    const nlohmann::json j = h.toJSON();
    EXPECT_EQ(j["scannedAt"], "2025-12-16T00:00:00Z");
    EXPECT_FALSE(j.contains("gpuCores")); // absent optionals are left out, never null
    EXPECT_FALSE(j.contains("modelYear"));
    EXPECT_EQ(HardwareInfo::fromJSON(j), h);

    // Each edit works on a fresh copy of the full object, so a refusal can only come from that one
    // change.
    const auto decodes = [&](auto edit) {
        nlohmann::json copy = j;
        edit(copy);
        return HardwareInfo::fromJSON(copy).has_value();
    };
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c.erase("tools"); }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c.erase("scannedAt"); }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["scannedAt"] = "yesterday"; }));
    // Read as unsigned, -1 would wrap round to an enormous amount of RAM.
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["ramBytes"] = -1; }));
    // Types are strict: the number 0 is not accepted as false.
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["appleSilicon"] = 0; }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["tools"] = {1}; }));
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["gpuCores"] = "ten"; }));
    // An array with one object that has a name but no other tool field. Optional keys may be
    // missing, but when present they have to be well formed, or the whole record is refused.
    EXPECT_FALSE(decodes([](nlohmann::json& c) { c["toolDetails"] = {{{"name", "Docker"}}}; }));
    // null is never written, yet it is read as absent.
    EXPECT_TRUE(decodes([](nlohmann::json& c) { c["gpuCores"] = nullptr; }));
    // Unknown keys are ignored, so a file with additional fields still loads.
    EXPECT_TRUE(decodes([](nlohmann::json& c) { c["somethingNew"] = 1; }));

    nlohmann::json withMemory = j;
    withMemory["memoryType"] = "LPDDR4X";
    withMemory["gpuCores"] = 10;
    auto decoded = HardwareInfo::fromJSON(withMemory);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->memoryType, "LPDDR4X");
    EXPECT_EQ(decoded->gpuCores, 10);
}

TEST(HardwareStore, LoadOrScan) {
    test::TempDir dir;
    const HardwareStore store(dir.file("data/hardware.json"));
    int scans = 0;
    HardwareInfo next = sample();
    // Counts its calls, so the test can tell a real scan from a reused file. It captures by
    // reference and returns whatever next holds at that moment.
    const auto scan = [&] {
        ++scans;
        return next;
    };
    const HardwareScanner::Quick quick{next.model, next.ramBytes, next.macOSVersion};

    // Neither the file nor its folder exists yet: this call has to scan, create the folder and
    // save.
    auto first = store.loadOrScan(quick, scan);
    EXPECT_TRUE(first.rescanned);
    EXPECT_EQ(first.info, next);
    struct stat st {};
    ASSERT_EQ(stat(store.file.c_str(), &st), 0);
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
    // Each case overwrites the file first, because the rescan before it has already put a good one
    // there.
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
    const auto kept = store.loadOrScan(quick, scan);
    EXPECT_FALSE(kept.rescanned);
    EXPECT_FALSE(kept.info.macOSFull);
    // Text that is not JSON is handled like a missing file and must not throw out of loadOrScan().
    ASSERT_TRUE(Files::writeAtomically(store.file, "{not json"));
    EXPECT_TRUE(store.loadOrScan(quick, scan).rescanned);
    // The four scans are the first call, the old schema, the missing tools and the broken text.
    // The second call and the file without macOSFull were served from disk.
    EXPECT_EQ(scans, 4);
}

TEST(HardwareStore, UnwritableFolderStillGivesTheFreshScan) {
    test::TempDir dir;
    // A plain file stands where the folder is needed, so creating it fails even for root, whom
    // permission bits would not stop.
    dir.write("blocker", "a file where the folder should be");
    const HardwareStore store(dir.file("blocker/hardware.json"));
    const HardwareInfo info = sample();
    auto result = store.loadOrScan({info.model, info.ramBytes, info.macOSVersion}, [&] { return info; });
    EXPECT_TRUE(result.rescanned);
    EXPECT_EQ(result.info, info);
    // The failed save leaves nothing to load, so the next start would scan again; the caller still
    // got its result.
    EXPECT_FALSE(store.load());
}

TEST(HardwareStore, DefaultFileFollowsTheMeasurementFolder) {
    test::TempDir dir;
    test::ScopedEnv env("TOLVANE_MEASUREMENTS_DIR", dir.file("m"));
    // The file lies beside the measurement folder, not in it: for <dir>/m it is
    // <dir>/hardware.json. The folder m need not exist.
    EXPECT_EQ(HardwareStore::defaultFile(), dir.file("hardware.json"));
}

TEST(OptimizationProfile, Tiers) {
    using Tier = OptimizationProfile::Tier;
    // Exactly 12 GiB is still the lowest tier and a single byte more is gb16, which holds at 20
    // GiB; 24 GiB is in the top tier. RAM of 0, as when nothing could be read, gets the most
    // careful one.
    struct Case {
        uint64_t ram;
        Tier tier;
    } cases[] = {{8 * GiB, Tier::gb8},   {12 * GiB, Tier::gb8},  {12 * GiB + 1, Tier::gb16},
                 {18 * GiB, Tier::gb16}, {20 * GiB, Tier::gb16}, {24 * GiB, Tier::gb24Plus},
                 {0, Tier::gb8}};
    for (const auto& c : cases) EXPECT_EQ(OptimizationProfile::tierFor(c.ram), c.tier) << c.ram;
    EXPECT_EQ(OptimizationProfile::tierFromRaw("gb24Plus"), Tier::gb24Plus);
    // An unknown name gives no tier rather than the nearest one.
    EXPECT_FALSE(OptimizationProfile::tierFromRaw("gb32"));
    EXPECT_EQ(OptimizationProfile::rawValue(Tier::gb16), "gb16");
}

TEST(OptimizationProfile, TableAndName) {
    using Tier = OptimizationProfile::Tier;
    struct Row {
        Tier tier;
        double swapYellow, swapRed;
        int sessionsYellow, sessionsRed;
        // In bytes: the shifts in the rows make 512 MiB, 1 GiB and 2 GiB.
        uint64_t reserve;
        double severe, rising, scan;
        const char* name;
    } rows[] = {
        {Tier::gb8, 3, 6, 4, 8, 512ull << 20, 3000, 1000, 60, "8 GB"},
        {Tier::gb16, 4, 8, 8, 12, 1ull << 30, 4000, 1500, 45, "16 GB"},
        {Tier::gb24Plus, 6, 12, 12, 20, 2ull << 30, 6000, 2000, 30, "24 GB+"},
    };
    for (const Row& r : rows) {
        // The arguments are the tier, the Intel flag and the number of cores.
        const OptimizationProfile p = OptimizationProfile::make(r.tier, false, 8);
        EXPECT_EQ(p.thresholds.swapYellowGB, r.swapYellow);
        EXPECT_EQ(p.thresholds.swapRedGB, r.swapRed);
        // Free disk space, load and idle time have the same limits in all three tiers, so they are
        // not part of the row.
        EXPECT_EQ(p.thresholds.diskFreeYellowGB, 40);
        EXPECT_EQ(p.thresholds.diskFreeRedGB, 20);
        // Load limits follow the cores: 2 per core for yellow and 4 for red, so 8 cores give 16
        // and 32.
        EXPECT_EQ(p.thresholds.load5Yellow, 16);
        EXPECT_EQ(p.thresholds.load5Red, 32);
        EXPECT_EQ(p.thresholds.sessionsYellow, r.sessionsYellow);
        EXPECT_EQ(p.thresholds.sessionsRed, r.sessionsRed);
        EXPECT_EQ(p.thresholds.idleMinutes, 30);
        EXPECT_EQ(p.headroomReserve, r.reserve);
        EXPECT_EQ(p.freezeSevereMBPerMin, r.severe);
        EXPECT_EQ(p.freezeRisingMBPerMin, r.rising);
        EXPECT_EQ(p.backgroundScanSeconds, r.scan);
        EXPECT_EQ(p.name(), r.name);
        // The Intel flag changes only the name.
        OptimizationProfile intel = OptimizationProfile::make(r.tier, true, 8);
        EXPECT_EQ(intel.name(), std::string(r.name) + " Intel");
        // Clears the only field expected to differ, so the comparison that follows covers all the
        // rest.
        intel.intel = false;
        EXPECT_EQ(intel, p);
    }

    HardwareInfo h = sample();
    // An unknown core count is treated as one core, giving 2 and 4 below. Limits of 0 would make
    // any load at all look critical.
    h.totalCores = 0;
    h.ramBytes = 16 * GiB;
    const OptimizationProfile p = OptimizationProfile::forHardware(h);
    EXPECT_EQ(p.tier, Tier::gb16);
    EXPECT_TRUE(p.intel);
    EXPECT_EQ(p.thresholds.load5Yellow, 2);
    EXPECT_EQ(p.thresholds.load5Red, 4);
    EXPECT_EQ(OptimizationProfile::make(Tier::gb8, false, -3).thresholds.load5Red, 4);
    // Four times INT_MAX does not fit in an int, and signed overflow is undefined, so the product
    // must be limited and stay positive.
    EXPECT_GT(OptimizationProfile::make(Tier::gb8, false, INT_MAX).thresholds.load5Red, 0);
}
