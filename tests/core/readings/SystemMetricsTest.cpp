// System readings: the memory arithmetic, the pressure mapping, the Linux
// feeds on fixture trees, and one reading of this machine.
#include "readings/SystemMetrics.hpp"
#include "TestSupport.hpp"
#include "platform/Root.hpp"
#include "platform/SystemFeeds.hpp"

#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <sys/statvfs.h>

using namespace tolvane;

TEST(Memory, FromPageCounts) {
    const Memory m = Memory::fromPageCounts(1000, 200, 300, 400, 500, 600, 16384, 17179869184ull);
    EXPECT_EQ(m, (Memory{17179869184ull, 13107200, 4915200, 6553600, 11468800, 9830400}));
    EXPECT_EQ(m.used(), 24576000u);

    // Purgeable pages at or above the anonymous ones: app is 0, not a wrapped-around number.
    for (uint64_t purgeable : {1000ull, 5000ull}) {
        const Memory p = Memory::fromPageCounts(1000, purgeable, 0, 0, 10, 0, 4096, 0);
        EXPECT_EQ(p.app, 0u) << purgeable;
        EXPECT_EQ(p.cache, (10 + purgeable) * 4096) << purgeable;
    }
}

TEST(Memory, UsedRatio) {
    struct Case {
        Memory memory;
        double ratio;
    } cases[] = {
        {{1000, 100, 100, 50, 0, 0}, 0.25},
        {{1000, 900, 200, 0, 0, 0}, 1.0}, // more in use than installed: capped
        {{0, 900, 200, 0, 0, 0}, 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.memory.usedRatio(), c.ratio);
}

TEST(MemoryPressure, RawValuesOrdinalsAndNames) {
    EXPECT_EQ(MemoryPressures::fromRaw(1), MemoryPressure::normal);
    EXPECT_EQ(MemoryPressures::fromRaw(2), MemoryPressure::warning);
    EXPECT_EQ(MemoryPressures::fromRaw(4), MemoryPressure::critical);
    for (int bad : {0, 3, 5, -1}) EXPECT_FALSE(MemoryPressures::fromRaw(bad)) << bad;
    EXPECT_LT(MemoryPressure::normal, MemoryPressure::warning);
    EXPECT_LT(MemoryPressure::warning, MemoryPressure::critical);
    EXPECT_EQ(MemoryPressures::ordinal(MemoryPressure::critical), 2);
    EXPECT_EQ(MemoryPressures::fromOrdinal(1), MemoryPressure::warning);
    EXPECT_FALSE(MemoryPressures::fromOrdinal(3));
    EXPECT_EQ(MemoryPressures::name(MemoryPressure::normal), "Bình thường");
    EXPECT_EQ(MemoryPressures::name(MemoryPressure::warning), "Cảnh báo");
    EXPECT_EQ(MemoryPressures::name(MemoryPressure::critical), "Nguy hiểm");

    // The kernel's level: 4 and 2 are named, everything else (a failed reading too) is normal.
    struct Case {
        std::optional<int> level;
        MemoryPressure expected;
    } cases[] = {{1, MemoryPressure::normal},  {3, MemoryPressure::normal}, {4, MemoryPressure::critical},
                 {2, MemoryPressure::warning}, {0, MemoryPressure::normal}, {std::nullopt, MemoryPressure::normal}};
    for (const auto& c : cases) EXPECT_EQ(SystemReader::pressureFromKernelLevel(c.level), c.expected);
}

TEST(MemoryPressure, RawLevelFromStallAndAvailableMemory) {
    using platform::PressureStall;
    struct Case {
        std::optional<PressureStall> stall;
        std::optional<uint64_t> available;
        uint64_t total;
        int level;
    } cases[] = {
        {PressureStall{0, 0}, 500, 1000, 1},
        {PressureStall{10, 0}, 500, 1000, 2}, // some avg10 at the limit
        {PressureStall{9.99, 9.99}, 500, 1000, 1},
        {PressureStall{50, 10}, 500, 1000, 4}, // full avg10 at the limit
        {PressureStall{0, 0}, 99, 1000, 2},    // below 10 % available
        {PressureStall{0, 0}, 100, 1000, 1},   // exactly 10 %
        {PressureStall{0, 0}, 49, 1000, 4},    // below 5 %
        {PressureStall{0, 0}, 50, 1000, 2},    // exactly 5 %
        {std::nullopt, 40, 1000, 4},           // no stall figures: MemAvailable alone
        {std::nullopt, 900, 1000, 1},
        {PressureStall{12, 0}, std::nullopt, 1000, 2}, // no MemAvailable: stall figures alone
        {std::nullopt, std::nullopt, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::rawPressureLevel(c.stall, c.available, c.total), c.level)
            << (c.stall ? c.stall->someAvg10 : -1) << " " << c.available.value_or(0);
}

TEST(SystemParsers, StallLoadavgZramAndBlocks) {
    EXPECT_EQ(platform::parsePressureStall("some avg10=1.50 avg60=0 avg300=0 total=1\n"
                                           "full avg10=0.25 avg60=0 avg300=0 total=1\n"),
              (platform::PressureStall{1.5, 0.25}));
    EXPECT_FALSE(platform::parsePressureStall(""));
    EXPECT_FALSE(platform::parsePressureStall("garbage"));

    auto load = platform::parseLoadavg("0.52 1.25 2.00 3/512 12345\n");
    ASSERT_TRUE(load);
    EXPECT_EQ((*load)[2], 2.0);
    EXPECT_FALSE(platform::parseLoadavg("0.52 1.25"));
    EXPECT_FALSE(platform::parseLoadavg("0.52 x 2"));

    EXPECT_EQ(platform::parseZramMemUsed(" 8192000 2048000 4096000 0 4096000 0 0 0 0\n"), 4096000u);
    EXPECT_FALSE(platform::parseZramMemUsed("8192000 2048000"));

    EXPECT_EQ(platform::installedMemory("8000000\n", 3), 3u * 134217728u);
    EXPECT_EQ(platform::installedMemory("zz", 3), 0u);
    EXPECT_EQ(platform::saturatingMultiply(std::numeric_limits<uint64_t>::max(), 2),
              std::numeric_limits<uint64_t>::max());
}

TEST(Disk, FullRatio) {
    struct Case {
        Disk disk;
        double ratio;
    };
    const Case cases[] = {
        {{1000, 250}, 0.75},
        {{0, 0}, 0.0},
        {{1000, 1500}, -0.5}, // not clamped
        // Reserved blocks count neither as used nor as free: 600 used of 600 + 250.
        {{1000, 250, 150}, 600.0 / 850.0},
        // A root file system with a large reservation, as df shows it (KiB):
        // 264212084 blocks, 37372020 used, 62965168 available, "38%".
        {{264212084, 62965168, 163874896}, 37372020.0 / (37372020.0 + 62965168.0)},
        {{100, 0, 100}, 0.0}, // nothing but reserved room
        {{100, 0, 150}, 0.0}, // a reservation beyond the total
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.disk.fullRatio(), c.ratio) << c.disk.total << " " << c.disk.free;
    EXPECT_NEAR((Disk{264212084, 62965168, 163874896}).fullRatio(), 0.3725, 0.0001);
}

// A machine with PSI, zswap, zram, memory blocks (one offline) and swap in use.
TEST(SystemReaderFixture, CompleteMachine) {
    const platform::Root root(test::fixture("system/desktop"));
    const uint64_t installed = 3ull * 0x10000000;
    EXPECT_EQ(SystemReader::totalRAM(root), installed);
    auto m = SystemReader::memory(root);
    ASSERT_TRUE(m);
    // Boot-reserved memory (installed − MemTotal = 432 kB) counts as wired; zram's
    // 4000 kB joins zswap's 3000 kB as compressed memory.
    EXPECT_EQ(
        *m, (Memory{installed, 120000ull * 1024, 20432ull * 1024, 7000ull * 1024, 100000ull * 1024, 100000ull * 1024}));
    EXPECT_EQ(SystemReader::pressure(root), MemoryPressure::warning); // some avg10 12.5
    EXPECT_EQ(SystemReader::swap(root), (Swap{262144ull * 1024, 62144ull * 1024}));
    EXPECT_EQ(SystemReader::load(root), (LoadAverage{0.52, 1.25, 2.0}));

    const Disk given{123, 45};
    auto s = SystemReader::snapshot(given, root);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->disk, given);
    EXPECT_EQ(s->memory, *m);
    EXPECT_EQ(s->pressure, MemoryPressure::warning);
    EXPECT_GE(s->coreCount, 1);
    EXPECT_GT(s->timestamp, 1.6e9);
}

// An older kernel: no PSI file, no Zswap line, no memory blocks, a short loadavg.
TEST(SystemReaderFixture, OlderKernelWithoutOptionalFiles) {
    const platform::Root root(test::fixture("system/oldkernel"));
    auto m = SystemReader::memory(root);
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (Memory{1024000000ull, 700000ull * 1024, 30000ull * 1024, 0, 200000ull * 1024, 30000ull * 1024}));
    EXPECT_EQ(SystemReader::totalRAM(root), 1024000000ull);
    EXPECT_EQ(SystemReader::pressure(root), MemoryPressure::critical); // 4 % available
    EXPECT_EQ(SystemReader::swap(root), (Swap{0, 0}));
    EXPECT_EQ(SystemReader::load(root), (LoadAverage{0, 0, 0}));
}

