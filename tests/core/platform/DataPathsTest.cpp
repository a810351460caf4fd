// The data folder and its overrides.
#include "platform/DataPaths.hpp"
#include "platform/Users.hpp"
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
using namespace tolvane::platform;

// The environment is changed step by step and the folders are asked for again after each step, so
// the order of the lines matters: a later ScopedEnv replaces what an earlier one set.
TEST(DataPathsTest, OverridesAndHome) {
    test::ScopedEnv home("HOME", "/home/u");
    test::ScopedEnv m("TOLVANE_MEASUREMENTS_DIR", std::nullopt);
    test::ScopedEnv a("TOLVANE_AGENTS_DIR", std::nullopt);
    EXPECT_EQ(DataPaths::measurements(), "/home/u/.local/share/Tolvane/measurements");
    EXPECT_EQ(DataPaths::agents(), "/home/u/.local/share/Tolvane/agents");
    test::ScopedEnv m2("TOLVANE_MEASUREMENTS_DIR", "/x/data/m");
    // The parent of the measurements override becomes the data folder, so agents moves beside it
    // while appSupport stays under HOME.
    EXPECT_EQ(DataPaths::dataFolder(), "/x/data");
    EXPECT_EQ(DataPaths::agents(), "/x/data/agents");
    EXPECT_EQ(DataPaths::appSupport(), "/home/u/.local/share/Tolvane");
    test::ScopedEnv a2("TOLVANE_AGENTS_DIR", "/y/agents");
    // An override of its own wins over the folder derived from measurements.
    EXPECT_EQ(DataPaths::agents(), "/y/agents");

    // Without HOME: the password database's home of the effective user.
    test::ScopedEnv noHome("HOME", std::nullopt);
    EXPECT_EQ(DataPaths::home(), homeFolderOfCurrentUser().value_or("/"));
    EXPECT_EQ(DataPaths::home().front(), '/');
}
