// The ticket arithmetic of arrival order, on both sides of the 2^32 wrap.
#include "base/ArrivalQueue.hpp"

#include <climits>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

constexpr uint64_t at(uint32_t oldest, uint32_t doneBits = 0) { return uint64_t(oldest) << 32 | doneBits; }

} // namespace

TEST(ArrivalQueueTest, TicketsCountAheadAcrossTheWrap) {
    const struct Case {
        uint32_t a, b;
        int32_t ahead;
    } cases[] = {
        {5, 3, 2},          {3, 5, -2},          {0, 0xFFFFFFFF, 1},         {0xFFFFFFFF, 0, -1},
        {2, 0xFFFFFFFE, 4}, {0xFFFFFFFE, 2, -4}, {0x7FFFFFFF, 0, INT32_MAX}, {0x80000000, 0, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ArrivalQueue::ahead(c.a, c.b), c.ahead) << c.a << " - " << c.b;
}

TEST(ArrivalQueueTest, PassingMovesOnlyForwardAndOverDoneTicketsAcrossTheWrap) {
    const std::optional<uint32_t> none;
    const struct Case {
        const char* name;
        uint64_t passing;
        std::optional<uint32_t> skipTo, done;
        uint64_t expected;
    } cases[] = {
        {"the oldest done moves on by one", at(7), none, 7, at(8)},
        {"the oldest done moves on over those done after it, through the wrap", at(0xFFFFFFFF, 0b110), none, 0xFFFFFFFF,
         at(2)},
        {"a later one done is only marked, past the wrap", at(0xFFFFFFFE), none, 1, at(0xFFFFFFFE, 0b1000)},
        {"the last ticket in reach", at(0xFFFFFFF0), none, 0x0F, at(0xFFFFFFF0, 1u << 31)},
        {"one beyond reach is not marked", at(0xFFFFFFF0), none, 0x10, at(0xFFFFFFF0)},
        {"one already passed, before the wrap, changes nothing", at(1, 0b10), none, 0xFFFFFFFF, at(1, 0b10)},
        {"done twice changes nothing", at(4, 0b10), none, 5, at(4, 0b10)},
        {"a skip over the wrap keeps what was done after it", at(0xFFFFFFFE, 0b1100), 0, none, at(2)},
        {"a skip keeps a gap", at(0xFFFFFFFE, 0b10100), 0, none, at(1, 0b10)},
        {"a skip a whole word or more forgets what was done", at(0xFFFFFFF0, 0xFFFF0000), 0x10, none, at(0x10)},
        {"a skip backwards, across the wrap, changes nothing", at(3, 0b100), 0xFFFFFFFF, none, at(3, 0b100)},
        {"a skip to a ticket that is done at once", at(0xFFFFFFFF), 0, 0, at(1)},
        {"nothing asked", at(9, 0b100), none, none, at(9, 0b100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t result = ArrivalQueue::passed(c.passing, c.skipTo, c.done);
        EXPECT_EQ(ArrivalQueue::oldest(result), ArrivalQueue::oldest(c.expected));
        EXPECT_EQ(uint32_t(result), uint32_t(c.expected));
    }
}
