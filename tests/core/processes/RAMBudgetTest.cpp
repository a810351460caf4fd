// RAM budget: demand and overflow from a memory reading and a snapshot's groups.
#include "processes/RAMBudget.hpp"
#include "ByteSizes.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {
using test::GiB;

// Budgets are built here from a hand-made memory reading and snapshot, and their sums are checked:
// demand is wired memory plus the footprints of the groups, and overflow is the part of it above
// total memory. Both are worked out from the budget's fields, so a change to a field shows in the
// next call.
GroupUsage group(WorkCategory c, uint64_t footprint) {
    GroupUsage g;
    g.group = c;
    g.footprint = footprint;
    return g;
}
} // namespace

TEST(RAMBudget, DemandAndOverflow) {
    const struct {
        // With 2 GiB wired, the first row demands 2 + 4 + 3 = 9 of 8 GiB and overflows by 1. The
        // last demands exactly 8, which still fits.
        uint64_t a, b, overflow;
    } cases[] = {{4 * GiB, 3 * GiB, 1 * GiB}, {4 * GiB, 1 * GiB, 0}, {4 * GiB, 2 * GiB, 0}};
    for (const auto& c : cases) {
        Memory memory;
        memory.total = 8 * GiB;
        memory.wired = 2 * GiB;
        ProcessSnapshot snapshot;
        snapshot.groups = {group(WorkCategory::browsers, c.a), group(WorkCategory::claude, c.b)};
        const RAMBudget budget(memory, snapshot);
        EXPECT_EQ(budget.demand(), 2 * GiB + c.a + c.b);
        EXPECT_EQ(budget.overflow(), c.overflow) << c.b;
    }
}

TEST(RAMBudget, KeepsTheSnapshotOrderAndLeavesOutEmptyGroups) {
    Memory memory;
    memory.total = 16 * GiB;
    memory.wired = 1 * GiB;
    ProcessSnapshot snapshot;
    snapshot.groups = {group(WorkCategory::ide, 3 * GiB), group(WorkCategory::chat, 0), group(WorkCategory::system, 1)};
    RAMBudget budget(memory, snapshot);
    EXPECT_EQ(budget.groups, (std::vector<RAMBudget::Group>{{WorkCategory::ide, 3 * GiB}, {WorkCategory::system, 1}}));
    EXPECT_EQ(budget.totalRAM, 16 * GiB);
    budget.wired = 20 * GiB; // the fields stay settable
    EXPECT_EQ(budget.overflow(), 7 * GiB + 1);
    EXPECT_EQ(RAMBudget(memory, ProcessSnapshot::empty()).demand(), 1 * GiB);
}
