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

TEST(LocalizationTest, HookArgumentsAndLanguage) {
    EXPECT_EQ(translate("TolvaneCore", "Bình thường"), "Bình thường");
    EXPECT_EQ(translate("TolvaneCore", "%1 phiên, %2 MB", {"3", "12"}), "3 phiên, 12 MB");
    Localization::setTranslator([](std::string_view, std::string_view key) {
        return key == "Bình thường" ? std::string("Normal") : std::string(key);
    });
    EXPECT_EQ(translate("TolvaneCore", "Bình thường"), "Normal");
    Localization::setTranslator({});
    using L = Language;
    EXPECT_EQ(Localization::languageFromEnvironment("", "", "", ""), L::vietnamese);
    EXPECT_EQ(Localization::languageFromEnvironment("fr:en_GB", "", "", "vi_VN.UTF-8"), L::english);
    EXPECT_EQ(Localization::languageFromEnvironment("", "C", "", "vi_VN.UTF-8"), L::vietnamese);
    EXPECT_EQ(Localization::languageFromEnvironment("", "", "", "en_US.UTF-8"), L::english);
    EXPECT_EQ(Localization::languageFromEnvironment("", "", "", "eno"), L::vietnamese);
}
