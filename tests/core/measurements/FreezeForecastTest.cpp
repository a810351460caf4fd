// The freeze forecast: window averages, thresholds and the cooldown.
#include "measurements/FreezeForecast.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

const TimePoint now = 1781000000;

// Samples at the given ages (seconds before now) with one swap rate, oldest
// first, the last one with `pressure`.
std::vector<BlackBoxSample> at(std::vector<double> ages, double swap, int64_t pressure = 0) {
    std::vector<BlackBoxSample> out;
    for (double age : ages) out.push_back({now - age, 0, swap, 0, "", std::nullopt});
    if (!out.empty()) out.back().pressure = pressure;
    return out;
}

std::vector<BlackBoxSample> join(std::vector<BlackBoxSample> a, const std::vector<BlackBoxSample>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(FreezeForecast, WindowsAndAverages) {
    EXPECT_FALSE(FreezeForecast::averages(at({10, 5}, 9000), now)); // fewer than 3 recent
    // 60 s old counts as recent, 120 and 180 s old as earlier, 90 s old in neither; a
    // sample from the future counts as recent.
    const auto samples = join(at({180, 120, 90}, 300), join(at({60, 30}, 1200), at({-5}, 1500)));
    const auto avg = FreezeForecast::averages(samples, now);
    ASSERT_TRUE(avg);
    EXPECT_DOUBLE_EQ(avg->first, 1300);
    EXPECT_DOUBLE_EQ(avg->second, 300);
    EXPECT_EQ(FreezeForecast::averages(at({20, 10, 0}, 50), now)->second, 0);
}

TEST(FreezeForecast, WarningThresholds) {
    struct Case {
        const char* what;
        std::vector<BlackBoxSample> samples;
        std::optional<double> warning;
    };
    const Case cases[] = {
        {"two recent samples", at({10, 5}, 9000, 2), std::nullopt},
        {"severe without pressure", at({20, 10, 0}, 3200), 3200},
        {"rising, doubled, pressure", join(at({150}, 600), at({20, 10, 0}, 1500, 1)), 1500},
        {"rising, doubled, no pressure", join(at({150}, 600), at({20, 10, 0}, 1500, 0)), std::nullopt},
        {"rising, not doubled", join(at({150}, 800), at({20, 10, 0}, 1500, 2)), std::nullopt},
        {"rising, nothing earlier", at({20, 10, 0}, 1200, 1), 1200},
        {"below rising", at({20, 10, 0}, 999, 2), std::nullopt},
    };
    for (const auto& c : cases) {
        FreezeForecast f;
        EXPECT_EQ(f.check(c.samples, now), c.warning) << c.what;
        EXPECT_EQ(f.lastWarning, c.warning ? std::optional<TimePoint>(now) : std::nullopt) << c.what;
    }
    FreezeForecast custom(5000, 2000); // the optimization profile's own rates
    EXPECT_FALSE(custom.check(at({20, 10, 0}, 3200, 0), now));
    EXPECT_FALSE(custom.check(at({20, 10, 0}, 1800, 2), now));
}

TEST(FreezeForecast, SilentForFifteenMinutesAfterAWarning) {
    FreezeForecast f;
    const auto severe = [](TimePoint t) {
        std::vector<BlackBoxSample> s;
        for (double age : {20, 10, 0}) s.push_back({t - age, 0, 4000, 0, "", std::nullopt});
        return s;
    };
    ASSERT_TRUE(f.check(severe(now), now));
    EXPECT_FALSE(f.check(severe(now + 899), now + 899));
    EXPECT_EQ(f.lastWarning, now);
    EXPECT_EQ(f.check(severe(now + 900), now + 900), 4000);
    EXPECT_EQ(f.lastWarning, now + 900);
}
