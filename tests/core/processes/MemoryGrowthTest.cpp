#include "processes/MemoryGrowth.hpp"
#include "ByteSizes.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {
using test::MiB;
constexpr TimePoint now = 1'800'000'000;

// Samples every minute over the last 30 minutes whose value in each
// 10-minute window is that window's figure.
TrendSamples threeWindows(uint64_t a, uint64_t b, uint64_t c) {
    TrendSamples s;
    for (int minute = 30; minute >= 0; --minute) {
        const TimePoint t = now - minute * 60.0;
        s.emplace_back(t, t < now - 1200 ? a : t < now - 600 ? b : c);
    }
    return s;
}
} // namespace

TEST(TrendHistory, KeepsOneSamplePerMinuteOverThirtyFiveMinutes) {
    TrendHistory h;
    const TimePoint t0 = 1'000'000;
    TimePoint last = t0;
    for (int i = 0; i < 240; ++i) { // every 10 s for 40 minutes
        last = t0 + i * 10.0;
        h.add("s", uint64_t(i), last);
    }
    const auto samples = h.get("s");
    // A sample starts every 60 s (t0, t0+60, ...) and holds the last reading of its minute;
    // of the 40 minutes only the samples at most 2100 s old remain.
    ASSERT_EQ(samples.size(), 35u);
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto& [t, v] = samples[i];
        EXPECT_LE(last - t, 2100);
        EXPECT_EQ(std::fmod(t - t0, 60.0), 0.0);
        EXPECT_EQ(v, i + 1 == samples.size() ? 239u : uint64_t((t - t0) / 10) + 5);
    }
}

TEST(TrendHistory, AddAtExactlySixtySecondsAppendsAndKeepForgets) {
    TrendHistory h;
    h.add("a", 1, 100);
    h.add("a", 2, 159.9);
    EXPECT_EQ(h.get("a"), (TrendSamples{{100, 2}}));
    h.add("a", 3, 160);
    EXPECT_EQ(h.get("a"), (TrendSamples{{100, 2}, {160, 3}}));
    // Exactly 2100 s old stays, older goes.
    h.add("a", 4, 2200);
    EXPECT_EQ(h.get("a").front().first, 100);
    h.add("a", 5, 2261);
    EXPECT_EQ(h.get("a").front().first, 2200);

    h.add("b", 1, 100);
    h.keep({"b"});
    EXPECT_TRUE(h.get("a").empty());
    EXPECT_EQ(h.get("b").size(), 1u);
    h.keep({});
    EXPECT_TRUE(h.get("b").empty());
    EXPECT_EQ(h.size(), 0u);
}

TEST(MemoryGrowth, GrowingNeedsEachWindowToRiseByTheStep) {
    const auto grows = MemoryGrowth::check(threeWindows(1000 * MiB, 1100 * MiB, 1200 * MiB), now);
    ASSERT_TRUE(grows);
    EXPECT_EQ(*grows, GrowthKind::growing(100 * MiB));
    EXPECT_EQ(grows->perTenMinutes(), 100 * MiB);
    EXPECT_FALSE(MemoryGrowth::check(threeWindows(1000 * MiB, 1100 * MiB, 1199 * MiB), now));
    EXPECT_FALSE(MemoryGrowth::check(threeWindows(1200 * MiB, 1100 * MiB, 1300 * MiB), now));
}

TEST(MemoryGrowth, LargeNeedsOnlyTheNewestSample) {
    EXPECT_EQ(MemoryGrowth::check({{now, MemoryGrowth::largeLimit}}, now), GrowthKind::large());
    EXPECT_FALSE(MemoryGrowth::check({{now, MemoryGrowth::largeLimit - 1}}, now));
    EXPECT_FALSE(MemoryGrowth::check({}, now));
    // 27 minutes of steep growth is too short a history for "growing".
    TrendSamples young;
    for (int m = 27; m >= 0; --m) young.emplace_back(now - m * 60.0, (100 + uint64_t(27 - m) * 20) * MiB);
    EXPECT_FALSE(MemoryGrowth::windows(young, now));
    EXPECT_FALSE(MemoryGrowth::check(young, now));
    young.back().second = 2048 * MiB;
    EXPECT_EQ(MemoryGrowth::check(young, now), GrowthKind::large());
}

TEST(MemoryGrowth, WindowEdges) {
    // A sample 119 s before the start counts in the first window; one after
    // `now` is ignored; one older than now - 1920 s is ignored.
    TrendSamples s{{now - 1919, 10}, {now - 1000, 20}, {now - 100, 30}, {now + 5, 999}};
    EXPECT_EQ(MemoryGrowth::windows(s, now), (std::array<uint64_t, 3>{10, 20, 30}));
    s.insert(s.begin(), {now - 1921, 1000});
    EXPECT_EQ(MemoryGrowth::windows(s, now), (std::array<uint64_t, 3>{10, 20, 30}));
    // Oldest sample later than start + 120 s: no windows.
    EXPECT_FALSE(MemoryGrowth::windows({{now - 1679, 1}, {now - 1000, 2}, {now, 3}}, now));
    // An empty last window gives nothing anywhere.
    const TrendSamples gap{{now - 1800, 1}, {now - 1000, 2}, {now - 601, 3}};
    EXPECT_FALSE(MemoryGrowth::windows(gap, now));
    EXPECT_FALSE(MemoryGrowth::check(gap, now));
    EXPECT_FALSE(MemoryGrowth::wiredRise(gap, now));
}

TEST(MemoryGrowth, WiredRise) {
    EXPECT_EQ(MemoryGrowth::wiredRise(threeWindows(3000 * MiB, 3200 * MiB, 3400 * MiB), now), 400 * MiB);
    EXPECT_FALSE(MemoryGrowth::wiredRise(threeWindows(3000 * MiB, 3200 * MiB, 3399 * MiB), now));
}
