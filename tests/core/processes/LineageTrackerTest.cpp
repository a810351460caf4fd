/*
 * Checks that descendants of a session's root process are tied to that session and stay tied after
 * it ends. Each update hands the tracker the current roots, a process list and a time; origin,
 * isLive and recordedCount then read what it remembers. The tracker carries records from one
 * update to the next, so the steps inside a test depend on their order. The last test covers the
 * texts built by ProcessOrigin, without a tracker.
 */
#include "processes/LineageTracker.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The fixed default start time lets a freshly built record stand for the same process as an
// earlier one with that pid. Passing another start simulates a reused pid.
ProcessRecord proc(int32_t pid, int32_t ppid, TimePoint start = 1000) {
    ProcessRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.name = "p" + std::to_string(pid);
    r.path = "/usr/bin/" + r.name;
    r.startDate = start;
    return r;
}

// The id comes second here so that agent and dir can have defaults; the braces restore the order
// Root expects.
LineageTracker::Root root(const ProcessRecord& process, std::string id, std::string agent = "Claude Code",
                          std::optional<std::string> dir = std::string("/home/an/code/shop")) {
    return {process, std::move(agent), std::move(dir), std::move(id)};
}

void update(LineageTracker& tracker, const std::vector<LineageTracker::Root>& roots,
            const std::vector<ProcessRecord>& list, TimePoint now) {
    tracker.update(roots, ProcessTable(list), now);
}

} // namespace

TEST(LineageTracker, DescendantsKeepTheirOriginAfterTheSessionEnds) {
    LineageTracker t;
    const auto agent = proc(10, 1), shell = proc(11, 10), server = proc(12, 11), other = proc(20, 1);
    update(t, {root(agent, "s1")}, {agent, shell, server, other}, 100);
    EXPECT_FALSE(t.origin(agent)); // the root itself gets no origin from its own walk
    EXPECT_FALSE(t.origin(other));
    const ProcessOrigin live{"Claude Code", "/home/an/code/shop", "s1", std::nullopt};
    // The server is a grandchild of the root (12, 11, 10), so the walk must go deeper than direct
    // children.
    EXPECT_EQ(t.origin(server), live);

    // The session ends; the server is re-parented to 1 and keeps its origin.
    auto orphan = server;
    // With the link to 11 gone, the origin can only come from what the first update recorded.
    orphan.ppid = 1;
    update(t, {}, {orphan, other}, 160);
    auto ended = live;
    // The end time is 100, the last update that still listed the session, not 160, when its
    // absence was noticed.
    ended.endedAt = 100;
    EXPECT_EQ(t.origin(orphan), ended);
    EXPECT_FALSE(t.isLive("s1"));
    // Only the orphan is left: shell 11 was recorded too, but it is missing from the new list.
    EXPECT_EQ(t.recordedCount(), 1u);

    // Once the orphan is gone its origin is pruned; a new process with its
    // pid but another start time has no origin.
    update(t, {}, {other}, 200);
    EXPECT_EQ(t.recordedCount(), 0u);
    update(t, {}, {other, proc(12, 1, 5000)}, 210);
    EXPECT_FALSE(t.origin(proc(12, 1, 5000)));

    // A session that reappears is live again.
    update(t, {root(agent, "s1")}, {agent, shell}, 300);
    EXPECT_EQ(t.origin(shell), live);
}

TEST(LineageTracker, NestedRootsTheLaterRootWins) {
    LineageTracker t;
    const auto outer = proc(10, 1), term = proc(11, 10), inner = proc(12, 11), child = proc(13, 12);
    const std::vector<ProcessRecord> list{outer, term, inner, child};
    update(t, {root(outer, "outer"), root(inner, "inner", "Codex CLI", std::nullopt)}, list, 1);
    // A root can still receive an origin from another root's walk.
    EXPECT_EQ(t.origin(inner)->sessionID, "outer");
    EXPECT_EQ(t.origin(child)->sessionID, "inner");
    update(t, {root(inner, "inner", "Codex CLI", std::nullopt), root(outer, "outer")}, list, 2);
    // Both walks reach 13 and the later one overwrites the earlier. Swapping the roots swaps the
    // result, so nesting depth plays no part.
    EXPECT_EQ(t.origin(child)->sessionID, "outer");
}

TEST(LineageTracker, RecordsAtMostOneThousandDescendantsPerRootLastChildFirst) {
    LineageTracker t;
    std::vector<ProcessRecord> list{proc(1, 0)};
    for (int32_t pid = 2; pid <= 1501; ++pid) list.push_back(proc(pid, 1));
    update(t, {root(list[0], "big")}, list, 1);
    // Of 1,500 children, pids 1501 down to 502 fit the budget and 501 down to 2 do not.
    EXPECT_EQ(t.recordedCount(), 1000u);
    EXPECT_TRUE(t.origin(list.back()));   // pid 1501, the last-listed child, first
    EXPECT_TRUE(t.origin(proc(502, 1)));  // the thousandth
    EXPECT_FALSE(t.origin(proc(501, 1))); // beyond the budget
    // A cycle of parent links ends with the budget.
    LineageTracker c;
    const std::vector<ProcessRecord> loop{proc(5, 6), proc(6, 5)};
    update(c, {root(loop[0], "loop")}, loop, 1);
    // The walk comes back to its own root, so 5 is recorded along with 6; repeated visits add no
    // further records.
    EXPECT_EQ(c.recordedCount(), 2u);
}

TEST(LineageTracker, WithoutRootsEveryRemainingOriginHasEnded) {
    LineageTracker t;
    const auto a = proc(10, 1), b = proc(11, 10);
    update(t, {root(a, "s")}, {a, b}, 50);
    update(t, {}, {a, b}, 60);
    // Process 10 is still running at 60; a session ends when its root is no longer passed in,
    // whatever the process list says.
    EXPECT_EQ(t.origin(b)->endedAt, 50);
}

TEST(ProcessOrigin, TextsNameTheSession) {
    // The expected texts are Vietnamese, so the language must be set before any of them is built.
    Localization::setLanguage(Language::vietnamese);
    const ProcessOrigin withDir{"Claude Code", "/Users/an/code/shop", "s", std::nullopt};
    const ProcessOrigin bare{"Codex CLI", std::nullopt, "s", std::nullopt};
    EXPECT_EQ(withDir.sessionDescription(), "Claude Code (shop)");
    EXPECT_EQ(bare.sessionDescription(), "Codex CLI");
    EXPECT_EQ(withDir.projectName(), "shop");
    EXPECT_EQ(bare.projectName(), std::nullopt);
    EXPECT_EQ(withDir.orphanNote(0), "Mồ côi của phiên Claude Code ở dự án shop.");
    auto ended = bare;
    ended.endedAt = 1000;
    EXPECT_EQ(ended.orphanNote(1090), "Mồ côi của phiên Codex CLI, kết thúc " + Format::duration(90) + " trước.");
    // A time before the recorded end (900 against 1000) counts as 0 elapsed, not as a negative
    // duration.
    EXPECT_EQ(ended.orphanNote(900), "Mồ côi của phiên Codex CLI, kết thúc " + Format::duration(0) + " trước.");
}
