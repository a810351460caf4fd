// A tracker's decisions of what to read again, as tables of what was read.
#include "processes/ReadingPlan.hpp"

#include <gtest/gtest.h>

using namespace tolvane::ProcessReader;
using namespace std::chrono_literals;

namespace {

// Tables of facts go in and the chosen step comes out, so the decisions about /proc can be checked
// without reading it. The plans share one idea: reuse what an earlier reading found while cheap
// signs show that nothing moved, and fall back to a fuller read when those signs are missing,
// contradictory or too old. The process tests mostly start from one settled set of facts and
// change only what a row names, so a failing row points at the fact that decided it. Several rows
// sit right at a limit and just beside it, which pins the comparison as well as the number.
struct ListingCase {
    const char* name;
    ListingFacts facts;
    ListingPlan plan;
};

// 250 known processes: looking pid by pid is worth it for up to 78 pids.
constexpr size_t known = 250;
// The kernel's pid cursor after `lastPID` and `forks` forks since boot.
constexpr PidCursor cursor(int32_t lastPID, uint64_t forks) { return {.lastPID = lastPID, .forks = forks}; }
// The cursor at the previous reading in most rows; the rows' pid ranges and fork differences count
// from 5000 and 90000.
constexpr PidCursor last = cursor(5000, 90000);

} // namespace

TEST(ReadingPlan, ListsProcWholeOnlyWhenThePidsHandedOutCantTell) {
    const ListingPlan whole{};
    // The range starts 32 pids below the previous cursor, at 4968, and ends at the present one,
    // 5030. Even when the cursor has not moved, that overlap is looked at again.
    const ListingPlan look{false, 5000 - 32, 5030};
    // What a reading of the machine's own /proc knows, with `known` processes.
    const auto facts = [](std::optional<PidCursor> now, std::optional<PidCursor> before,
                          std::chrono::steady_clock::duration since, bool ownProc = true) {
        return ListingFacts{.ownProc = ownProc, .now = now, .last = before, .sinceWholeListing = since, .known = known};
    };
    // From 5000 to 5030 the cursor handed out 30 pids. Up to 30 forks can be explained by that
    // move, but 31 cannot, so the range might miss a process and /proc is listed whole. The same
    // holds when either count goes backwards. A move of 78 pids is still looked through and one of
    // 79 is not; an age of 59 s passes and 60 s does not. A cursor of 32 gives a range from 0,
    // while 31 would put its start below zero.
    const ListingCase cases[] = {
        {"quiet since the last reading", facts(last, last, 10s), {false, 4968, 5000}},
        {"as many forks as pids handed out", facts(cursor(5030, 90030), last, 10s), look},
        {"fewer forks than pids (refused forks)", facts(cursor(5030, 90010), last, 10s), look},
        {"the first reading", facts(cursor(5030, 90030), std::nullopt, 10s), whole},
        {"a foreign root", facts(cursor(5030, 90030), last, 10s, false), whole},
        {"the cursor unreadable", facts(std::nullopt, last, 10s), whole},
        {"the cursor wrapped", facts(cursor(300, 90030), last, 10s), whole},
        {"more forks than the cursor moved", facts(cursor(5030, 90031), last, 10s), whole},
        {"forks in another pid namespace only", facts(last, cursor(5000, 89990), 10s), whole},
        {"the fork count went back", facts(cursor(5030, 80000), last, 10s), whole},
        {"moved as far as is worth it", facts(cursor(5078, 90078), last, 10s), {false, 4968, 5078}},
        {"moved farther than is worth it", facts(cursor(5079, 90079), last, 10s), whole},
        {"a minute since the last whole listing", facts(cursor(5030, 90030), last, 60s), whole},
        {"just under a minute", facts(cursor(5030, 90030), last, 59s), look},
        {"the cursor among the first pids", facts(cursor(31, 100), cursor(31, 100), 10s), whole},
        {"the cursor just past them", facts(cursor(32, 100), cursor(32, 100), 10s), {false, 0, 32}},
    };
    for (const auto& c : cases) {
        const ListingPlan plan = planListing(c.facts);
        EXPECT_EQ(plan.whole, c.plan.whole) << c.name;
        // The pid bounds are compared only for a partial look, since a whole listing has no use
        // for them.
        if (!c.plan.whole) {
            EXPECT_EQ(plan, c.plan) << c.name;
        }
    }
}

