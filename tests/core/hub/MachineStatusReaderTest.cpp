// The machine status builder (pure) and the direct reading on this machine.
#include "hub/MachineStatusReader.hpp"

#include "base/Localization.hpp"
#include "platform/Root.hpp"
#include "TestSupport.hpp"
#include "ByteSizes.hpp"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

using namespace tolvane;

namespace {

using test::GiB;
using test::MiB;

SystemSnapshot snapshot(uint64_t total, uint64_t used, uint64_t swapUsed = 0,
                        MemoryPressure pressure = MemoryPressure::normal) {
    SystemSnapshot s;
    s.timestamp = 1'767'225'600;
    s.memory.total = total;
    s.memory.app = used / 2;
    s.memory.wired = used - used / 2;
    s.pressure = pressure;
    s.swap = {8 * GiB, swapUsed};
    s.disk = {500 * GiB, 200 * GiB};
    s.coreCount = 4;
    return s;
}

VMRates swapRate(double mibPerSecond) {
    VMRates r;
    r.swapInBytes = mibPerSecond * MiB / 2;
    r.swapOutBytes = mibPerSecond * MiB / 2;
    return r;
}

const OptimizationProfile profile = OptimizationProfile::make(OptimizationProfile::Tier::gb8, false, 4);

MachineStatus make(const SystemSnapshot& s, std::optional<VMRates> rates) {
    return MachineStatusReader::make(s, rates, nullptr, profile, profile.thresholds, "app", std::nullopt);
}

} // namespace

