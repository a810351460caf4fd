// The health score's base, its three penalties, rounding and verdicts.
#include "readings/HealthScore.hpp"
#include "ByteSizes.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {
using test::GiB;

SystemSnapshot machine(MemoryPressure pressure, double m5, double freeGB) {
    SystemSnapshot s;
    s.pressure = pressure;
    s.load = LoadAverage{0, m5, 0};
    s.disk = Disk{uint64_t(1000 * GiB), uint64_t(freeGB * GiB)};
    return s;
}
} // namespace

TEST(HealthScore, BaseAndPenalties) {
    const Thresholds t;
    const auto N = MemoryPressure::normal;
    struct Case {
        SystemSnapshot snapshot;
        std::optional<double> swapIO;
        int score;
    } cases[] = {
        {machine(N, 0, 500), std::nullopt, 100},
        {machine(MemoryPressure::warning, 0, 500), std::nullopt, 80},
        {machine(MemoryPressure::critical, 0, 500), std::nullopt, 60},
        // Swap traffic: nothing up to 0.2 MiB/s, about 11.98 at 2.5 MiB/s, 25 from 5 MiB/s on.
        {machine(N, 0, 500), 209715.2, 100},
        {machine(N, 0, 500), 0, 100},
        {machine(N, 0, 500), 2621440, 88},
        {machine(N, 0, 500), 10485760, 75},
        // Load: 8 costs nothing, 16 costs 5, 28 costs 12.5, 48 and more cost 25.
        {machine(N, 8, 500), std::nullopt, 100},
        {machine(N, 16, 500), std::nullopt, 95},
        {machine(N, 28, 500), std::nullopt, 88}, // 87.5 rounds half away from zero
        {machine(N, 48, 500), std::nullopt, 75},
        {machine(N, 480, 500), std::nullopt, 75},
        // Disk: 40 GiB free costs nothing, 25 GiB costs 5, 10 GiB and less cost 10.
        {machine(N, 0, 40), std::nullopt, 100},
        {machine(N, 0, 25), std::nullopt, 95},
        {machine(N, 0, 10), std::nullopt, 90},
        {machine(N, 0, 0), std::nullopt, 90},
        // Every full penalty.
        {machine(MemoryPressure::warning, 48, 0), 1e9, 20},
        {machine(MemoryPressure::critical, 48, 0), 1e9, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HealthScore::compute(c.snapshot, t, c.swapIO), c.score)
            << "m5 " << c.snapshot.load.m5 << " swapIO " << c.swapIO.value_or(-1);

    EXPECT_NEAR(25 * (2621440 - HealthScore::swapIOStart) / (HealthScore::swapIOFull - HealthScore::swapIOStart), 11.98,
                0.01);
}

TEST(HealthScore, DegenerateLimitsDoNotDivideByZero) {
    Thresholds t;
    t.load5Yellow = 0;
    t.load5Red = 0; // high == low: all or nothing
    t.diskFreeYellowGB = 10;
    t.diskFreeRedGB = 20; // span 0
    EXPECT_EQ(HealthScore::compute(machine(MemoryPressure::normal, 0, 500), t, std::nullopt), 75);
    EXPECT_EQ(HealthScore::compute(machine(MemoryPressure::normal, 0, 10), t, std::nullopt), 65);
}

TEST(HealthScore, RoundingAndSummary) {
    // 100 − 25 × f with m5 chosen so the score is 84.5 and 84.4.
    const Thresholds t;
    const auto at = [&](double score) { return machine(MemoryPressure::normal, 8 + (100 - score) / 25 * 40, 500); };
    EXPECT_EQ(HealthScore::compute(at(84.5), t, std::nullopt), 85);
    EXPECT_EQ(HealthScore::compute(at(84.4), t, std::nullopt), 84);

    struct Case {
        int score;
        const char* text;
    } cases[] = {{100, "Máy đang mượt"}, {85, "Máy đang mượt"}, {84, "Máy hơi nặng"},     {65, "Máy hơi nặng"},
                 {64, "Máy đang chậm"},  {40, "Máy đang chậm"}, {39, "Máy đang quá tải"}, {0, "Máy đang quá tải"}};
    for (const auto& c : cases) EXPECT_EQ(HealthScore::summary(c.score), c.text) << c.score;
}
