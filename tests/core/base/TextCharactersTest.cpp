// Counting and cutting user-perceived characters.
#include "base/Text.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(TextCharacters, CountsClustersNotCodePoints) {
    struct Case {
        const char* text;
        size_t characters;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\r\n", 1},                                                                     // CR LF is one
        {"\n\r", 2},                                                                     // LF CR is two
        {"Vie\xCC\xA3\xCC\x82t", 4},                                                     // e + two combining marks
        {"Vi\xE1\xBB\x87t", 4},                                                          // the same word precomposed
        {"\xF0\x9F\x87\xBB\xF0\x9F\x87\xB3", 1},                                         // flag VN
        {"\xF0\x9F\x87\xBB\xF0\x9F\x87\xB3\xF0\x9F\x87\xBB", 2},                         // flag + lone indicator
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1},                                         // thumbs up + skin tone
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1}, // family via ZWJ
        {"a\xE2\x80\x8D\xF0\x9F\x91\xA7", 2},        // ZWJ after a letter does not join an emoji
        {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", 1}, // Hangul jamo L V T
        {"\xEA\xB0\x80\xE1\x86\xA8", 1},             // syllable LV + T
        {"\xE0\xA4\x95\xE0\xA4\xBF", 1},             // Devanagari KA + vowel sign (spacing mark)
        {"\xFF\xFE", 2},                             // invalid bytes count one each
    };
    for (const Case& c : cases) EXPECT_EQ(Text::characterCount(c.text), c.characters) << c.text;
}

TEST(TextCharacters, PrefixNeverSplitsACharacter) {
    const std::string flag = "\xF0\x9F\x87\xBB\xF0\x9F\x87\xB3";
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";
    EXPECT_EQ(Text::prefixCharacters("ab" + flag + "c", 3), "ab" + flag);
    EXPECT_EQ(Text::prefixCharacters(family + family, 1), family);
    EXPECT_EQ(Text::prefixCharacters("Vie\xCC\xA3\xCC\x82t", 3), "Vie\xCC\xA3\xCC\x82");
    EXPECT_EQ(Text::prefixCharacters("abc", 0), "");
    EXPECT_EQ(Text::prefixCharacters("abc", 3), "abc");
    EXPECT_EQ(Text::prefixCharacters("abc", 10), "abc");
    EXPECT_EQ(Text::prefixCharacters("abcd", 2), "ab");
    EXPECT_EQ(Text::prefixCharacters("ab\r\ncd", 3), "ab\r\n"); // CR LF is one character
    EXPECT_EQ(Text::prefixCharacters("abe\xCC\x81"
                                     "f",
                                     3),
              "abe\xCC\x81");
}

// Text that is not UTF-8 still counts and cuts without reading past its end.
TEST(TextCharacters, InvalidBytes) {
    struct Case {
        std::string text;
        size_t characters;
        std::string first; // prefixCharacters(text, 1)
    };
    const Case cases[] = {
        {"\xC3\xA9", 1, "\xC3\xA9"},
        {"\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80"},
        {"\xF4\x8F\xBF\xBF", 1, "\xF4\x8F\xBF\xBF"},
        {"\xC3", 1, "\xC3"},
        {"\xE2\x82", 1, "\xE2\x82"},
        {"\xF0\x9F\x98", 1, "\xF0\x9F\x98"},
        {"\xE2\x82"
         "A",
         2, "\xE2\x82"},
        {"\xE2\x82\xE2\x82\xAC", 2, "\xE2\x82"},
        {"\x80", 1, "\x80"},
        {"\xBF\x80", 2, "\xBF"},
        {"\xC0\x80", 2, "\xC0"},
        {"\xE0\x80\x80", 3, "\xE0"},
        {"\xE0\x80", 2, "\xE0"},
        {"\xF0\x80\x80\x80", 4, "\xF0"},
        {"\xED\xA0\x80", 3, "\xED"},
        {"\xF4\x90\x80\x80", 4, "\xF4"},
        {"\xF5\x80\x80\x80", 4, "\xF5"},
        {"\xFF"
         "a",
         2, "\xFF"},
        // An invalid sequence is a character of its own: a mark after it still joins it.
        {"\xFF\xCC\x81", 1, "\xFF\xCC\x81"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::characterCount(c.text), c.characters) << testing::PrintToString(c.text);
        EXPECT_EQ(Text::prefixCharacters(c.text, 1), c.first) << testing::PrintToString(c.text);
    }
}
