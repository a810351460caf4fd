// Memory readings around a quit and the measured drop with its JSON.
#include "readings/MeasuredDrop.hpp"
#include "readings/SystemMetrics.hpp"
#include "TestSupport.hpp"
#include "ByteSizes.hpp"

#include <gtest/gtest.h>
#include <limits>

using namespace tolvane;

TEST(MeasuredDrop, Difference) {
    using test::GiB;
    constexpr uint64_t huge = std::numeric_limits<uint64_t>::max();
    constexpr int64_t largest = std::numeric_limits<int64_t>::max();
    // A positive drop means memory was given back. RAM going from 6 to 5 GiB gives +1073741824,
    // while swap growing from 2 to 2.5 GiB gives −536870912.
    struct Case {
        MemoryReading before, after;
        MeasuredDrop drop;
    } cases[] = {
        {{6 * GiB, 2 * GiB}, {5 * GiB, 2 * GiB + GiB / 2}, {1073741824, -536870912}},
        {{0, 0}, {0, 0}, {0, 0}},
        // Values beyond the signed range are taken as its largest value, never wrapped.
        {{huge, 0}, {0, huge}, {largest, -largest}},
    };
    for (const auto& c : cases) EXPECT_EQ(MeasuredDrop::between(c.before, c.after), c.drop);
    EXPECT_EQ(MeasuredDrop::delay, 10);
}

TEST(MeasuredDrop, Json) {
    const MeasuredDrop drop{1048576, 0};
    EXPECT_EQ(drop.toJSON().dump(), R"({"ram":1048576,"swap":0})");
    EXPECT_EQ(MeasuredDrop::fromJSON(drop.toJSON()), drop);
    EXPECT_EQ(MeasuredDrop::fromJSON(nlohmann::json::parse(R"({"ram":-5,"swap":7})")), (MeasuredDrop{-5, 7}));
    // A number written as a float is accepted when its value is whole; 1.5 and 0.5 below are not.
    EXPECT_EQ(MeasuredDrop::fromJSON(nlohmann::json::parse(R"({"ram":-5.0,"swap":7e0})")), (MeasuredDrop{-5, 7}));
    // One bad or missing field rejects the whole object, with no half-filled result.
    // 9223372036854775808 is just one past the int64_t maximum and must not wrap to a negative
    // drop.
    for (const char* bad : {R"({"ram":1048576})", R"({"ram":1.5,"swap":0})", R"({"ram":"1","swap":0})",
                            R"({"ram":18446744073709551615,"swap":0})", R"({"ram":9223372036854775808,"swap":0})",
                            R"({"ram":null,"swap":0})", R"({"ram":0,"swap":0.5})", "[]"})
        EXPECT_FALSE(MeasuredDrop::fromJSON(nlohmann::json::parse(bad))) << bad;
    // Both ends of the int64_t range are still valid, and an unknown key is ignored.
    EXPECT_EQ(MeasuredDrop::fromJSON(
                  nlohmann::json::parse(R"({"ram":9223372036854775807,"swap":-9223372036854775808,"extra":"x"})")),
              (MeasuredDrop{std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}));
}

TEST(MemoryReading, NowFollowsTheSystemReadings) {
    {
        const platform::Root root(test::fixture("system/desktop"));
        auto reading = MemoryReading::now(root);
        ASSERT_TRUE(reading);
        // The reading must agree with the used figure of SystemReader on the same tree, so the two
        // cannot drift apart.
        EXPECT_EQ(reading->used, SystemReader::memory(root)->used());
        EXPECT_EQ(reading->swap, 62144u * 1024);
    }
    // Unreadable files give no reading at all; zeros would look like a huge drop when compared
    // with a real one.
    EXPECT_FALSE(MemoryReading::now(platform::Root(test::fixture("system/unreadable"))));
    EXPECT_TRUE(MemoryReading::now()); // this machine
}