TEST(ReadingPlan, ReusesTheStatOfAStillProcessOfOneThread) {
    // A process of one thread met before, its schedstat file kept.
    const StatFacts settled{.kernelThread = false,
                            .thread = false,
                            .again = false,
                            .firstMet = false,
                            .schedstatTells = true,
                            .hasStat = true,
                            .threads = 1,
                            .schedstatKept = true,
                            .roomForSchedstat = false};
    // Works on a copy, so one row's change cannot leak into the next.
    const auto with = [&](auto change) {
        StatFacts f = settled;
        change(f);
        return f;
    };
    // The rows also fix which fact wins. Kernel threads and thread ids are skipped though
    // everything else looks settled, and a process first met or wanted again gets its stat read
    // even if schedstat could be asked. Three threads rule schedstat out although its file is
    // kept, because a process's schedstat covers its main thread alone and says nothing of the
    // others. A thread count of 0, from a stat never parsed, does not count as many.
    const struct {
        const char* name;
        StatFacts facts;
        StatStep step;
    } cases[] = {
        {"settled, schedstat kept", settled, StatStep::schedstatFirst},
        {"settled, room for schedstat", with([](StatFacts& f) { f.schedstatKept = false, f.roomForSchedstat = true; }),
         StatStep::schedstatFirst},
        {"a kernel thread", with([](StatFacts& f) { f.kernelThread = true; }), StatStep::skip},
        {"a thread's id met", with([](StatFacts& f) { f.thread = true; }), StatStep::skip},
        {"first met", with([](StatFacts& f) { f.firstMet = true, f.hasStat = false, f.schedstatKept = false; }),
         StatStep::readStat},
        {"wanted again (its parent changed)", with([](StatFacts& f) { f.again = true; }), StatStep::readStat},
        {"many threads", with([](StatFacts& f) { f.threads = 3; }), StatStep::dropSchedstat},
        {"schedstat tells nothing here", with([](StatFacts& f) { f.schedstatTells = false; }), StatStep::dropSchedstat},
        {"no room for schedstat", with([](StatFacts& f) { f.schedstatKept = false; }), StatStep::dropSchedstat},
        {"its stat was never parsed", with([](StatFacts& f) { f.hasStat = false, f.threads = 0; }),
         StatStep::schedstatFirst},
    };
    for (const auto& c : cases) EXPECT_EQ(planStat(c.facts), c.step) << c.name;

    // An old stat stands only if schedstat has the same, non-empty text as before and the stat
    // showed a process that was not running. Equal text is not enough for state R. A parent pid of
    // 0 names no process that could be checked for a change of parent, so that stat is refused
    // too.
    const struct {
        const char* name;
        bool hasStat;
        char state;
        int32_t ppid;
        const char* before;
        const char* now;
        bool stands;
    } still[] = {
        {"asleep, schedstat unchanged", true, 'S', 40, "5 6 7\n", "5 6 7\n", true},
        {"stopped, schedstat unchanged", true, 'T', 40, "5 6 7\n", "5 6 7\n", true},
        {"ran since", true, 'S', 40, "5 6 7\n", "9 6 8\n", false},
        {"running when its stat was read", true, 'R', 40, "5 6 7\n", "5 6 7\n", false},
        {"no schedstat before", true, 'S', 40, "", "5 6 7\n", false},
        {"its parent outside this pid namespace", true, 'S', 0, "5 6 7\n", "5 6 7\n", false},
        {"no stat before", false, 'S', 40, "5 6 7\n", "5 6 7\n", false},
    };
    for (const auto& c : still) EXPECT_EQ(statStands(c.hasStat, c.state, c.ppid, c.before, c.now), c.stands) << c.name;
}

// A process can be handed to another parent without running itself, so its unchanged schedstat
// cannot reveal that the parent pid in its old stat is out of date. The parent's own facts have to
// show it.
TEST(ReadingPlan, AStatThatStoodIsReadAgainWhenItsParentChanged) {
    // The child's stat was read at reading 7; its parent met since reading 3.
    const ParentFacts parent{
        .listed = true, .born = 3, .kernelThread = false, .thread = false, .hasStat = true, .state = 'S'};
    const auto with = [&](auto change) {
        ParentFacts p = parent;
        change(p);
        return std::optional<ParentFacts>(p);
    };
    // The parent must have been met no later than the child's stat was read. Met at reading 7 it
    // passes; met at 8 it is a newer process that took over the pid. Zombie and dead parents fail
    // because a process that exits gives up its children to another one.
    const struct {
        const char* name;
        std::optional<ParentFacts> parent;
        bool holds;
    } cases[] = {
        {"the same parent, asleep", parent, true},
        {"the parent met in the same reading as the stat", with([](ParentFacts& p) { p.born = 7; }), true},
        {"the parent running", with([](ParentFacts& p) { p.state = 'R'; }), true},
        {"a zombie parent", with([](ParentFacts& p) { p.state = 'Z'; }), false},
        {"a dead parent", with([](ParentFacts& p) { p.state = 'X'; }), false},
        {"the parent not met in this reading (ended)", with([](ParentFacts& p) { p.listed = false; }), false},
        {"another process under the parent's pid", with([](ParentFacts& p) { p.born = 8; }), false},
        {"the parent unknown", std::nullopt, false},
        {"a kernel thread as parent", with([](ParentFacts& p) { p.kernelThread = true; }), false},
        {"a thread's id as parent", with([](ParentFacts& p) { p.thread = true; }), false},
        {"the parent's stat unread", with([](ParentFacts& p) { p.hasStat = false; }), false},
    };
    // The 7 is the reading at which the child's stat was read, held against each parent's `born`.
    for (const auto& c : cases) EXPECT_EQ(parentHolds(c.parent, 7), c.holds) << c.name;
}

