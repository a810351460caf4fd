// ISO-8601 time and local day names.
#include "base/Files.hpp"
#include "base/Localization.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "base/Time.hpp"
#include "TestSupport.hpp"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolvane;

// Checks conversion between seconds since 1970 and text, first as UTC timestamps and then as local
// day names. Formatting and parsing are tested against each other, and text that is malformed or
// names an impossible date must give no value.
TEST(TimeTest, IsoRoundTripsAndRejectsMalformedText) {
    EXPECT_EQ(Time::iso8601(0), "1970-01-01T00:00:00Z");
    // The fraction is cut, not rounded: 20.9 seconds prints as 20.
    EXPECT_EQ(Time::iso8601(1700000000.9), "2023-11-14T22:13:20Z");
    EXPECT_EQ(Time::iso8601(-1), "1969-12-31T23:59:59Z");
    EXPECT_EQ(Time::iso8601(distantPast), "0000-12-30T00:00:00Z"); // proleptic Gregorian
    EXPECT_EQ(Time::iso8601(951782400), "2000-02-29T00:00:00Z");
    for (double t : {0.0, 1700000000.0, 4102444800.0, -86400.0}) EXPECT_EQ(Time::parseISO8601(Time::iso8601(t)), t);
    EXPECT_EQ(Time::parseISO8601("2023-11-14T22:13:20.5Z"), 1700000000.5);
    EXPECT_EQ(Time::parseISO8601("2023-11-14T22:13:20+00:00"), 1700000000.0);
    // 2023-02-30 has the right shape but no such day exists, so the calendar is checked too.
    for (const char* bad : {"", "2023-11-14", "2023-11-14T22:13:20", "2023-02-30T00:00:00Z", "2023-11-14 22:13:20Z",
                            "2023-13-01T00:00:00Z", "x023-11-14T22:13:20Z"})
        EXPECT_FALSE(Time::parseISO8601(bad)) << bad;
}

TEST(TimeTest, LocalDayNamesRoundTrip) {
    test::ScopedEnv tz("TZ", "Asia/Ho_Chi_Minh");
    // Makes the C library reread TZ, which was changed just above.
    tzset();
    // 2023-11-14T22:13:20Z is 05:13 on the 15th in Ho Chi Minh City.
    EXPECT_EQ(Time::localDay(1700000000), "2023-11-15");
    EXPECT_EQ(Time::localStamp(1700000000), "20231115-051320");
    const auto midnight = Time::parseLocalDay("2023-11-15");
    ASSERT_TRUE(midnight);
    EXPECT_EQ(*midnight, Time::startOfLocalDay(1700000000));
    // 05:13:20 is 18800 seconds into the local day, so midnight is 1699981200.
    EXPECT_EQ(*midnight, 1700000000 - (5 * 3600 + 13 * 60 + 20));
    EXPECT_FALSE(Time::parseLocalDay("2023-02-30"));
    EXPECT_FALSE(Time::parseLocalDay("notes.txt"));
}
