// The measurement recorder: minutes, strain, suspects, lags and rows, driven
// by hand-made samples; and end to end from the real /proc to a day file.
#include "measurements/MeasurementRecorder.hpp"

#include "base/Localization.hpp"

#include "base/Files.hpp"
#include "processes/ProcessAnalyzer.hpp"
#include "TestSupport.hpp"
#include "base/Text.hpp"
#include "ByteSizes.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

using test::GiB;
using test::MiB;
constexpr uint64_t page = 4096;
constexpr uint64_t pagesPerMiB = MiB / page;

const TimePoint ten = 1781085600; // 2026-06-10T10:00:00Z, a whole minute

SystemSnapshot sys(TimePoint t, MemoryPressure pressure = MemoryPressure::normal) {
    SystemSnapshot s;
    s.timestamp = t;
    s.pressure = pressure;
    s.memory.total = 16 * GiB;
    s.memory.app = 8 * GiB;
    s.memory.wired = 2 * GiB;
    s.memory.compressed = 2 * GiB;
    s.swap.total = 4 * GiB;
    s.swap.used = GiB + GiB / 2;
    return s;
}

// Counters after `inMiB` swapped in and `outMiB` swapped out since boot.
VMCounters counters(uint64_t inMiB, uint64_t outMiB = 0, uint64_t compressions = 0, uint64_t pageoutMiB = 0) {
    return {inMiB * pagesPerMiB, outMiB * pagesPerMiB, compressions, 0, pageoutMiB * pagesPerMiB, page};
}

ProcessSnapshot procs(TimePoint t, std::vector<std::pair<WorkCategory, uint64_t>> groups = {},
                      std::vector<std::string> heavy = {}) {
    ProcessSnapshot s;
    s.timestamp = t;
    for (auto [category, bytes] : groups) {
        GroupUsage g;
        g.group = category;
        g.footprint = bytes;
        s.groups.push_back(g);
    }
    for (auto& kind : heavy) s.heavyJobs.push_back(HeavyJob{kind, 100});
    return s;
}

// A recorder whose minute at `minute` is strained (pressure 1) or calm, then finished.
void minuteAt(MeasurementRecorder& r, TimePoint minute, bool strained) {
    r.addSystem(sys(minute + 1, strained ? MemoryPressure::warning : MemoryPressure::normal), std::nullopt);
}

} // namespace

TEST(MeasurementRecorder, OneRowPerMinuteWithTheIntervalsInTheMinuteTheyEnd) {
    MeasurementRecorder r(nullptr, ten);
    r.addSystem(sys(ten + 5), counters(0));
    r.addSystem(sys(ten + 35), counters(10, 0, 3000, 2));
    EXPECT_TRUE(r.rows().empty());
    r.addSystem(sys(ten + 62), counters(11, 1, 3000, 2));
    ASSERT_EQ(r.rows().size(), 1u);
    const MinuteRow& first = r.rows()[0];
    EXPECT_EQ(first.minute, ten);
    EXPECT_DOUBLE_EQ(first.swapInMB, 10);
    EXPECT_DOUBLE_EQ(first.swapOutMB, 0);
    EXPECT_DOUBLE_EQ(first.pageoutMB, 2);
    EXPECT_DOUBLE_EQ(first.compressionsPerSec, 100); // 3000 over the 30 measured seconds
    EXPECT_DOUBLE_EQ(first.sampleGapS, 30);
    EXPECT_DOUBLE_EQ(first.swapUsedGB, 1.5);
    EXPECT_DOUBLE_EQ(first.ramUsedPercent, 75);
    EXPECT_DOUBLE_EQ(first.wiredGB, 2);
    EXPECT_FALSE(first.strained);
    ASSERT_TRUE(r.lastRates());
    EXPECT_DOUBLE_EQ(r.lastRates()->swapInBytes, double(MiB) / 27);

    r.addSystem(sys(ten + 120), std::nullopt);
    ASSERT_EQ(r.rows().size(), 2u);
    EXPECT_DOUBLE_EQ(r.rows()[1].swapInMB, 1); // the 27 s across the boundary count in 10:01
    EXPECT_DOUBLE_EQ(r.rows()[1].swapOutMB, 1);
    EXPECT_DOUBLE_EQ(r.rows()[1].sampleGapS, 27);
}

