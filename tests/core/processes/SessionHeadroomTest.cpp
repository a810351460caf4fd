// Session headroom: how many more agent sessions fit, and the verdict.
#include "processes/SessionHeadroom.hpp"
#include "ByteSizes.hpp"

#include <gtest/gtest.h>

#include <tuple>

using namespace tolvane;

namespace {
using test::GiB;
using test::MiB;

// Session headroom is computed from a budget, the agent sessions now running and a reserve, and
// compared with figures worked out by hand. Available memory is the total less the reserve and the
// demand, and dividing it by the size of a session gives the count. The verdict then follows from
// overflow and count together. The helpers here fill in only the sizes that the sums depend on.
RAMBudget budget(uint64_t total, uint64_t wired, std::vector<uint64_t> groups) {
    RAMBudget b;
    b.totalRAM = total;
    b.wired = wired;
    for (auto g : groups) b.groups.push_back({WorkCategory::other, g});
    return b;
}

std::vector<AgentSession> sessions(std::vector<uint64_t> footprints) {
    std::vector<AgentSession> list;
    for (auto f : footprints) {
        AgentSession s;
        s.footprint = f;
        list.push_back(s);
    }
    return list;
}
} // namespace

TEST(SessionHeadroom, Cases) {
    using State = SessionHeadroom::State;
    // In the first row 8 GiB less 512 MiB less 6 GiB leaves 1536 MiB, and 1536 / 400 = 3.84 is cut
    // to 3. Sessions of 30 and 50 MiB average 40, but 100 is used, giving 15. The subtraction
    // stops at 0 when reserve or demand is larger, as these unsigned sizes would otherwise wrap
    // around. Overflow leaves the reserve out: 9 GiB of demand on 8 GiB is 1 GiB over, even with a
    // reserve of 16 GiB. No room without overflow is tight; any overflow is short.
    const struct {
        const char* name;
        RAMBudget budget;
        std::vector<uint64_t> sessions;
        uint64_t reserve;
        std::tuple<int64_t, uint64_t, uint64_t, uint64_t> expected; // count, per session, available, overflow
        State state;
    } cases[] = {
        {"worked example: 7.5 GiB usable, 6 GiB demand, 400 MiB average",
         budget(8 * GiB, 2 * GiB, {3 * GiB, 1 * GiB}),
         {300 * MiB, 500 * MiB},
         512 * MiB,
         {3, 400 * MiB, 1610612736, 0},
         State::room(3)},
        {"no sessions: 250 MiB each",
         budget(8 * GiB, 2 * GiB, {4 * GiB}),
         {},
         512 * MiB,
         {6, 250 * MiB, 1536 * MiB, 0},
         State::room(6)},
        {"small sessions are counted as 100 MiB",
         budget(8 * GiB, 2 * GiB, {4 * GiB}),
         {30 * MiB, 50 * MiB},
         512 * MiB,
         {15, 100 * MiB, 1536 * MiB, 0},
         State::room(15)},
        {"reserve at total RAM", budget(8 * GiB, 1 * GiB, {}), {}, 8 * GiB, {0, 250 * MiB, 0, 0}, State::tight()},
        {"reserve above total RAM, demand above it too",
         budget(8 * GiB, 9 * GiB, {}),
         {},
         16 * GiB,
         {0, 250 * MiB, 0, 1 * GiB},
         State::short_()},
        {"demand equal to usable memory",
         budget(8 * GiB, 2 * GiB, {5 * GiB + 512 * MiB}),
         {},
         512 * MiB,
         {0, 250 * MiB, 0, 0},
         State::tight()},
        {"less than one session left keeps the remainder",
         budget(8 * GiB, 2 * GiB, {5 * GiB}),
         {},
         512 * MiB,
         {2, 250 * MiB, 512 * MiB, 0},
         State::room(2)},
        {"remainder below one session",
         budget(8 * GiB, 2 * GiB, {5 * GiB + 400 * MiB}),
         {},
         512 * MiB,
         {0, 250 * MiB, 112 * MiB, 0},
         State::tight()},
        {"demand one byte above physical memory",
         budget(8 * GiB, 2 * GiB, {6 * GiB + 1}),
         {},
         0,
         {0, 250 * MiB, 0, 1},
         State::short_()},
        {"no groups: wired alone", budget(4 * GiB, 1 * GiB, {}), {}, 0, {12, 250 * MiB, 3 * GiB, 0}, State::room(12)},
    };
    for (const auto& c : cases) {
        const SessionHeadroom h(c.budget, sessions(c.sessions), c.reserve);
        // Comparing one tuple checks the four figures together, in the order given at `expected`.
        EXPECT_EQ(std::tuple(h.sessionCount, h.perSession, h.availableRAM, h.overflow), c.expected) << c.name;
        EXPECT_EQ(h.state(), c.state) << c.name;
    }
}

TEST(SessionHeadroom, OverflowComesFirstAndTheDefaultReserveIs512MiB) {
    SessionHeadroom h;
    h.sessionCount = 5;
    // A single byte of overflow outweighs room for 5 sessions. Setting it back to 0 brings the
    // room verdict back, so the state is worked out from the fields at each call.
    h.overflow = 1;
    EXPECT_EQ(h.state(), SessionHeadroom::State::short_());
    h.overflow = 0;
    EXPECT_EQ(h.state(), SessionHeadroom::State::room(5));
    // The count is part of the state's equality, so the table above checks it in the verdict too.
    EXPECT_NE(SessionHeadroom::State::room(5), SessionHeadroom::State::room(4));

    EXPECT_EQ(SessionHeadroom::reserve, 512 * MiB);
}