// Two ages run side by side: memory is questioned after 60 s and the owner after five minutes,
// each with its own record of whether the process ran since.
TEST(ReadingPlan, MemoryAndOwnerAreReadAgainOnlyWhenTheyMayHaveMoved) {
    // Owner and memory read 10 s ago, the process asleep since, no swap in use.
    const MemoryFacts still{.ownerKnown = true,
                            .sameProgram = true,
                            .ranSinceMemory = false,
                            .ranSinceOwner = false,
                            .residentMoved = false,
                            .sinceMemory = 10s,
                            .sinceOwner = 10s,
                            .swapInUse = false,
                            .statFresh = false};
    const auto with = [&](auto change) {
        MemoryFacts f = still;
        change(f);
        return f;
    };
    // Where memory has to be read, statm is enough unless swap is in use; status also gives the
    // swapped size and the owner, which statm lacks. At 60 s a process that has not run goes
    // through two steps: checkStat first, then, with a fresh stat, restartMinute if the resident
    // size held or statm if it moved. One that ran since skips the check. At five minutes an owner
    // is kept if the process has not run, as a process has to run to change its own uid.
    const struct {
        const char* name;
        MemoryFacts facts;
        MemoryStep step;
    } cases[] = {
        {"nothing moved", still, MemoryStep::keep},
        {"the owner unknown", with([](MemoryFacts& f) { f.ownerKnown = false; }), MemoryStep::status},
        {"another program", with([](MemoryFacts& f) { f.sameProgram = false; }), MemoryStep::status},
        {"the resident size moved", with([](MemoryFacts& f) { f.residentMoved = true; }), MemoryStep::statm},
        {"the resident size moved, swap in use", with([](MemoryFacts& f) { f.residentMoved = f.swapInUse = true; }),
         MemoryStep::status},
        {"the memory's minute, not run since", with([](MemoryFacts& f) { f.sinceMemory = 60s; }),
         MemoryStep::checkStat},
        {"the memory's minute, stat read now and still",
         with([](MemoryFacts& f) { f.sinceMemory = 60s, f.statFresh = true; }), MemoryStep::restartMinute},
        {"the memory's minute, stat read now and moved",
         with([](MemoryFacts& f) { f.sinceMemory = 60s, f.statFresh = f.residentMoved = true; }), MemoryStep::statm},
        {"the memory's minute, ran since", with([](MemoryFacts& f) { f.sinceMemory = 60s, f.ranSinceMemory = true; }),
         MemoryStep::statm},
        {"the memory's minute, swap in use",
         with([](MemoryFacts& f) { f.sinceMemory = 60s, f.ranSinceMemory = f.swapInUse = true; }), MemoryStep::status},
        {"just under the minute", with([](MemoryFacts& f) { f.sinceMemory = 59s; }), MemoryStep::keep},
        {"five minutes of the owner, ran since",
         with([](MemoryFacts& f) { f.sinceOwner = 5min, f.ranSinceOwner = true; }), MemoryStep::status},
        {"five minutes of the owner, not run since", with([](MemoryFacts& f) { f.sinceOwner = 5min; }),
         MemoryStep::keep},
    };
    for (const auto& c : cases) EXPECT_EQ(planMemory(c.facts), c.step) << c.name;
}

TEST(ReadingPlan, AKeptFileStaysWhereItLandedOrMovesUpOnlyForASettledProcess) {
    // Only numbers from 512 up to just below `lowest` call for action: 511 stays, 512 does not,
    // 1023 does not, 1024 stays. Within that band a settled process has its file moved up, while
    // any other has it read once. With `lowest` at 0 the band is empty, so 700 stays.
    const struct {
        int landed, lowest;
        bool settled;
        KeptFilePlace place;
    } cases[] = {
        {40, 1024, false, KeptFilePlace::stay},       {511, 1024, true, KeptFilePlace::stay},
        {512, 1024, true, KeptFilePlace::moveUp},     {512, 1024, false, KeptFilePlace::readOnce},
        {1023, 1024, false, KeptFilePlace::readOnce}, {1024, 1024, false, KeptFilePlace::stay},
        {700, 0, false, KeptFilePlace::stay}, // a limit too low for room above 1024
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeKeptFile(c.landed, 512, c.lowest, c.settled), c.place)
            << c.landed << " below " << c.lowest << (c.settled ? " settled" : " first met");
}
