// Process analyzer core: CPU rates, rows, items and groups, Claude Code
// sessions, application usage and the activity bookkeeping, driven by
// fixture records; and one live Claude Code session of a real child.
#include "processes/ProcessAnalyzer.hpp"
#include "processes/ProcessGuard.hpp"
#include "base/Text.hpp"

#include "ByteSizes.hpp"
#include "TestSupport.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Feeds hand-built process records at chosen times to an analyzer and checks the snapshot that
// comes back: CPU figures, items, groups, sessions and application usage. The analyzer keeps state
// between calls, namely CPU baselines, last-active moments and session directories, so within a
// test the order and times of the calls are part of the input. Tests that pass records straight to
// analyze() use a harness with stubbed callbacks. Others go through run() or runWithApps(), where
// the analyzer fetches its own reading from a callback, a fixture tree or the live system.
ProcessRecord rec(int32_t pid, int32_t ppid, std::string path, std::optional<uint64_t> footprint = 10 * MiB,
                  std::optional<uint64_t> cpuNanos = 0, TimePoint start = 1000, std::string name = "") {
    ProcessRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.uid = 501;
    // This must come before the move of path below, because the fallback name is cut from it:
    // "/opt/a/a" gives "a".
    r.name = name.empty() ? Text::lastPathComponent(path) : name;
    r.path = std::move(path);
    r.startDate = start;
    r.footprint = footprint;
    r.cpuNanos = cpuNanos;
    return r;
}

// An analyzer that never touches the machine: directories come from a table
// and every read is counted.
struct Harness {
    std::map<int32_t, std::optional<std::string>> directories;
    // Counts calls, not successes: a pid without a directory is counted too, which lets a test
    // show that a failed lookup is remembered.
    std::map<int32_t, int> reads;
    // The callback captures this, so a copied or moved Harness would still point at the old
    // object's tables. Both maps are declared above the analyzer and therefore exist before it.
    // The other two callbacks supply no records and a clock at 0, since these tests hand records
    // and time to analyze() themselves.
    ProcessAnalyzer analyzer{[this](int32_t pid) -> std::optional<std::string> {
                                 reads[pid] += 1;
                                 const auto it = directories.find(pid);
                                 return it == directories.end() ? std::nullopt : it->second;
                             },
                             [](ProcessReader::ArgumentCache&) { return std::vector<ProcessRecord>{}; },
                             [] { return 0.0; }};
};

// Throws when the pid is missing, so a wrong test ends with an exception instead of a dangling
// reference. The result points into the snapshot and is valid as long as that lives.
const ProcessRow& row(const ProcessSnapshot& s, int32_t pid) {
    for (const auto& r : s.processes)
        if (r.pid == pid) return r;
    throw std::runtime_error("no row");
}

} // namespace

