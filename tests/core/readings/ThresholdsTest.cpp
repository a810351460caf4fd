// Limits, the levels they give, their stored JSON, and the alert throttle.
#include "readings/Thresholds.hpp"
#include "ByteSizes.hpp"

#include <gtest/gtest.h>
#include <limits>

using namespace tolvane;

namespace {
using test::GiB;

// The GB limits are binary: 3 becomes exactly 3 GiB of swap and so lands on the limit. Only the
// five-minute load is set, since that is the figure the load level is judged by.
SystemSnapshot snapshotWith(MemoryPressure pressure, double swapGB, double freeGB, double m5) {
    SystemSnapshot s;
    s.pressure = pressure;
    s.swap.used = uint64_t(swapGB * GiB);
    s.disk = Disk{uint64_t(1000 * GiB), uint64_t(freeGB * GiB)};
    s.load = LoadAverage{0, m5, 0};
    return s;
}
} // namespace

// The combined metric slowMac has its own rules. Critical pressure or a load of 32 is enough for
// critical, as is swap 6 together with load 16; with load 15.9 that same swap gives ok. Warning
// needs all three at once: warning pressure, swap 3 and load 16. Swap 2.9 or load 15.9 brings it
// back to ok.
TEST(Thresholds, DefaultLimitsAreInclusive) {
    const Thresholds t;
    const auto N = MemoryPressure::normal;
    // The rows put values just short of a limit and on it, where the worse level already applies.
    // Disk runs the other way, as less free space is worse: 40.01 is ok, 40 a warning and 20
    // critical.
    struct Case {
        Metric metric;
        SystemSnapshot snapshot;
        int sessions;
        Level level;
    } cases[] = {
        {Metric::swap, snapshotWith(N, 2.99, 500, 0), 0, Level::ok},
        {Metric::swap, snapshotWith(N, 3, 500, 0), 0, Level::warning},
        {Metric::swap, snapshotWith(N, 6, 500, 0), 0, Level::critical},
        {Metric::disk, snapshotWith(N, 0, 40.01, 0), 0, Level::ok},
        {Metric::disk, snapshotWith(N, 0, 40, 0), 0, Level::warning},
        {Metric::disk, snapshotWith(N, 0, 20, 0), 0, Level::critical},
        {Metric::load, snapshotWith(N, 0, 500, 15.99), 0, Level::ok},
        {Metric::load, snapshotWith(N, 0, 500, 16), 0, Level::warning},
        {Metric::load, snapshotWith(N, 0, 500, 32), 0, Level::critical},
        {Metric::claudeSessions, snapshotWith(N, 0, 500, 0), 5, Level::ok},
        {Metric::claudeSessions, snapshotWith(N, 0, 500, 0), 6, Level::warning},
        {Metric::claudeSessions, snapshotWith(N, 0, 500, 0), 10, Level::critical},
        {Metric::pressure, snapshotWith(MemoryPressure::warning, 0, 500, 0), 0, Level::warning},
        {Metric::pressure, snapshotWith(MemoryPressure::critical, 0, 500, 0), 0, Level::critical},
        // The combined verdict.
        {Metric::slowMac, snapshotWith(MemoryPressure::critical, 0, 500, 0), 0, Level::critical},
        {Metric::slowMac, snapshotWith(N, 6, 500, 16), 0, Level::critical},
        {Metric::slowMac, snapshotWith(N, 6, 500, 15.9), 0, Level::ok},
        {Metric::slowMac, snapshotWith(N, 0, 500, 32), 0, Level::critical},
        {Metric::slowMac, snapshotWith(MemoryPressure::warning, 3, 500, 16), 0, Level::warning},
        {Metric::slowMac, snapshotWith(MemoryPressure::warning, 3, 500, 15.9), 0, Level::ok},
        {Metric::slowMac, snapshotWith(MemoryPressure::warning, 2.9, 500, 20), 0, Level::ok},
    };
    for (const auto& c : cases) {
        const auto levels = t.evaluate(c.snapshot, c.sessions);
        // The count is checked first because at() throws for a metric without an entry.
        ASSERT_EQ(levels.size(), 6u);
        EXPECT_EQ(levels.at(c.metric), c.level)
            << Metrics::rawValue(c.metric) << " swap " << c.snapshot.swap.used << " m5 " << c.snapshot.load.m5;
    }
    // All six entries also when everything is fine.
    const auto calm = t.evaluate(snapshotWith(N, 0, 500, 0), 0);
    // Without this check the loop below would also pass on an empty map.
    ASSERT_EQ(calm.size(), 6u);
    for (const auto& [metric, level] : calm) EXPECT_EQ(level, Level::ok) << Metrics::rawValue(metric);
}