TEST(SystemReaderFixture, UnreadableFilesGiveTheFailureValues) {
    for (const char* tree : {"system/unreadable", "system/does-not-exist"}) {
        const platform::Root root(test::fixture(tree));
        EXPECT_FALSE(SystemReader::memory(root)) << tree;
        EXPECT_FALSE(SystemReader::snapshot(std::nullopt, root)) << tree;
        EXPECT_EQ(SystemReader::totalRAM(root), 0u) << tree;
        EXPECT_EQ(SystemReader::pressure(root), MemoryPressure::normal) << tree;
        EXPECT_EQ(SystemReader::swap(root), (Swap{0, 0})) << tree;
        EXPECT_EQ(SystemReader::load(root), (LoadAverage{0, 0, 0})) << tree;
    }
    EXPECT_EQ(SystemReader::disk("/no/such/folder/anywhere"), (Disk{0, 0}));
}

namespace {
uint64_t meminfoKB(const std::string& text, const std::string& key) {
    auto info = platform::parseMeminfo(text);
    return info.count(key) ? info[key] : 0;
}
std::string commandOutput(const char* command) {
    std::string out;
    if (FILE* p = popen(command, "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}
} // namespace

TEST(SystemReaderLive, ThisMachine) {
    auto snapshot = SystemReader::snapshot();
    ASSERT_TRUE(snapshot);
    auto text = platform::Root().read("/proc/meminfo");
    ASSERT_TRUE(text);
    const uint64_t memTotal = meminfoKB(*text, "MemTotal") * 1024;
    const Memory& m = snapshot->memory;
    EXPECT_GE(m.total, memTotal);
    EXPECT_LT(m.total, memTotal + memTotal / 4); // only boot reservations on top
    EXPECT_GT(m.used(), 0u);
    EXPECT_LE(m.used() + m.cache + m.free, m.total + memTotal / 10);
    // Free memory moves between the two readings; a wide margin keeps the test steady.
    const double memFree = double(meminfoKB(*text, "MemFree") * 1024);
    EXPECT_NEAR(double(m.free), memFree, memFree * 0.2 + 64.0 * 1024 * 1024);
    EXPECT_EQ(snapshot->swap.total, meminfoKB(*text, "SwapTotal") * 1024);

    struct statvfs s {};
    ASSERT_EQ(statvfs("/", &s), 0);
    EXPECT_EQ(snapshot->disk.total, uint64_t(s.f_frsize) * s.f_blocks);
    EXPECT_NEAR(double(snapshot->disk.free), double(uint64_t(s.f_frsize) * s.f_bavail), 512.0 * 1024 * 1024);
    // The reservation is what df leaves out of both "Used" and "Avail".
    EXPECT_EQ(snapshot->disk.reserved, uint64_t(s.f_frsize) * (s.f_bfree - s.f_bavail));

    // nproc counts the processors this process may use, which can be fewer than the online ones.
    const int nproc = std::atoi(commandOutput("nproc").c_str());
    ASSERT_GT(nproc, 0);
    EXPECT_GE(snapshot->coreCount, nproc);
    EXPECT_EQ(snapshot->coreCount, std::atoi(commandOutput("getconf _NPROCESSORS_ONLN").c_str()));
    EXPECT_GE(snapshot->load.m1, 0.0);
}
