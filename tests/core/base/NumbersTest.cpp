// Locale-free numbers and guarded conversions.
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

// Checks that number text keeps one form under a decimal-comma locale, and that doubles convert to
// integers without overflow. Parsing yields no value for malformed text, while conversions always
// return a number.
TEST(NumbersTest, FormatAndParseIgnoreTheLocale) {
    // A locale with a decimal comma must not change file formats.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(Numbers::formatFixed(1.5, 2), "1.50");
    // Rounding to one decimal leaves zero, and the minus sign must go with it.
    EXPECT_EQ(Numbers::formatFixed(-0.001, 1), "0.0");
    EXPECT_EQ(Numbers::formatFixed(std::nan(""), 1), "0");
    EXPECT_EQ(Numbers::formatShortest(0.1), "0.1");
    EXPECT_EQ(Numbers::parseDouble("2.25"), 2.25);
    EXPECT_FALSE(Numbers::parseDouble("2,25"));
    EXPECT_FALSE(Numbers::parseInteger(" 1"));
    EXPECT_EQ(Numbers::parseInteger("+7"), 7);
    EXPECT_FALSE(Numbers::parseInteger("+-7"));
    EXPECT_FALSE(Numbers::parseDouble("+-7"));
    EXPECT_FALSE(Numbers::parseUnsigned("-1"));
    // The locale is process-wide, so later tests would inherit it.
    std::setlocale(LC_ALL, "C");
}

TEST(NumbersTest, GuardedConversions) {
    EXPECT_EQ(Numbers::toInt64(std::nan(""), -5), -5);
    // A plain cast of an out-of-range double is undefined behaviour, so the result stops at the
    // nearest limit.
    EXPECT_EQ(Numbers::toInt64(1e300), INT64_MAX);
    EXPECT_EQ(Numbers::toInt64(-1e300), INT64_MIN);
    EXPECT_EQ(Numbers::toUInt64(-3.5), 0u);
    EXPECT_EQ(Numbers::toUInt64(INFINITY), UINT64_MAX);
    EXPECT_EQ(Numbers::toInt(2.9), 2);
}