TEST(MeasurementRecorder, StrainFromPressureOrTwentyMegabytesOfSwap) {
    struct Case {
        uint64_t inPages, outPages;
        MemoryPressure pressure;
        bool strained;
    };
    const Case cases[] = {
        {12 * pagesPerMiB, 8 * pagesPerMiB, MemoryPressure::normal, true},
        {12 * pagesPerMiB, 8 * pagesPerMiB - 26, MemoryPressure::normal, false}, // 19.9 MB
        {0, 0, MemoryPressure::warning, true},
        {0, 0, MemoryPressure::critical, true},
    };
    for (const auto& c : cases) {
        MeasurementRecorder r(nullptr, ten);
        r.addSystem(sys(ten), VMCounters{0, 0, 0, 0, 0, page});
        r.addSystem(sys(ten + 30, c.pressure), VMCounters{c.inPages, c.outPages, 0, 0, 0, page});
        r.addSystem(sys(ten + 60), std::nullopt);
        ASSERT_EQ(r.rows().size(), 1u);
        EXPECT_EQ(r.rows()[0].strained, c.strained) << r.rows()[0].csv();
        EXPECT_EQ(r.rows()[0].pressure, MemoryPressures::ordinal(c.pressure));
    }
}

TEST(MeasurementRecorder, SuspectsFromFootprintGrowth) {
    struct Case {
        const char* what;
        uint64_t before, after;
        double apart;
        std::string suspect;
    };
    const std::string docker = WorkCategories::name(WorkCategory::docker);
    const Case cases[] = {
        {"exactly 100 MiB", 1000 * MiB, 1100 * MiB, 180, docker + " +100 MB"},
        {"99 MiB", 1000 * MiB, 1099 * MiB, 180, ""},
        {"shrinking", 1100 * MiB, 900 * MiB, 180, ""},
        {"history too short", 1000 * MiB, 1500 * MiB, 90, ""},
    };
    for (const auto& c : cases) {
        MeasurementRecorder r(nullptr, ten);
        r.addProcesses(procs(ten, {{WorkCategory::docker, c.before}}));
        r.addProcesses(procs(ten + c.apart, {{WorkCategory::docker, c.after}}));
        EXPECT_EQ(r.currentSuspect(ten + c.apart), c.suspect) << c.what;
    }

    // A group is named by its key, whatever language the process shows: the
    // stored suspect reads the same after a language switch.
    {
        Localization::setTranslator([](std::string_view, std::string_view key) {
            return key == "Hệ thống" ? std::string("System") : std::string(key);
        });
        MeasurementRecorder translated(nullptr, ten);
        translated.addProcesses(procs(ten, {{WorkCategory::system, 1000 * MiB}}));
        translated.addProcesses(procs(ten + 180, {{WorkCategory::system, 1300 * MiB}}));
        Localization::setTranslator({});
        EXPECT_EQ(translated.currentSuspect(ten + 180), "Hệ thống +300 MB");
    }

    // A name missing from the older reading grows from 0; the largest growth wins.
    MeasurementRecorder r(nullptr, ten);
    ProcessSnapshot older = procs(ten, {{WorkCategory::browsers, 2000 * MiB}});
    r.addProcesses(older);
    ProcessSnapshot newer = procs(ten + 150, {{WorkCategory::browsers, 2200 * MiB}});
    AgentSession agent;
    agent.tool = "Codex";
    agent.directory = "/home/u/shop";
    agent.footprint = 300 * MiB;
    newer.agentSessions.push_back(agent);
    ClaudeCodeSession claude;
    claude.footprint = 250 * MiB;
    newer.sessions.push_back(claude); // no directory
    r.addProcesses(newer);
    EXPECT_EQ(r.currentSuspect(ten + 150), "Codex (shop) +300 MB");
    // As of a time before the newest reading, that reading does not count.
    EXPECT_EQ(r.suspect(ten + 100), "");
    newer.agentSessions.clear();
    r.addProcesses(procs(ten + 160));
    newer.timestamp = ten + 170;
    r.addProcesses(newer);
    EXPECT_EQ(r.currentSuspect(ten + 170), "Claude Code (" + claude.projectName() + ") +250 MB");
}

