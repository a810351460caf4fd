// Paths, UTF-8 and fields.
#include "base/DataPaths.hpp"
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
    EXPECT_EQ(Text::sanitizeUTF8("\xed\xa0\x80"), "\xEF\xBF\xBD"); // surrogate
    EXPECT_EQ(Text::singleLine("a\r\nb\tc"), "a  b c");
    EXPECT_EQ(Text::codePointCount("Vi\xe1\xbb\x87t"), 4u);
}