// Adoption is decided field by field: a limit still equal to the old default takes the new
// default, and one that differs from it is kept as the user's own.
TEST(Thresholds, AdoptingKeepsTheUsersOwnLimits) {
    Thresholds oldDefaults;
    Thresholds newDefaults;
    newDefaults.swapYellowGB = 1;
    newDefaults.swapRedGB = 2;
    newDefaults.sessionsRed = 4;
    newDefaults.idleMinutes = 15;

    // Nothing differs from the old defaults here, so the result must equal the new ones in every
    // field.
    EXPECT_EQ(oldDefaults.adopting(newDefaults, oldDefaults), newDefaults);

    Thresholds mine;
    mine.swapRedGB = 7;
    // Only swapRedGB was changed, from 6 to 7, and it survives. Its partner swapYellowGB still
    // moves from 3 to 1, so one pair can mix an own limit with a new default.
    const Thresholds adopted = mine.adopting(newDefaults, oldDefaults);
    EXPECT_EQ(adopted.swapRedGB, 7);
    EXPECT_EQ(adopted.swapYellowGB, 1);
    EXPECT_EQ(adopted.sessionsRed, 4);
    EXPECT_EQ(adopted.idleMinutes, 15);
}

TEST(Thresholds, JsonUnderVietnameseKeys) {
    Thresholds t;
    t.load5Red = 40.5;
    t.sessionsYellow = 3;
    const nlohmann::json j = t.toJSON();
    // These keys are the stored form. As a missing key fails the decoding, renaming one would make
    // limits saved earlier unreadable. The library sorts the keys and writes doubles with a
    // decimal part, so 20.0 is a double field and 10 an int field.
    EXPECT_EQ(j.dump(), R"({"oTrongDoGB":20.0,"oTrongVangGB":40.0,"phienDo":10,"phienVang":3,"phutRanh":30.0,)"
                        R"("swapDoGB":6.0,"swapVangGB":3.0,"tai5Do":40.5,"tai5Vang":16.0})");
    EXPECT_EQ(Thresholds::fromJSON(j), t);

    // Integers are fine where doubles are stored; everything else fails the whole decoding.
    nlohmann::json integers = j;
    integers["swapVangGB"] = 2;
    EXPECT_EQ(Thresholds::fromJSON(integers)->swapYellowGB, 2.0);

    // Each edit works on a fresh copy of a valid document, so a failure can come only from that
    // one change. The edits must take their argument by reference, or the copy would stay intact.
    const auto broken = [&](auto edit) {
        nlohmann::json copy = j;
        edit(copy);
        return !Thresholds::fromJSON(copy).has_value();
    };
    // A missing limit is not filled in with its default.
    EXPECT_TRUE(broken([](nlohmann::json& c) { c.erase("phutRanh"); }));
    EXPECT_TRUE(broken([](nlohmann::json& c) { c["phienDo"] = 10.5; }));
    // A whole number, but too large for an int, so it is refused rather than cut down.
    EXPECT_TRUE(broken([](nlohmann::json& c) { c["phienDo"] = 1e12; }));
    EXPECT_TRUE(broken([](nlohmann::json& c) { c["phienVang"] = 99999999999LL; }));
    EXPECT_TRUE(broken([](nlohmann::json& c) { c["tai5Do"] = "32"; }));
    EXPECT_TRUE(broken([](nlohmann::json& c) { c["swapDoGB"] = true; }));
    EXPECT_TRUE(broken([](nlohmann::json& c) { c = nlohmann::json::array(); }));
    EXPECT_TRUE(broken([](nlohmann::json& c) { c["phutRanh"] = nullptr; }));
    EXPECT_TRUE(broken([](nlohmann::json& c) { c["phienVang"] = nullptr; }));
    // One past the int maximum. Narrowed without a check it would typically turn into −2147483648,
    // a limit that any session count exceeds.
    EXPECT_TRUE(broken([](nlohmann::json& c) { c["phienVang"] = 2147483648LL; }));
    EXPECT_TRUE(broken([](nlohmann::json& c) { c["phienVang"] = "6"; }));
    // A number that is not finite would be written back as null.
    EXPECT_TRUE(broken([](nlohmann::json& c) { c["tai5Do"] = std::numeric_limits<double>::infinity(); }));

    // The int range ends, unsigned integers and unknown keys are fine.
    nlohmann::json edges = j;
    edges["phienVang"] = -2147483648LL;
    edges["phienDo"] = 2147483647ULL;
    // Too large for a signed integer but fine for a limit held as a double. It is rounded to 2^64,
    // and the literal compared below rounds to the same value.
    edges["tai5Vang"] = 18446744073709551615ULL;
    edges["later"] = {{"x", 1}};
    const auto read = Thresholds::fromJSON(edges);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sessionsYellow, -2147483648LL);
    EXPECT_EQ(read->sessionsRed, 2147483647);
    EXPECT_EQ(read->load5Yellow, 18446744073709551615.0);
}