TEST(MeasurementRecorder, OnlyTheFirstStrainedMinuteOfAnEpisodeNamesTheSuspect) {
    MeasurementRecorder r(nullptr, ten);
    r.addProcesses(procs(ten - 300, {{WorkCategory::docker, 0}}));
    r.addProcesses(procs(ten - 100, {{WorkCategory::docker, 500 * MiB}}));
    minuteAt(r, ten, true);
    minuteAt(r, ten + 60, true);   // finishes 10:00: first of the episode
    minuteAt(r, ten + 240, true);  // finishes 10:01: 60 s after a strained row
    minuteAt(r, ten + 300, false); // finishes 10:04: 180 s after the last strained row
    // The two process samples made two calm rows of their own before these three.
    ASSERT_EQ(r.rows().size(), 5u);
    const std::string expected = WorkCategories::name(WorkCategory::docker) + " +500 MB";
    EXPECT_EQ(r.rows()[2].minute, ten);
    EXPECT_EQ(r.rows()[2].suspect, expected);
    EXPECT_EQ(r.rows()[3].suspect, "");
    EXPECT_EQ(r.rows()[4].minute, ten + 240);
    EXPECT_EQ(r.rows()[4].suspect, expected);
}

TEST(MeasurementRecorder, HeavyJobsAndProcessOnlyMinutes) {
    MeasurementRecorder r(nullptr, ten);
    r.addSystem(sys(ten), std::nullopt);
    r.addProcesses(procs(ten + 10, {}, {"Xcode build", "Docker build"}));
    r.addProcesses(procs(ten + 20, {}, {"Docker build"}));
    r.addProcesses(procs(ten + 70, {}, {}));
    r.addProcesses(procs(ten + 130, {}, {}));
    ASSERT_EQ(r.rows().size(), 2u);
    EXPECT_EQ(r.rows()[0].heavyJobs, 2);
    EXPECT_EQ(r.rows()[0].heavyKinds, "Docker build+Xcode build");
    EXPECT_EQ(r.rows()[1].heavyJobs, 0);
    EXPECT_EQ(r.rows()[1].heavyKinds, "");
    EXPECT_DOUBLE_EQ(r.rows()[1].ramUsedPercent, 75); // the latest system figures repeat
    EXPECT_DOUBLE_EQ(r.rows()[1].sampleGapS, 0);
}

TEST(MeasurementRecorder, ClockSetBackSleepAndBadCounters) {
    MeasurementRecorder r(nullptr, ten);
    r.addSystem(sys(ten + 70), counters(0));
    r.addSystem(sys(ten + 10), counters(5)); // clock set back: same minute, nothing finished
    EXPECT_TRUE(r.rows().empty());
    EXPECT_FALSE(r.lastRates());             // a negative interval forms no rates …
    r.addSystem(sys(ten + 40), counters(3)); // … nor do counters that went backwards
    EXPECT_FALSE(r.lastRates());
    r.addSystem(sys(ten + 50), std::nullopt); // no counters: the reference stays (ten + 40, 3 MiB)

    // An hour asleep: the first sample after it finishes the minute before the sleep.
    r.addSystem(sys(ten + 3650), counters(403));
    ASSERT_EQ(r.rows().size(), 1u);
    EXPECT_EQ(r.rows()[0].minute, ten + 60);
    EXPECT_DOUBLE_EQ(r.rows()[0].swapInMB, 0);
    r.addSystem(sys(ten + 3720), std::nullopt);
    ASSERT_EQ(r.rows().size(), 2u);
    EXPECT_EQ(r.rows()[1].minute, ten + 3600);
    EXPECT_DOUBLE_EQ(r.rows()[1].swapInMB, 400);
    EXPECT_DOUBLE_EQ(r.rows()[1].sampleGapS, 3600);
    EXPECT_TRUE(r.rows()[1].strained);
}

