// Numbers, percentages, sizes and durations in both languages.
#include "base/Format.hpp"
#include "base/Localization.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {
// Runs `body` with the process language switched, then switches back.
template <typename F> void inLanguage(Language language, F body) {
    // The language is process-wide state, so whatever was set before has to be put back for the
    // tests that run later in the same process.
    const Language before = Localization::language();
    Localization::setLanguage(language);
    body();
    // A failed ASSERT inside `body` returns from the lambda alone, so this line still runs.
    Localization::setLanguage(before);
}
} // namespace

TEST(Format, BothLanguages) {
    // `format` is a function and not a finished string, because the text has to be made after the
    // language is switched. Rounding comes after the unit is chosen: 1073741823 is one byte short
    // of a GB, so it stays in MB and rounds up to 1,024. A negative value that rounds to zero
    // loses its sign.
    struct Case {
        std::string (*format)();
        const char* vietnamese;
        const char* english;
    } cases[] = {
        {[] { return Format::bytes(1073741823); }, "1.024 MB", "1,024 MB"},
        {[] { return Format::bytes(1073741824); }, "1,0 GB", "1.0 GB"},
        {[] { return Format::bytes(uint64_t(1.6 * 1073741824), 0); }, "2 GB", "2 GB"},
        {[] { return Format::bytes(0); }, "0 MB", "0 MB"},
        {[] { return Format::bytes(uint64_t(1536) * 1048576, 2); }, "1,50 GB", "1.50 GB"},
        {[] { return Format::percent(0.456); }, "46 %", "46%"},
        {[] { return Format::percent(1.2); }, "120 %", "120%"},
        {[] { return Format::number(1234.5, 2); }, "1.234,50", "1,234.50"},
        {[] { return Format::number(1234567.891, 1); }, "1.234.567,9", "1,234,567.9"},
        {[] { return Format::number(-1234.5, 0); }, "-1.234", "-1,234"}, // half to even
        {[] { return Format::number(999.96, 1); }, "1.000,0", "1,000.0"},
        {[] { return Format::number(2.5, 0); }, "2", "2"},
        {[] { return Format::number(3.5, 0); }, "4", "4"},
        {[] { return Format::number(-0.2, 0); }, "0", "0"},
        {[] { return Format::gbCount(uint64_t(3) * 1073741824, 1); }, "3,0", "3.0"},
        {[] { return Format::percentSign(); }, " %", "%"},
    };
    for (const auto& c : cases) {
        inLanguage(Language::vietnamese, [&] { EXPECT_EQ(c.format(), c.vietnamese); });
        inLanguage(Language::english, [&] { EXPECT_EQ(c.format(), c.english); });
    }
    inLanguage(Language::english, [] { EXPECT_TRUE(Format::isEnglish()); });
    inLanguage(Language::vietnamese, [] { EXPECT_FALSE(Format::isEnglish()); });
}

TEST(Format, Duration) {
    // Durations are cut, not rounded: 59.9 gives 59 seconds. Hours are added only to days and only
    // when not zero, so 172800 + 3599 is plain 2 days. A huge value stops at 2^63 - 1 seconds:
    // 9223372036854775807 / 86400 is 106751991167300 days, with 55807 seconds left, 15 hours.
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {59.9, "59 giây"},
        {-5, "0 giây"},
        {0, "0 giây"},
        {60, "1 phút"},
        {3599, "59 phút"},
        {7200, "2 giờ"},
        {86399, "23 giờ"},
        {86400, "1 ngày"},
        {90000, "1 ngày 1 giờ"},
        {176400, "2 ngày 1 giờ"},
        {172800 + 3599, "2 ngày"},
        {NAN, "0 giây"},
        {1e300, "106751991167300 ngày 15 giờ"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format::duration(c.seconds), c.text) << c.seconds;

    // The pattern is the key: an installed translation supplies its own words.
    Localization::setTranslator([](std::string_view, std::string_view key) -> std::string {
        // 90000 is 86400 + 3600, so both placeholders become 1.
        if (key == "%1 ngày %2 giờ") return "%1 d %2 h";
        return std::string(key);
    });
    EXPECT_EQ(Format::duration(90000), "1 d 1 h");
    // The translator is process-wide too; left installed, it would reach later tests.
    Localization::setTranslator({});
}
