// The translator hook, arguments and the language.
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

// Checks text lookup, counted texts and the choice of language from four environment strings. With
// no translator installed the key itself serves as the text and its placeholders are filled in.
// The hooks are static state shared by all callers, so each is cleared once its checks are done.
TEST(LocalizationTest, HookArgumentsAndLanguage) {
    EXPECT_EQ(translate("TolvaneCore", "Bình thường"), "Bình thường");
    EXPECT_EQ(translate("TolvaneCore", "%1 phiên, %2 MB", {"3", "12"}), "3 phiên, 12 MB");
    Localization::setTranslator([](std::string_view, std::string_view key) {
        return key == "Bình thường" ? std::string("Normal") : std::string(key);
    });
    EXPECT_EQ(translate("TolvaneCore", "Bình thường"), "Normal");
    Localization::setTranslator({});

    // Counted texts: %n is the number, then the arguments; a count translator picks the form.
    EXPECT_EQ(translateCount("TolvaneCore", "%n tiến trình của %1", 1, {"npm"}), "1 tiến trình của npm");
    EXPECT_EQ(translateCount("TolvaneCore", "%n/%n", 12), "12/12");
    Localization::setCountTranslator([](std::string_view, std::string_view key, long long n) {
        return key == "%n tiến trình của %1" ? std::to_string(n) + (n == 1 ? " process of %1" : " processes of %1")
                                             : std::string(key);
    });
    // The count translator returns "1 process of %1" and npm is filled in afterwards, so a
    // translation can place its arguments freely.
    EXPECT_EQ(translateCount("TolvaneCore", "%n tiến trình của %1", 1, {"npm"}), "1 process of npm");
    EXPECT_EQ(translateCount("TolvaneCore", "%n tiến trình của %1", 2, {"npm"}), "2 processes of npm");
    Localization::setCountTranslator({});
    using L = Language;
    EXPECT_EQ(Localization::languageFromEnvironment("", "", "", ""), L::vietnamese);
    // fr is passed over and en_GB decides, ahead of the vi_VN.UTF-8 in the last argument.
    EXPECT_EQ(Localization::languageFromEnvironment("fr:en_GB", "", "", "vi_VN.UTF-8"), L::english);
    EXPECT_EQ(Localization::languageFromEnvironment("", "C", "", "vi_VN.UTF-8"), L::vietnamese);
    EXPECT_EQ(Localization::languageFromEnvironment("", "", "", "en_US.UTF-8"), L::english);
    // Beginning with the letters en is not enough: eno gives Vietnamese, just as four empty
    // strings do.
    EXPECT_EQ(Localization::languageFromEnvironment("", "", "", "eno"), L::vietnamese);
}