TEST(MachineStatusReader, MemorySwapAndStrain) {
    const auto s = make(snapshot(8 * GiB, 6 * GiB, GiB + GiB / 4), std::nullopt);
    EXPECT_EQ(s.measuredAt, 1'767'225'600);
    EXPECT_EQ(s.ramTotalGB, 8);
    EXPECT_EQ(s.ramUsedPercent, 75);
    EXPECT_EQ(s.swapUsedGB, 1.3);
    EXPECT_EQ(s.swapMBPerMin, std::nullopt);
    EXPECT_EQ(s.pressure, "normal");
    EXPECT_EQ(s.strained, false);
    EXPECT_EQ(s.profile, "8 GB");
    EXPECT_EQ(s.freezeWarningMBPerMin, 3000);
    EXPECT_EQ(s.source, "app");
    EXPECT_EQ(s.windowSeconds, std::nullopt);
    EXPECT_TRUE(s.topGroups.empty());
    EXPECT_TRUE(s.agentSessions.empty());
    ASSERT_TRUE(s.healthScore);

    EXPECT_EQ(make(snapshot(8 * GiB, 9 * GiB), std::nullopt).ramUsedPercent, 100) << "use above the total";
    EXPECT_EQ(make(snapshot(0, 0), std::nullopt).ramUsedPercent, 0);
    EXPECT_EQ(make(snapshot(8 * GiB, 0, GiB / 25), std::nullopt).swapUsedGB, 0);

    const struct {
        double mibPerSecond;
        double perMinute;
        bool strained;
    } rates[] = {{0.35, 21, true}, {0.33, 20, true}, {0.32, 19, false}, {0, 0, false}};
    for (const auto& r : rates) {
        const auto status = make(snapshot(8 * GiB, GiB), swapRate(r.mibPerSecond));
        EXPECT_EQ(status.swapMBPerMin, r.perMinute) << r.mibPerSecond;
        EXPECT_EQ(status.strained, r.strained) << r.mibPerSecond;
    }
    for (auto pressure : {MemoryPressure::warning, MemoryPressure::critical}) {
        const auto status = make(snapshot(8 * GiB, GiB, 0, pressure), std::nullopt);
        EXPECT_EQ(status.strained, true);
        EXPECT_EQ(status.pressure, pressure == MemoryPressure::warning ? "warning" : "critical");
    }
}

TEST(MachineStatusReader, HealthScoreUsesTheSwapRateWhenKnown) {
    const auto quiet = make(snapshot(8 * GiB, GiB), swapRate(0));
    const auto swapping = make(snapshot(8 * GiB, GiB), swapRate(5));
    ASSERT_TRUE(quiet.healthScore && swapping.healthScore);
    EXPECT_EQ(*quiet.healthScore - *swapping.healthScore, 25);
    EXPECT_EQ(make(snapshot(8 * GiB, GiB), std::nullopt).healthScore, quiet.healthScore);
}

TEST(MachineStatusReader, DirectReadsThisMachineOverTheWindowWithItsFreeDisk) {
    const auto start = std::chrono::steady_clock::now();
    const auto sample = MachineStatusReader::sample(1.0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(sample);
    EXPECT_GE(took, 1.0);
    EXPECT_TRUE(sample->rates) << "this machine's counters are readable and never go back within a second";

    // Free disk of "/" is read: without it every direct score loses the disk points.
    struct statvfs root {};
    ASSERT_EQ(::statvfs("/", &root), 0);
    const double rootFree = double(root.f_bavail) * double(root.f_frsize);
    EXPECT_GT(sample->snapshot.disk.free, 0u);
    EXPECT_NEAR(double(sample->snapshot.disk.free), rootFree, 2.0 * GiB);
    EXPECT_GT(sample->snapshot.disk.total, 0u);

    // Close to /proc/meminfo.
    const auto meminfo = platform::Root().read("/proc/meminfo");
    ASSERT_TRUE(meminfo);
    const auto at = meminfo->find("MemTotal:");
    const double memTotalKB = std::stod(meminfo->substr(at + 9));
    EXPECT_GE(double(sample->snapshot.memory.total), memTotalKB * 1024 * 0.9);
    EXPECT_LE(double(sample->snapshot.memory.total), memTotalKB * 1024 * 1.5);

    const auto status = MachineStatusReader::direct(profile, profile.thresholds, 0);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->source, "direct");
    EXPECT_EQ(status->windowSeconds, 0);
    EXPECT_EQ(status->swapMBPerMin, std::nullopt) << "a zero window gives no rates";
    EXPECT_TRUE(status->topGroups.empty() && status->agentSessions.empty());
    EXPECT_NEAR(status->ramTotalGB, double(sample->snapshot.memory.total) / GiB, 1e-9);
}

TEST(MachineStatusReader, TopGroupsAreTheFirstFiveWithTheirSizes) {
    Localization::setLanguage(Language::english);
    ProcessSnapshot processes = ProcessSnapshot::empty();
    for (int i = 0; i < 7; ++i) {
        GroupUsage group;
        group.group = WorkCategories::all[size_t(i)];
        group.footprint = i == 0 ? 512 * MiB : i == 1 ? GiB + GiB / 2 : uint64_t(10 - i) * MiB;
        processes.groups.push_back(group);
    }
    AgentSession codex;
    codex.tool = "Codex";
    codex.directory = "/home/me/src/api";
    codex.footprint = 300 * MiB;
    processes.agentSessions = {codex};
    ClaudeCodeSession claude;
    claude.footprint = GiB;
    processes.sessions = {claude};
    const auto status = MachineStatusReader::make(snapshot(8 * GiB, GiB), std::nullopt, &processes, profile,
                                                  profile.thresholds, "app", std::nullopt);
    ASSERT_EQ(status.topGroups.size(), 5u);
    EXPECT_EQ(status.topGroups[0], WorkCategories::name(WorkCategory::claude) + ": 512 MB");
    EXPECT_EQ(status.topGroups[1], WorkCategories::name(WorkCategory::xcode) + ": 1.5 GB");
    EXPECT_EQ(status.topGroups[4], WorkCategories::name(WorkCategory::browsers) + ": 6 MB");
    auto sessions = status.agentSessions;
    std::sort(sessions.begin(), sessions.end());
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_TRUE(sessions[0].ends_with(" (?): 1.0 GB")) << sessions[0];
    EXPECT_EQ(sessions[1], "Codex (api): 300 MB");
}

// The swap window of a long-lived server: the newest reading at most 5 s old,
// and the oldest one 1–10 s before it.
TEST(MachineStatusReader, CounterHistoryPicksTheWidestRecentWindow) {
    auto counters = [](uint64_t outs) {
        VMCounters c;
        c.swapOuts = outs;
        c.pageSize = 4096;
        return c;
    };
    std::vector<double> burst{100};
    for (int i = 1; i <= 40; ++i) burst.push_back(100 + 0.005 * i);
    burst.push_back(101.5);
    const struct {
        std::vector<double> stamps;
        double now;
        std::optional<double> seconds; // expected window
        double shortest = MachineStatusReader::CounterHistory::minWindow;
    } cases[] = {
        {{}, 0, std::nullopt},
        {{100}, 100.5, std::nullopt},        // one reading is no window
        {{100, 100.5}, 100.6, std::nullopt}, // under a second apart
        {{100, 101}, 101, 1.0},              // exactly one second
        {{100, 102, 104, 106}, 107, 6.0},    // the widest that fits
        {{90, 100, 102, 104}, 104, 4.0},     // 14 s is too wide: the next oldest
        {{100, 102}, 107.5, std::nullopt},   // the newest is over 5 s old
        {{100, 102}, 107, 2.0},              // exactly 5 s old still counts
        {{100, 102, 101}, 103, 2.0},         // a late, older stamp is dropped
        // Allowing windows down to a quarter second, for a history still young:
        {{100, 100.5}, 100.6, 0.5, 0.25},
        {{100, 100.2}, 100.2, std::nullopt, 0.25},
        {{100, 100.5, 102}, 102, 2.0, 0.25}, // the widest still wins
        // A burst of calls in the first second keeps the first reading.
        {burst, 101.5, 1.5},
    };
    for (const auto& c : cases) {
        MachineStatusReader::CounterHistory history;
        uint64_t outs = 0;
        for (double at : c.stamps) history.add(at, counters(outs += 100));
        const auto window = history.window(c.now, c.shortest);
        ASSERT_EQ(window.has_value(), c.seconds.has_value()) << c.now;
        if (window) {
            EXPECT_DOUBLE_EQ(window->seconds, *c.seconds) << c.now;
            EXPECT_LT(window->before.swapOuts, window->after.swapOuts);
        }
    }
}

// A call answers from the history as it stands, at the instant it is asked:
// one fresh counter reading at most, never a wait for the first second to
// pass. A young history gives its shorter window, a younger one no swap rate.
TEST(MachineStatusReader, FromHistoryAnswersAtOnceWithTheWindowItHas) {
    const platform::Root root(test::fixture("system/desktop"));
    const auto base = VMCounters::read(root); // what a fresh reading gives
    ASSERT_TRUE(base);
    // 256 pages fewer swapped out than the fresh reading: 1 MiB at 4 KiB pages.
    auto earlier = [&](uint64_t pages) {
        VMCounters c = *base;
        c.swapOuts -= pages;
        return c;
    };
    const double mibPer256 = 256.0 * double(base->pageSize) / MiB;
    const struct {
        const char* what;
        std::vector<std::pair<double, VMCounters>> history;
        double now;
        std::optional<double> window;    // window_s
        std::optional<double> perMinute; // swap MB per minute
    } cases[] = {
        {"no reading yet", {}, 100, std::nullopt, std::nullopt},
        {"started a moment ago", {{100, earlier(256)}}, 100.01, std::nullopt, std::nullopt},
        {"half a second old", {{100, earlier(256)}}, 100.5, 0.5, std::round(mibPer256 / 0.5 * 60)},
        {"a full window held", {{100, earlier(256)}, {101.5, *base}}, 102, 1.5, std::round(mibPer256 / 1.5 * 60)},
        {"the newest too old", {{100, earlier(256)}}, 103, 3.0, std::round(mibPer256 / 3 * 60)},
    };
    for (const auto& c : cases) {
        MachineStatusReader::CounterHistory history;
        for (const auto& [at, counters] : c.history) history.add(at, counters);
        const auto status = MachineStatusReader::fromHistory(history, profile, profile.thresholds, c.now, root);
        ASSERT_TRUE(status) << c.what;
        EXPECT_EQ(status->source, "direct") << c.what;
        EXPECT_EQ(status->windowSeconds, c.window) << c.what;
        EXPECT_EQ(status->swapMBPerMin, c.perMinute) << c.what;
        EXPECT_TRUE(status->healthScore && status->pressure && status->strained) << c.what;
        EXPECT_GT(status->ramTotalGB, 0) << c.what;
    }

    // The young call read the counters once, stamped with its own instant,
    // and took no later reading: it did not wait for one.
    MachineStatusReader::CounterHistory history;
    history.add(100, earlier(256));
    ASSERT_TRUE(MachineStatusReader::fromHistory(history, profile, profile.thresholds, 100.05, root));
    const auto held = history.window(100.05, 0);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->endedAt, 100.05);
    EXPECT_NEAR(held->seconds, 0.05, 1e-9);
    EXPECT_EQ(held->after, *base);
}
