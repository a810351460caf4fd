// The stored suspect: a group by its key in every language, its growth read
// back from the text, and what earlier builds wrote kept whole.
#include "measurements/Suspect.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(SuspectTest, GroupsAreStoredByTheirKeyWhateverTheLanguage) {
    // A translator stands in for the app's English catalogue.
    Localization::setTranslator([](std::string_view, std::string_view key) {
        return key == "Hệ thống" ? std::string("System") : std::string(key);
    });
    EXPECT_EQ(WorkCategories::name(WorkCategory::system), "System");
    EXPECT_EQ(Suspect::groupKey(WorkCategory::system), "Hệ thống");
    EXPECT_EQ(Suspect::groupKey(WorkCategory::docker), "Docker");
    const Suspect s{Suspect::groupKey(WorkCategory::system), uint64_t(18984) * Format::bytesPerMB};
    EXPECT_EQ(s.text(), "Hệ thống +18984 MB");
    Localization::setTranslator({});
    // Every group's key is what its name is looked up by.
    for (WorkCategory group : WorkCategories::all) EXPECT_EQ(Suspect::groupKey(group), WorkCategories::name(group));
}

TEST(SuspectTest, StoredTextsReadBack) {
    struct Case {
        const char* text;
        const char* key;
        uint64_t megabytes;
    };
    const Case cases[] = {
        {"Hệ thống +18984 MB", "Hệ thống", 18984},
        // Written by an English build before the keys: its name back to the key.
        {"System +18984 MB", "Hệ thống", 18984},
        {"Browsers +350 MB", "Trình duyệt", 350},
        {"Claude Code (shop +1) +300 MB", "Claude Code (shop +1)", 300},
        // Not "<name> +<N> MB": kept whole, with no growth.
        {"Docker (3)", "Docker (3)", 0},
        {"Docker +x MB", "Docker +x MB", 0},
        {"Docker +12", "Docker +12", 0},
    };
    for (const Case& c : cases) {
        const auto s = Suspect::parse(c.text);
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(s->key, c.key) << c.text;
        EXPECT_EQ(s->growth, c.megabytes * Format::bytesPerMB) << c.text;
    }
    EXPECT_FALSE(Suspect::parse(""));
    EXPECT_EQ(Suspect::parse("Hệ thống +18984 MB")->text(), "Hệ thống +18984 MB");
}

TEST(SuspectTest, ShownWithTheByteFormatter) {
    Localization::setLanguage(Language::vietnamese);
    EXPECT_EQ(Suspect::parse("Hệ thống +18984 MB")->shown(), "Hệ thống +18,5 GB");
    EXPECT_EQ(Suspect::parse("Docker (3)")->shown(), "Docker (3)");
    Localization::setLanguage(Language::english);
    EXPECT_EQ(Suspect::parse("Docker +512 MB")->shown(), "Docker +512 MB");
    Localization::setLanguage(Language::vietnamese);
}