TEST(LevelAndMetric, RawValuesNamesAndJson) {
    EXPECT_EQ(Levels::fromRaw(2), Level::critical);
    EXPECT_FALSE(Levels::fromRaw(3));
    EXPECT_LT(Level::ok, Level::warning);
    EXPECT_EQ(nlohmann::json(Level::warning).dump(), "1");
    EXPECT_EQ(nlohmann::json(2).get<Level>(), Level::critical);
    // The two ways of decoding fail differently: fromRaw returns an empty optional for an unknown
    // value, while the JSON conversion throws. Code that reads a level or metric through get must
    // be ready for the exception.
    EXPECT_THROW(nlohmann::json(3).get<Level>(), nlohmann::json::exception);

    EXPECT_EQ(Metrics::fromRaw("claudeSessions"), Metric::claudeSessions);
    // Raw names are matched by case: "Swap" is the display name, not the raw value.
    EXPECT_FALSE(Metrics::fromRaw("Swap"));
    EXPECT_EQ(nlohmann::json(Metric::slowMac).dump(), "\"slowMac\"");
    EXPECT_EQ(nlohmann::json("disk").get<Metric>(), Metric::disk);
    EXPECT_THROW(nlohmann::json("cpu").get<Metric>(), nlohmann::json::exception);

    // The loop pairs this array with Metrics::all by index and runs to the size of the latter. A
    // new metric needs its name added here at the same position, otherwise the loop reads past the
    // end.
    const char* names[] = {"Áp lực bộ nhớ", "Swap", "Ổ đĩa", "Tải CPU", "Phiên Claude Code", "Máy chậm"};
    for (size_t i = 0; i < Metrics::all.size(); ++i) EXPECT_EQ(Metrics::name(Metrics::all[i]), names[i]);
}

// A report needs two things: a level above the one in the previous check, and a full interval
// since this metric was last reported.
TEST(AlertThrottle, ReportsRisesAtMostOncePerInterval) {
    AlertThrottle throttle;
    EXPECT_EQ(throttle.interval(), 1800);
    using Pairs = std::vector<std::pair<Metric, Level>>;
    const double t0 = 1000;
    EXPECT_EQ(throttle.check({{Metric::disk, Level::warning}}, t0), (Pairs{{Metric::disk, Level::warning}}));
    EXPECT_EQ(throttle.check({{Metric::disk, Level::critical}}, t0 + 10), Pairs{});   // rising, but too soon
    // The rise withheld at +10 s was still remembered as the previous level. When the interval is
    // over, critical meets critical, so this rise is never reported later.
    EXPECT_EQ(throttle.check({{Metric::disk, Level::critical}}, t0 + 1800), Pairs{}); // not rising
    EXPECT_EQ(throttle.check({{Metric::disk, Level::ok}}, t0 + 1900), Pairs{});
    // The level rises from ok again, and 2000 s have passed since the report at t0.
    EXPECT_EQ(throttle.check({{Metric::disk, Level::warning}}, t0 + 2000), (Pairs{{Metric::disk, Level::warning}}));

    // A missing metric counts as ok and resets its previous level.
    EXPECT_EQ(throttle.check({}, t0 + 2100), Pairs{});
    // This is 1900 s after the last report at +2000. Had the empty check not reset the level,
    // warning after warning would not count as a rise.
    EXPECT_EQ(throttle.check({{Metric::disk, Level::warning}}, t0 + 3900), (Pairs{{Metric::disk, Level::warning}}));
}

TEST(AlertThrottle, FirstCheckReportsEverythingAboveOkInMetricOrder) {
    AlertThrottle throttle(60);
    using Pairs = std::vector<std::pair<Metric, Level>>;
    // With no earlier check the previous level counts as ok, and a metric never reported has no
    // interval to wait for, even at time 0. Load is ok and stays out.
    const auto result = throttle.check({{Metric::slowMac, Level::critical},
                                        {Metric::swap, Level::warning},
                                        {Metric::load, Level::ok},
                                        {Metric::pressure, Level::warning}},
                                       0);
    // At 60 s only swap has risen, and a gap of exactly one interval is already enough.
    EXPECT_EQ(result, (Pairs{{Metric::pressure, Level::warning},
                             {Metric::swap, Level::warning},
                             {Metric::slowMac, Level::critical}}));
    // Independent clocks per metric: swap rising again after 60 s is reported, pressure staying is not.
    EXPECT_EQ(
        throttle.check(
            {{Metric::swap, Level::critical}, {Metric::pressure, Level::warning}, {Metric::slowMac, Level::critical}},
            60),
        (Pairs{{Metric::swap, Level::critical}}));
}
