// Shared helpers: ISO-8601 time, locale-free numbers, text, files, localization.
#include "DataPaths.hpp"
#include "Files.hpp"
#include "Localization.hpp"
#include "Numbers.hpp"
#include "Text.hpp"
#include "Time.hpp"
#include "TestSupport.hpp"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolvane;

// Pins exact results of the core helpers, edge cases included: time and number conversion, text
// cleaning, file writing, data folders and translation. The helpers are called directly, with
// files kept in a temporary folder. Time zone, C locale, environment variables and the translator
// hook belong to the whole process, so the tests that need them set them before the calls that
// read them.
TEST(Time, IsoRoundTripsAndRejectsMalformedText) {
    EXPECT_EQ(Time::iso8601(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(Time::iso8601(1700000000.9), "2023-11-14T22:13:20Z");
    EXPECT_EQ(Time::iso8601(-1), "1969-12-31T23:59:59Z");
    EXPECT_EQ(Time::iso8601(distantPast), "0000-12-30T00:00:00Z"); // proleptic Gregorian
    EXPECT_EQ(Time::iso8601(951782400), "2000-02-29T00:00:00Z");
    for (double t : {0.0, 1700000000.0, 4102444800.0, -86400.0}) EXPECT_EQ(Time::parseISO8601(Time::iso8601(t)), t);
    // Fractions are read although iso8601() writes whole seconds. One half is exact in binary, so
    // comparing for equality is sound.
    EXPECT_EQ(Time::parseISO8601("2023-11-14T22:13:20.5Z"), 1700000000.5);
    EXPECT_EQ(Time::parseISO8601("2023-11-14T22:13:20+00:00"), 1700000000.0);
    // Refused in turn: nothing at all, no time, no zone, a day that does not exist, a space for
    // the T, month 13, and a letter in the year. 30 February is not carried over into March.
    for (const char* bad : {"", "2023-11-14", "2023-11-14T22:13:20", "2023-02-30T00:00:00Z", "2023-11-14 22:13:20Z",
                            "2023-13-01T00:00:00Z", "x023-11-14T22:13:20Z"})
        EXPECT_FALSE(Time::parseISO8601(bad)) << bad;
}

TEST(Time, LocalDayNamesRoundTrip) {
    test::ScopedEnv tz("TZ", "Asia/Ho_Chi_Minh");
    // Changing TZ is not enough: localtime_r need not read it again by itself, so the C library is
    // told to.
    tzset();
    // 2023-11-14T22:13:20Z is 05:13 on the 15th in Ho Chi Minh City.
    EXPECT_EQ(Time::localDay(1700000000), "2023-11-15");
    EXPECT_EQ(Time::localStamp(1700000000), "20231115-051320");
    const auto midnight = Time::parseLocalDay("2023-11-15");
    ASSERT_TRUE(midnight);
    EXPECT_EQ(*midnight, Time::startOfLocalDay(1700000000));
    // Local time is 05:13:20, or 18800 seconds into the day, so midnight is 1699981200.
    EXPECT_EQ(*midnight, 1700000000 - (5 * 3600 + 13 * 60 + 20));
    EXPECT_FALSE(Time::parseLocalDay("2023-02-30"));
    EXPECT_FALSE(Time::parseLocalDay("notes.txt"));
}

TEST(Numbers, FormatAndParseIgnoreTheLocale) {
    // A locale with a decimal comma must not change file formats.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(Numbers::formatFixed(1.5, 2), "1.50");
    // Rounding gives minus zero, and the sign is dropped so that "-0.0" is never written.
    EXPECT_EQ(Numbers::formatFixed(-0.001, 1), "0.0");
    // NaN becomes a bare "0", without the decimal that was asked for.
    EXPECT_EQ(Numbers::formatFixed(std::nan(""), 1), "0");
    EXPECT_EQ(Numbers::formatShortest(0.1), "0.1");
    EXPECT_EQ(Numbers::parseDouble("2.25"), 2.25);
    EXPECT_FALSE(Numbers::parseDouble("2,25"));
    EXPECT_FALSE(Numbers::parseInteger(" 1"));
    EXPECT_EQ(Numbers::parseInteger("+7"), 7);
    // One leading plus is fine. Skipping it and parsing whatever follows would let this through as
    // -7.
    EXPECT_FALSE(Numbers::parseInteger("+-7"));
    EXPECT_FALSE(Numbers::parseDouble("+-7"));
    EXPECT_FALSE(Numbers::parseUnsigned("-1"));
    // The locale is process-wide, so it is put back for the tests that run after this one.
    std::setlocale(LC_ALL, "C");
}

TEST(Numbers, GuardedConversions) {
    // The second argument is the answer for NaN. Values out of range stop at the type's limits
    // instead, since a plain cast of them is undefined in C++.
    EXPECT_EQ(Numbers::toInt64(std::nan(""), -5), -5);
    EXPECT_EQ(Numbers::toInt64(1e300), INT64_MAX);
    EXPECT_EQ(Numbers::toInt64(-1e300), INT64_MIN);
    EXPECT_EQ(Numbers::toUInt64(-3.5), 0u);
    EXPECT_EQ(Numbers::toUInt64(INFINITY), UINT64_MAX);
    EXPECT_EQ(Numbers::toInt(2.9), 2);
}

TEST(Text, PathsUtf8AndFields) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A trailing slash does not count as an empty last part, and the root stays "/" rather than
    // becoming empty.
    for (auto c :
         {Case{"/usr/bin/python3", "python3"}, Case{"/a/b/", "b"}, Case{"name", "name"}, Case{"", ""}, Case{"/", "/"}})
        EXPECT_EQ(Text::lastPathComponent(c.in), c.out) << c.in;
    EXPECT_EQ(Text::sanitizeUTF8("Vi\xe1\xbb\x87t"), "Vi\xe1\xbb\x87t");
    // The literal is split because "\xffb" would be read as one long hex escape that swallows the
    // b.
    EXPECT_EQ(Text::sanitizeUTF8("a\xff"
                                 "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A sequence cut short becomes one replacement character, not one for each of its two bytes.
    EXPECT_EQ(Text::sanitizeUTF8("\xe1\xbb"), "\xEF\xBF\xBD");
    EXPECT_EQ(Text::sanitizeUTF8("\xed\xa0\x80"), "\xEF\xBF\xBD"); // surrogate
    // CR and LF each turn into a space, hence two of them between a and b.
    EXPECT_EQ(Text::singleLine("a\r\nb\tc"), "a  b c");
    // Six bytes but four characters: the three bytes in the middle are a single letter.
    EXPECT_EQ(Text::codePointCount("Vi\xe1\xbb\x87t"), 4u);
}

TEST(Files, AtomicWriteAppendAndSetAside) {
    test::TempDir dir;
    const std::string path = dir.file("sub/state.json");
    ASSERT_TRUE(Files::ensureDirectory(Files::parent(path)));
    ASSERT_TRUE(Files::writeAtomically(path, "{}"));
    EXPECT_EQ(Files::read(path), "{}");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file; the mask removes the file type bits from st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Files::list(Files::parent(path)).size(), 1u); // no temporary left behind

    // A line cut short gets a newline before the next append.
    dir.write("log", "first\nbro");
    ASSERT_TRUE(Files::appendLine(dir.file("log"), "next\n"));
    EXPECT_EQ(Files::read(dir.file("log")), "first\nbro\nnext\n");

    // Two set-asides in the same second never replace one another.
    const auto first = Files::setAside(path);
    ASSERT_TRUE(first);
    ASSERT_TRUE(Files::writeAtomically(path, "second"));
    const auto second = Files::setAside(path);
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(Files::read(*first), "{}");
    EXPECT_EQ(Files::read(*second), "second");
    // Setting aside moves the file, so its old path is free again.
    EXPECT_FALSE(Files::exists(path));
}

TEST(DataPaths, OverridesAndHome) {
    test::ScopedEnv home("HOME", "/home/u");
    test::ScopedEnv m("TOLVANE_MEASUREMENTS_DIR", std::nullopt);
    test::ScopedEnv a("TOLVANE_AGENTS_DIR", std::nullopt);
    EXPECT_EQ(DataPaths::measurements(), "/home/u/.local/share/Tolvane/measurements");
    EXPECT_EQ(DataPaths::agents(), "/home/u/.local/share/Tolvane/agents");
    test::ScopedEnv m2("TOLVANE_MEASUREMENTS_DIR", "/x/data/m");
    // The data folder is the parent of the measurements override, and agents follows it there,
    // while appSupport() stays under HOME.
    EXPECT_EQ(DataPaths::dataFolder(), "/x/data");
    EXPECT_EQ(DataPaths::agents(), "/x/data/agents");
    EXPECT_EQ(DataPaths::appSupport(), "/home/u/.local/share/Tolvane");
    // The agents variable has the last word over the folder derived from the measurements.
    test::ScopedEnv a2("TOLVANE_AGENTS_DIR", "/y/agents");
    EXPECT_EQ(DataPaths::agents(), "/y/agents");
}

TEST(Localization, HookArgumentsAndLanguage) {
    // With no translator set, the key itself is the text.
    EXPECT_EQ(translate("TolvaneCore", "Bình thường"), "Bình thường");
    EXPECT_EQ(translate("TolvaneCore", "%1 phiên, %2 MB", {"3", "12"}), "3 phiên, 12 MB");
    Localization::setTranslator([](std::string_view, std::string_view key) {
        return key == "Bình thường" ? std::string("Normal") : std::string(key);
    });
    EXPECT_EQ(translate("TolvaneCore", "Bình thường"), "Normal");
    // Removes the global hook again, so later tests see untranslated keys.
    Localization::setTranslator({});
    using L = Language;
    EXPECT_EQ(Localization::languageFromEnvironment("", "", "", ""), L::vietnamese);
    // The first argument is a colon-separated list. "fr" is not a language of the app and is
    // passed over, then en_GB decides before the last argument is looked at.
    EXPECT_EQ(Localization::languageFromEnvironment("fr:en_GB", "", "", "vi_VN.UTF-8"), L::english);
    EXPECT_EQ(Localization::languageFromEnvironment("", "C", "", "vi_VN.UTF-8"), L::vietnamese);
    EXPECT_EQ(Localization::languageFromEnvironment("", "", "", "en_US.UTF-8"), L::english);
    // Starting with "en" is not enough to count as English; what is not recognised falls back to
    // Vietnamese.
    EXPECT_EQ(Localization::languageFromEnvironment("", "", "", "eno"), L::vietnamese);
}
