// Paths, UTF-8 and fields.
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

// The one rule by which agent sessions, orphans and dev servers name their folder.
TEST(TextTest, FolderLabels) {
    EXPECT_EQ(Text::folderName(std::string("/Users/an/code/shop/")), "shop");
    EXPECT_EQ(Text::folderName(std::nullopt), std::nullopt);
    EXPECT_EQ(Text::withFolder("Claude Code", std::string("shop")), "Claude Code (shop)");
    EXPECT_EQ(Text::withFolder("Codex", std::nullopt), "Codex");
    EXPECT_EQ(Text::withFolder("Codex", std::string("?")), "Codex (?)");
}

TEST(TextTest, PathsUtf8AndFields) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (auto c :
         {Case{"/usr/bin/python3", "python3"}, Case{"/a/b/", "b"}, Case{"name", "name"}, Case{"", ""}, Case{"/", "/"}})
        EXPECT_EQ(Text::lastPathComponent(c.in), c.out) << c.in;
    EXPECT_EQ(Text::sanitizeUTF8("Vi\xe1\xbb\x87t"), "Vi\xe1\xbb\x87t");
    EXPECT_EQ(Text::sanitizeUTF8("a\xff"
                                 "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Text::sanitizeUTF8("\xe1\xbb"), "\xEF\xBF\xBD");
    EXPECT_EQ(Text::sanitizeUTF8("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // surrogate
    EXPECT_EQ(Text::singleLine("a\r\nb\tc"), "a  b c");
    EXPECT_EQ(Text::codePointCount("Vi\xe1\xbb\x87t"), 4u);
}

// Byte sequences every UTF-8 reader in the core is checked against; R stands
// for one U+FFFD, one per longest start of a valid sequence.
TEST(TextTest, SanitizeUTF8ReplacesEachInvalidSequence) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        // Valid 1- to 4-byte characters and the edges of each length pass unchanged.
        {"a", "a"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xC2\x80", "\xC2\x80"},
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"\xEE\x80\x80", "\xEE\x80\x80"},
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        // Truncated sequences.
        {"\xC3", R},
        {"\xE2\x82", R},
        {"\xF0\x9F\x98", R},
        {"\xE2\x82"
         "A",
         R + "A"},
        {"\xE2\x82\xE2\x82\xAC", R + "\xE2\x82\xAC"},
        // Stray continuation bytes.
        {"\x80", R},
        {"\xBF\x80", R + R},
        // Overlong forms.
        {"\xC0\x80", R + R},
        {"\xC1\xBF", R + R},
        {"\xE0\x80\x80", R + R + R},
        {"\xE0\x9F\xBF", R + R + R},
        {"\xE0\x80", R + R},
        {"\xF0\x80\x80\x80", R + R + R + R},
        {"\xF0\x8F\xBF\xBF", R + R + R + R},
        // Surrogates.
        {"\xED\xA0\x80", R + R + R},
        {"\xED\xBF\xBF", R + R + R},
        // Past U+10FFFF, and bytes that never occur in UTF-8.
        {"\xF4\x90\x80\x80", R + R + R + R},
        {"\xF5\x80\x80\x80", R + R + R + R},
        {"\xF8", R},
        {"\xFE", R},
        {"a\xFF"
         "b",
         "a" + R + "b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::sanitizeUTF8(c.in), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(Text::isValidUTF8(c.in), c.in == c.out) << testing::PrintToString(c.in);
    }
    EXPECT_TRUE(Text::isValidUTF8(""));
}

TEST(TextTest, DecodeUTF8StepsOverOneCharacterOrOneInvalidPiece) {
    struct Case {
        std::string bytes;
        char32_t first;
        size_t length;
    };
    const Case cases[] = {
        {"A\x80", U'A', 1},
        {"\xC2\x80", 0x80, 2},
        {"\xDF\xBF", 0x7FF, 2},
        {"\xE0\xA0\x80", 0x800, 3},
        {"\xED\x9F\xBF", 0xD7FF, 3},
        {"\xEF\xBF\xBF", 0xFFFF, 3},
        {"\xF0\x90\x80\x80", 0x10000, 4},
        {"\xF4\x8F\xBF\xBFz", 0x10FFFF, 4},
        {"\xF0\x9F\x98"
         "A",
         Text::notUTF8, 3}, // the valid start is consumed, the letter is not
        {"\xE0\x9F\xBF", Text::notUTF8, 1},
        {"\xED\xA0\x80", Text::notUTF8, 1},
        {"\xF4\x90\x80\x80", Text::notUTF8, 1},
        {"\xC2\xC3\xA9", Text::notUTF8, 1},
        {"\xBF", Text::notUTF8, 1},
        {"\xFF\x80", Text::notUTF8, 1},
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        EXPECT_EQ(Text::decodeUTF8(c.bytes, pos), c.first) << testing::PrintToString(c.bytes);
        EXPECT_EQ(pos, c.length) << testing::PrintToString(c.bytes);
    }
    // Decoding starts where `pos` points.
    size_t pos = 1;
    EXPECT_EQ(Text::decodeUTF8("a\xE2\x82\xAC", pos), 0x20AC);
    EXPECT_EQ(pos, 4u);
}