// One process read at several moments: its CPU figure at the last reading.
TEST(ProcessAnalyzer, CPUFigureOfAReading) {
    struct Reading {
        TimePoint at;
        std::optional<uint64_t> nanos; // absent: not in this reading
    };
    struct Case {
        const char* name;
        std::vector<Reading> readings;
        double expected;
    };
    constexpr uint64_t s = 1'000'000'000;
    // Each process started at 90. One CPU second by 100 is 1 / 10 = 10 %. At 100.6 the gain of 0.3
    // s over 0.6 s gives 50 %. A reading that comes too soon repeats the old figure and leaves the
    // baseline where it was: after 100 and 100.4, the one at 102.5 divides 1 s by 2.5 s and gives
    // 40 %.
    const Case cases[] = {
        {"first reading: since its start 10 s before", {{100, 1 * s}}, 10},
        {"0.4 s later: the first reading's figure", {{100, 1 * s}, {100.4, 3 * s / 2}}, 10},
        {"in the same instant: the first reading's figure", {{100, 1 * s}, {100, 3 * s / 2}}, 10},
        {"0.6 s later: measured", {{100, 1 * s}, {100.6, 13 * s / 10}}, 50},
        {"after a reading too soon: measured over the whole time since the first",
         {{100, 1 * s}, {100.4, 12 * s / 10}, {102.5, 2 * s}},
         100.0 / 2.5},
        {"after two readings too soon", {{100, 1 * s}, {100.3, 12 * s / 10}, {100.5, 14 * s / 10}, {101, 2 * s}}, 100},
        {"equal CPU time", {{100, 1 * s}, {102, 1 * s}}, 0},
        {"a counter that went backwards", {{100, 1 * s}, {102, s / 2}}, 0},
        {"a clock that went backwards", {{100, 1 * s}, {99, 2 * s}}, 0},
        {"after a clock that went backwards: against the reading it gave",
         {{100, 1 * s}, {99, 2 * s}, {100, 5 * s / 2}},
         50},
        // Started at 90 but first listed at 100.2, just after the reading at 100.
        {"new at a reading too soon", {{100, std::nullopt}, {100.2, 3 * s}}, 3 * s / (10.2 * 1e9) * 100},
        {"new at a reading too soon, then counted since its start again",
         {{100, std::nullopt}, {100.2, 3 * s}, {101, 4 * s}},
         4 * s / (11.0 * 1e9) * 100},
    };
    for (const Case& c : cases) {
        // A fresh harness for each case, or the baseline of pid 10 would carry over from the case
        // before.
        Harness h;
        ProcessSnapshot last;
        for (const Reading& r : c.readings) {
            std::vector<ProcessRecord> records;
            // With absent nanos the reading is still analyzed, just without pid 10. That gives the
            // analyzer an earlier reading in which the process was unseen. The last reading of a
            // case must list it, or row() throws.
            if (r.nanos) records.push_back(rec(10, 1, "/opt/a/a", 10 * MiB, *r.nanos, 90));
            last = h.analyzer.analyze(records, {}, r.at);
        }
        // Compared with a tolerance because moments such as 100.4 have no exact binary form.
        EXPECT_NEAR(row(last, 10).cpu, c.expected, 1e-9) << c.name;
    }
}

