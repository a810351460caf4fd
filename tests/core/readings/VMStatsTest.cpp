// Virtual-memory counters from /proc/vmstat and the rates between two readings.
#include "readings/VMStats.hpp"
#include "TestSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>
#include <unordered_set>

using namespace tolvane;

TEST(VMRates, Between) {
    // The values stand for swap-ins, swap-outs, compressions, decompressions, pageouts and page
    // size, in that order.
    const VMCounters base{100, 200, 300, 400, 500, 16384};
    {
        // Unchanged counters are a valid result of zero rates, not a missing one.
        auto same = VMRates::between(base, base, 1);
        ASSERT_TRUE(same);
        EXPECT_EQ(*same, VMRates{});
    }
    {
        VMCounters later = base;
        // 10 pages × 16384 bytes over 2 s give 81920 bytes per second.
        later.swapIns += 10;
        auto rates = VMRates::between(base, later, 2);
        ASSERT_TRUE(rates);
        EXPECT_EQ(rates->swapInBytes, 81920);
        EXPECT_EQ(rates->swapIOBytes(), 81920);
    }
    {
        // Compressions are pages per second; the later page size is the one that counts.
        VMCounters later{110, 204, 340, 420, 501, 4096};
        auto rates = VMRates::between(base, later, 4);
        ASSERT_TRUE(rates);
        // Swap-ins: 10 pages × 4096 / 4 s = 10240. Compressions: 40 / 4 s = 10, with no page size
        // involved.
        EXPECT_EQ(*rates, (VMRates{10240, 4096, 10, 5, 1024}));
    }
    VMCounters grown{200, 300, 400, 500, 600, 16384};
    // NaN fails every ordered comparison, so a plain test for seconds <= 0 would let it through.
    for (double seconds : {0.0, -1.0, double(NAN)}) EXPECT_FALSE(VMRates::between(base, grown, seconds)) << seconds;
    VMCounters fewerPageouts = grown;
    // One counter running backwards voids the whole result, although the others grew; the unsigned
    // difference would wrap to an enormous rate.
    fewerPageouts.pageouts = base.pageouts - 1;
    EXPECT_FALSE(VMRates::between(base, fewerPageouts, 1));
}

TEST(VMCounters, ReadFromVmstat) {
    {
        auto c = VMCounters::read(platform::Root(test::fixture("system/desktop")));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->swapIns, 120u);
        EXPECT_EQ(c->swapOuts, 340u);
        EXPECT_EQ(c->compressions, 78u);
        EXPECT_EQ(c->decompressions, 56u);
        EXPECT_EQ(c->pageouts, 700u);
        EXPECT_GT(c->pageSize, 0u);
    }
    {
        // A kernel without zswap has no zswpin/zswpout lines.
        auto c = VMCounters::read(platform::Root(test::fixture("system/oldkernel")));
        ASSERT_TRUE(c);
        // The page size is compared with itself, so this line fixes only the five counters.
        EXPECT_EQ(*c, (VMCounters{1, 2, 0, 0, 5, c->pageSize}));
    }
    for (const char* tree : {"system/unreadable", "system/does-not-exist"})
        EXPECT_FALSE(VMCounters::read(platform::Root(test::fixture(tree)))) << tree;
    auto live = VMCounters::read();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->pageSize, uint64_t(sysconf(_SC_PAGESIZE)));
}

TEST(VMCounters, Hashing) {
    // The third entry differs in page size alone and must remain distinct, while the equal pair
    // collapses into one.
    std::unordered_set<VMCounters> counters{{1, 2, 3, 4, 5, 4096}, {1, 2, 3, 4, 5, 4096}, {1, 2, 3, 4, 5, 16384}};
    EXPECT_EQ(counters.size(), 2u);
    std::unordered_set<VMRates> rates{{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}};
    EXPECT_EQ(rates.size(), 1u);
}