TEST(MeasurementRecorder, LagsComeFromTheProbeAndAreTakenPerMinute) {
    MeasurementRecorder r(nullptr, ten);
    minuteAt(r, ten, false);
    minuteAt(r, ten + 60, false);
    EXPECT_EQ(r.rows()[0].mainLagMs, 0);
    EXPECT_EQ(r.rows()[0].timerLagMs, 0);

    std::mutex m;
    std::vector<std::function<void()>> jobs;
    auto probe = std::make_shared<ResponsivenessProbe>([&](std::function<void()> job) {
        std::lock_guard lock(m);
        jobs.push_back(std::move(job));
    });
    r.setProbe(probe);
    probe->start();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            std::lock_guard lock(m);
            return jobs.size() >= 3;
        },
        60));
    probe->stop();
    for (auto& job : jobs) job(); // the first job waited at least a second (three ticks)
    minuteAt(r, ten + 120, false);
    EXPECT_GE(r.rows()[1].mainLagMs, 500);
    minuteAt(r, ten + 180, false);
    EXPECT_EQ(r.rows()[2].mainLagMs, 0); // taken with the previous minute
}

TEST(MeasurementRecorder, KeepsADayOfRowsAndStartsFromTheStore) {
    test::TempDir tmp;
    auto store = std::make_shared<MeasurementStore>(tmp.path());
    MinuteRow old, recent;
    old.minute = ten - 86400 - 60;
    recent.minute = ten - 3600;
    recent.strained = true;
    store->append(old);
    store->append(recent);

    MeasurementRecorder r(store, ten);
    ASSERT_EQ(r.rows().size(), 1u);
    EXPECT_EQ(r.rows()[0].minute, ten - 3600);
    for (int i = 0; i <= 26; ++i) minuteAt(r, ten + i * 3600, false);
    EXPECT_LE(r.rows().back().minute - r.rows().front().minute, 86400);
    EXPECT_EQ(store->rows(ten).size(), 26u); // every finished minute went to the store
}

// Real /proc → SystemReader and ProcessAnalyzer → recorder → a day file in a
// temporary measurement folder, driven by an injected clock across a minute.
TEST(MeasurementRecorder, EndToEndFromTheLiveMachineToADayFile) {
    test::TempDir tmp;
    test::ScopedEnv dir("TOLVANE_MEASUREMENTS_DIR", tmp.path() + "/measurements");
    auto store = std::make_shared<MeasurementStore>(MeasurementStore::defaultDirectory());
    ASSERT_TRUE(store->acquireLock());

    const TimePoint minute = std::floor(Time::now() / 60) * 60;
    TimePoint clock = minute + 40;
    MeasurementRecorder recorder(store, clock);
    ProcessAnalyzer analyzer;
    for (int tick = 0; tick < 6; ++tick, clock += 5) { // 40 s … 65 s: crosses into the next minute
        auto system = SystemReader::snapshot();
        ASSERT_TRUE(system);
        system->timestamp = clock;
        recorder.addSystem(*system, VMCounters::read());
        recorder.addProcesses(analyzer.run({}, clock));
    }
    ASSERT_EQ(recorder.rows().size(), 1u);
    const MinuteRow& row = recorder.rows()[0];
    EXPECT_EQ(row.minute, minute);
    EXPECT_GT(row.ramUsedPercent, 0);
    EXPECT_LE(row.ramUsedPercent, 100);
    EXPECT_DOUBLE_EQ(row.sampleGapS, 5);
    ASSERT_TRUE(recorder.lastRates());

    const std::string file = tmp.path() + "/measurements/" + MeasurementStore::dayFormat(minute) + ".csv";
    const auto text = Files::read(file);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with(MinuteRow::header + "\n"));
    const auto stored = store->rows(distantPast);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].csv(), row.csv()); // the same row, at the written precision
}