// A reused pid is a new process, measured since its own start; a record
// without a CPU counter has no figure.
TEST(ProcessAnalyzer, CPUOfAReusedPidAndOfNoCounter) {
    Harness h;
    h.analyzer.analyze({rec(10, 1, "/opt/a/a", 10 * MiB, 2'000'000'000, 90)}, {}, 100);
    // The same pid with start 105 instead of 90: 3 s of CPU over 5 s of life is 60 %. Subtracting
    // the old process's 2 s over the 10 s interval would have given 10 %.
    auto s = h.analyzer.analyze({rec(10, 1, "/opt/a/a", 10 * MiB, 3'000'000'000, 105)}, {}, 110);
    EXPECT_DOUBLE_EQ(row(s, 10).cpu, 60.0);
    s = h.analyzer.analyze(
        {rec(10, 1, "/opt/a/a", 10 * MiB, 4'000'000'000, 105), rec(12, 1, "/opt/c/c", 1, std::nullopt)}, {}, 120);
    EXPECT_DOUBLE_EQ(row(s, 10).cpu, 10.0);
    EXPECT_EQ(row(s, 12).cpu, 0.0) << "no CPU counter";
}

// A compiler that lives two seconds between readings ten seconds apart is
// busy while it runs; so is everything at a program's first reading.
TEST(ProcessAnalyzer, CPUOfANewProcessIsItsCPUTimeSinceItStarted) {
    Harness h;
    // At 100, pid 20 has used 2 s in 2 s and pid 21 0.01 s in 2 s. Pid 22 is 0.1 s old, so its
    // 0.05 s is divided by the half-second floor: 10 %, not 50 %.
    auto s = h.analyzer.analyze({rec(20, 1, "/usr/bin/ld", MiB, 2'000'000'000, 98),
                                 rec(21, 1, "/usr/bin/ld", MiB, 10'000'000, 98),
                                 rec(22, 1, "/usr/bin/ld", MiB, 50'000'000, 99.9)},
                                {}, 100);
    EXPECT_DOUBLE_EQ(row(s, 20).cpu, 100.0) << "busy since its start 2 s ago";
    EXPECT_DOUBLE_EQ(row(s, 21).cpu, 0.5) << "asleep since its start";
    EXPECT_DOUBLE_EQ(row(s, 22).cpu, 10.0) << "younger than half a second: counted over half a second";
    // The group figure is the sum of its rows: 100 + 0.5 + 10.
    EXPECT_EQ(s.groups.front().cpu, 110.5);

    // Pid 30 is 10.5 s old but is measured over the 10 s interval, so 5 s gives 50 %. Pid 31 shows
    // that figures are not capped at 100. Pid 32 is 60 s old and was not in the previous reading,
    // so its 5 s is spread over its whole life, about 8.3 %, and not over the interval.
    s = h.analyzer.analyze({rec(30, 1, "/usr/bin/cc1plus", MiB, 5'000'000'000, 99.5),
                            rec(31, 1, "/usr/bin/cc1plus", MiB, 5'000'000'000, 108),
                            rec(32, 1, "/usr/bin/cc1plus", MiB, 5'000'000'000, 50)},
                           {}, 110);
    EXPECT_DOUBLE_EQ(row(s, 30).cpu, 50.0) << "started after the previous reading: at most the interval";
    EXPECT_DOUBLE_EQ(row(s, 31).cpu, 250.0) << "two threads busy for 2 s";
    EXPECT_DOUBLE_EQ(row(s, 32).cpu, 5.0 / 60 * 100) << "missed by the previous reading: since its start";
}

TEST(ProcessAnalyzer, RowsItemsGroupsAndTotals) {
    Harness h;
    const std::vector<ProcessRecord> records = {
        rec(10, 1, "/opt/google/chrome/chrome", 300 * MiB, 0, 500),
        rec(11, 10, "/opt/google/chrome/chrome", 200 * MiB, 0, 400),
        rec(20, 1, "/usr/share/code/code", 100 * MiB),
        rec(21, 20, "/usr/bin/node", std::nullopt),   // inherits Code, unreadable
        rec(30, 1, "", 50 * MiB, 0, 1000, "mystery"), // no path: judged by name
        rec(40, 1, "/opt/tool/tool", 600 * MiB),
    };
    const auto s = h.analyzer.analyze(records, {}, 5000);
    EXPECT_EQ(s.timestamp, 5000);
    ASSERT_EQ(s.processes.size(), records.size());
    // Rows keep the order of the records, so they can be checked by index. The id joins pid and
    // start time, which tells a reused pid apart.
    EXPECT_EQ(s.processes[0].id, "10@500");
    EXPECT_EQ(s.processes[0].name, "chrome");
    EXPECT_EQ(s.processes[4].name, "mystery");
    EXPECT_EQ(row(s, 21).kind, (Classification{WorkCategory::ide, "Code"}));
    EXPECT_FALSE(row(s, 21).footprint);
    // 300 + 200 + 100 + 50 + 600 MiB. Pid 21 has no footprint, so it adds nothing here and is
    // counted as unreadable instead.
    EXPECT_EQ(s.readableTotal, 1250 * MiB);
    EXPECT_EQ(s.unreadableCount, 1);

    // Groups come largest first: 600, 500, 100 and 50 MiB. The unreadable pid 21 still counts as a
    // process of its group.
    ASSERT_EQ(s.groups.size(), 4u);
    EXPECT_EQ(s.groups[0].group, WorkCategory::other);
    EXPECT_EQ(s.groups[1].group, WorkCategory::browsers);
    EXPECT_EQ(s.groups[1].footprint, 500 * MiB);
    EXPECT_EQ(s.groups[1].processCount, 2);
    EXPECT_EQ(s.groups[2].group, WorkCategory::ide);
    EXPECT_EQ(s.groups[2].processCount, 2);
    EXPECT_EQ(s.groups[3].group, WorkCategory::system);

    const auto chrome = s.item(WorkCategory::browsers, "Google Chrome");
    ASSERT_TRUE(chrome);
    EXPECT_EQ(chrome->id(), "browsers/Google Chrome");
    // The minimum over the item's processes, here the child's 400 and not the parent's 500.
    EXPECT_EQ(chrome->earliestStart, 400);
    EXPECT_EQ(chrome->lastActive, 5000) << "first sight reads as active now";
    EXPECT_FALSE(s.item(WorkCategory::browsers, "Firefox"));
    EXPECT_FALSE(s.item(WorkCategory::chat, "Google Chrome"));

    const auto empty = h.analyzer.analyze({}, {}, 6000);
    EXPECT_TRUE(empty.processes.empty() && empty.groups.empty() && empty.sessions.empty() && empty.apps.empty());
    EXPECT_EQ(empty.readableTotal, 0u);
    EXPECT_EQ(ProcessSnapshot::empty().timestamp, distantPast);
}

TEST(ProcessAnalyzer, ActivityMovesOnlyWhileActiveAndIsForgottenWhenAbsent) {
    Harness h;
    // Every call is a full analysis that moves the analyzer's state, so the calls below must stay
    // in this order and with rising times.
    auto item = [&](uint64_t cpuNanos, TimePoint now) {
        return *h.analyzer.analyze({rec(10, 1, "/opt/a/a", MiB, cpuNanos)}, {}, now).item(WorkCategory::other, "a");
    };
    EXPECT_EQ(item(0, 100).lastActive, 100);
    EXPECT_EQ(item(0, 110).lastActive, 100) << "idle: stays";
    EXPECT_EQ(item(1'000'000'000, 120).lastActive, 120) << "10 % over 10 s: active";
    EXPECT_EQ(item(1'100'000'000, 130).lastActive, 120) << "1 %: below the threshold";
    // The threshold is in percent. The next step uses 0.1 s of CPU over 10 s, the same 1 % that
    // was too little a moment ago, and now it counts as activity.
    h.analyzer.activityThreshold = 0.5;
    EXPECT_EQ(item(1'200'000'000, 140).lastActive, 140);
    // A reading without the process drops its history. If the history stayed, the unchanged CPU
    // counter in the next call would read as idle and leave the moment at 140.
    h.analyzer.analyze({}, {}, 150);
    EXPECT_EQ(item(1'200'000'000, 160).lastActive, 160) << "forgotten, so new again";
}

TEST(ProcessAnalyzer, ClaudeCodeSessions) {
    Harness h;
    h.directories[100] = "/home/u/work/proj";
    std::vector<ProcessRecord> records = {
        rec(100, 1, "/home/u/.local/bin/claude", 100 * MiB, 0, 2000),
        rec(101, 100, "/home/u/.local/bin/claude", 10 * MiB), // a sub-agent: same session
        rec(102, 101, "/usr/bin/bash", 5 * MiB),
        rec(200, 1, "", 1 * MiB, 0, 1500, "claude"), // no directory readable
        rec(300, 999, "/usr/bin/node", 7 * MiB, 0, 3000, "node"),
    };
    // Index 4 is pid 300. Its path and name say only node; the script path in its arguments is
    // what marks it as a session.
    records[4].arguments = {"node", "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"};
    auto s = h.analyzer.analyze(records, {}, 100);
    // Five records make three sessions: 101 and 102 descend from 100 and belong to it. The order
    // is by start time: 1500, 2000, 3000.
    ASSERT_EQ(s.sessions.size(), 3u);
    EXPECT_EQ(s.sessions[0].pid, 200) << "oldest first";
    EXPECT_EQ(s.sessions[1].pid, 100);
    EXPECT_EQ(s.sessions[2].pid, 300) << "a parent outside the reading is not Claude Code";
    EXPECT_EQ(s.sessions[1].id, "100@2000");
    // 100 + 10 + 5 MiB: the whole tree counts, including the shell started by the sub-agent.
    EXPECT_EQ(s.sessions[1].footprint, 115 * MiB);
    EXPECT_EQ(s.sessions[1].projectName(), "proj");
    EXPECT_EQ(s.sessions[0].directory, std::nullopt);
    EXPECT_EQ(s.sessions[0].projectName(), "Không rõ thư mục");
    EXPECT_EQ(s.sessions[0].lastActive, 100);
    // The guard covers a sub-agent's row too, though it is no session of its own. The 1 is the
    // caller's own pid, chosen so that the own-pid rule does not apply.
    EXPECT_EQ(ProcessGuard::reason(row(s, 101), 1),
              "Phiên Claude Code được bảo vệ. Kết thúc phiên tại Terminal hoặc app nơi bạn mở nó.");

    // Directories are read once per session, absent ones included, and
    // forgotten with the session.
    h.directories[200] = "/late";
    s = h.analyzer.analyze(records, {}, 110);
    EXPECT_EQ(s.sessions[0].directory, std::nullopt);
    EXPECT_EQ(h.reads[100], 1);
    EXPECT_EQ(h.reads[200], 1);
    // Here only session 100 is present, so what was remembered for 200 is dropped, and the next
    // reading looks its directory up a second time.
    h.analyzer.analyze({records[0]}, {}, 120);
    s = h.analyzer.analyze(records, {}, 130);
    EXPECT_EQ(h.reads[200], 2);
    EXPECT_EQ(s.sessions[0].directory, "/late");
}

TEST(ProcessAnalyzer, SessionTreeIsCappedInWalkOrder) {
    Harness h;
    // Root 1000 with a chain of 599 descendants pushed last-child-first: the
    // walk takes the root and the first 499 of the chain.
    // A second child of the root, listed first, is pushed first and so walked last.
    std::vector<ProcessRecord> records = {rec(1000, 1, "/bin/claude", 1),
                                          rec(5000, 1000, "/usr/bin/sh", 1'000'000 * MiB)};
    // Each link of the chain, 1001 to 1599, weighs exactly 1 MiB and the root a single byte, so
    // the total tells how many were walked.
    for (int i = 1; i < 600; ++i) records.push_back(rec(1000 + i, 1000 + i - 1, "/usr/bin/sh", uint64_t(1) << 20));
    const auto s = h.analyzer.analyze(records, {}, 10);
    ASSERT_EQ(s.sessions.size(), 1u);
    // The root's byte plus 499 links makes 500 processes. Had the walk reached pid 5000, its
    // 1,000,000 MiB would swamp the sum.
    EXPECT_EQ(s.sessions[0].footprint, 1 + 499 * MiB);
}

TEST(ProcessAnalyzer, ApplicationUsage) {
    Harness h;
    const std::vector<ProcessRecord> records = {
        rec(10, 1, "/opt/Editor/bin/editor", 100 * MiB, 0, 300),
        rec(11, 10, "/opt/Editor/plugins/Inner/run", 40 * MiB, 0, 200), // the nested bundle's own
        rec(12, 10, "/opt/Editor/bin/helper", 50 * MiB, 0, 250),
        rec(20, 1, "/usr/bin/term", 30 * MiB, 0, 100),
        rec(21, 1, "/usr/bin/term", 30 * MiB, 0, 150),
        rec(30, 1, "/opt/EditorX/bin/x", 1 * MiB, 0, 100), // not under /opt/Editor/
    };
    // Pid 21 is listed before 20 on purpose: both share one bundle path, and the choice of the
    // main instance must not follow the list order.
    const std::vector<RunningApp> apps = {
        {10, "org.editor", "Editor", "/opt/Editor", false},
        {11, std::nullopt, "Inner", "/opt/Editor/plugins/Inner", false},
        {21, std::nullopt, "Terminal", "/usr/bin/termbundle", false},
        {20, std::nullopt, "Terminal", "/usr/bin/termbundle", false},
        {40, std::nullopt, "Ghost", "/opt/Ghost", true},
    };
    auto s = h.analyzer.analyze(records, apps, 1000);
    // Five running apps give four usages, since the two at the same path merge. They are ordered
    // by footprint: 150 MiB, 40 MiB, then two with none.
    ASSERT_EQ(s.apps.size(), 4u);
    EXPECT_EQ(s.apps[0].id(), "/opt/Editor");
    // 100 + 50 MiB from pids 10 and 12. Pid 11 lies under both bundles and goes to the deeper one.
    // Pid 30 shares only the leading letters of the path and stays out.
    EXPECT_EQ(s.apps[0].footprint, 150 * MiB);
    EXPECT_EQ(s.apps[0].processCount, 2);
    // The start is the earliest of the app's processes, the helper's 250, while the identity is
    // that of the app's own pid 10, started at 300.
    EXPECT_EQ(s.apps[0].startDate, 250);
    EXPECT_EQ(s.apps[0].identity, ProcessIdentity(10, 300.0));
    EXPECT_EQ(s.apps[1].id(), "/opt/Editor/plugins/Inner");
    EXPECT_EQ(s.apps[1].footprint, 40 * MiB);

    // Executables outside their bundle: no processes, but still a usage; ties by path.
    EXPECT_EQ(s.apps[2].id(), "/opt/Ghost");
    EXPECT_EQ(s.apps[2].processCount, 0);
    // Pid 40 is in no record, so there is no start time to take and the moment of the analysis
    // stands in; for the same reason there is no identity.
    EXPECT_EQ(s.apps[2].startDate, 1000);
    EXPECT_FALSE(s.apps[2].identity);
    const auto& term = s.apps[3];
    EXPECT_EQ(term.id(), "/usr/bin/termbundle");
    EXPECT_EQ(term.app.pid, 20) << "lower pid when neither is frontmost";
    EXPECT_EQ(term.otherInstances, (std::vector<ProcessIdentity>{ProcessIdentity(21, 150.0)}));

    // A frontmost app stays active without CPU; others keep their moment.
    s = h.analyzer.analyze(records, apps, 1100);
    EXPECT_EQ(s.apps[2].lastActive, 1100);
    EXPECT_EQ(s.apps[3].lastActive, 1000);

    // The lower pid would win a tie, so 21 can come out on top here only through its frontmost
    // flag.
    std::vector<RunningApp> both = {{21, std::nullopt, "T", "/usr/bin/termbundle", true},
                                    {20, std::nullopt, "T", "/usr/bin/termbundle", false}};
    s = h.analyzer.analyze(records, both, 1200);
    EXPECT_EQ(s.apps[0].app.pid, 21) << "the frontmost instance is the main one";

    s = h.analyzer.analyze(records, {}, 1300);
    EXPECT_TRUE(s.apps.empty());
}

TEST(ProcessAnalyzerLive, AClaudeProgramIsOneSessionWithItsProject) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/proj");
    std::filesystem::create_directories(dir.path() + "/bin");
    const std::string claude = dir.path() + "/bin/claude";
    // A copy of sleep under the name claude: the file name alone makes it a session, and it stays
    // alive while the test looks.
    std::filesystem::copy_file("/bin/sleep", claude);
    std::filesystem::permissions(claude, std::filesystem::perms(0755));
    ChildProcess child({claude, "120"}, dir.path() + "/proj");

    ProcessAnalyzer analyzer;
    std::vector<ClaudeCodeSession> mine;
    // Polled, because just after the start the child may not yet show its new program or a
    // readable directory. The list is cleared on each attempt, so it ends up holding the last one.
    ASSERT_TRUE(waitUntil(
        [&] {
            mine.clear();
            for (const auto& s : analyzer.run({}).sessions)
                if (s.pid == child.pid()) mine.push_back(s);
            return mine.size() == 1 && mine[0].directory;
        },
        20));
    EXPECT_EQ(mine[0].projectName(), "proj");
    EXPECT_GT(mine[0].footprint, 0u);
    EXPECT_EQ(row(analyzer.run({}), child.pid()).kind, (Classification{WorkCategory::claude, "Claude Code"}));
}

TEST(ProcessAnalyzer, ABuildOfTheFixtureTreeFormsTheBuildGroup) {
    // make → g++ → cc1plus (1 GiB) and as; collect2 → ld.bfd, all through
    // Debian's triplet-named executables; and a program called "assistant".
    const platform::Root root(fixture("toolchain"));
    // The reader is pointed at the fixture tree and the clock is fixed at 2000, so the result does
    // not depend on the host. The lambda holds root by reference, so root must outlive the
    // analyzer.
    ProcessAnalyzer analyzer{
        [](int32_t) -> std::optional<std::string> { return std::nullopt; },
        [&root](ProcessReader::ArgumentCache& cache) { return ProcessReader::readAll(cache, root); },
        [] { return 2000.0; }, [](int32_t) { return std::vector<ListeningPort>{}; }, 1000};
    const auto s = analyzer.run({});
    ASSERT_EQ(s.processes.size(), 7u);
    EXPECT_EQ(row(s, 302).kind, (Classification{WorkCategory::xcode, "Biên dịch"}));
    EXPECT_EQ(row(s, 302).footprint, uint64_t(1) << 30);
    for (const int32_t pid : {301, 303, 305, 306}) EXPECT_EQ(row(s, pid).kind.group, WorkCategory::xcode) << pid;
    // The name "assistant" starts with "as" but is not the assembler, so a prefix match would fail
    // here.
    EXPECT_EQ(row(s, 310).kind.group, WorkCategory::system);

    const auto build = std::find_if(s.groups.begin(), s.groups.end(),
                                    [](const GroupUsage& g) { return g.group == WorkCategory::xcode; });
    ASSERT_NE(build, s.groups.end());
    EXPECT_EQ(build->processCount, 5);
    // The fixture's sizes in KiB, one for each of the five processes; they add up to 1433 MiB.
    EXPECT_EQ(build->footprint, (1048576 + 4096 + 3072 + 2048 + 409600) * uint64_t(1024));
    EXPECT_EQ(s.groups.front().group, WorkCategory::xcode) << "the largest group";
    EXPECT_EQ(WorkCategories::name(build->group), "Build, biên dịch");
}

TEST(ProcessAnalyzer, OneReadingServesTheAppsAndTheAnalysis) {
    int readings = 0;
    const std::vector<ProcessRecord> records{rec(10, 1, "/opt/editor/bin/editor", 50 * MiB),
                                             rec(11, 10, "/opt/editor/bin/helper", 20 * MiB)};
    ProcessAnalyzer analyzer{[](int32_t) -> std::optional<std::string> { return std::nullopt; },
                             [&](ProcessReader::ArgumentCache&) {
                                 ++readings;
                                 return records;
                             },
                             [] { return 0.0; }};
    std::vector<ProcessRecord> seen;
    // The callback receives the reading and the time before the analysis, and the apps it returns
    // are then matched against those same records. A second reading in between could list other
    // processes.
    const auto s = analyzer.runWithApps(
        [&](const std::vector<ProcessRecord>& reading, TimePoint now) {
            seen = reading;
            EXPECT_EQ(now, 500);
            return std::vector<RunningApp>{{10, "editor", "Editor", "/opt/editor/bin", false}};
        },
        500);
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(seen, records);
    ASSERT_EQ(s.apps.size(), 1u);
    EXPECT_EQ(s.apps[0].footprint, 70 * MiB);
    EXPECT_EQ(s.apps[0].processCount, 2);
    // An empty callback means no apps, yet the reading is still taken, as the counter below shows.
    EXPECT_EQ(analyzer.runWithApps({}, 510).apps.size(), 0u);
    EXPECT_EQ(readings, 2);
}
