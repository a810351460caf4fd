// Displays: the application's provider, and the DRM connectors as the fallback.
#include "inventory/DisplayInfo.hpp"
#include "TestSupport.hpp"
#include "platform/Displays.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

// Covers the two sources of the display list: the DRM connector folders under a root, and a
// provider that the application can install in their place. The helpers for mode lines and
// connector names are checked first, then readAll on a fake tree. The provider is shared state
// that outlives a call, so the test clears it again before it ends.
TEST(DisplayInfo, ModeLinesAndConnectorNames) {
    using Size = std::optional<std::pair<int, int>>;
    // A trailing "i", blanks and a newline are tolerated; zero, negative or missing sides and
    // numbers beyond int give no size.
    const std::vector<std::pair<std::string, Size>> modes = {{"1920x1080", std::pair{1920, 1080}},
                                                             {"1920x1080i\n", std::pair{1920, 1080}},
                                                             {" 3840x2160 ", std::pair{3840, 2160}},
                                                             {"", std::nullopt},
                                                             {"x1080", std::nullopt},
                                                             {"1920x", std::nullopt},
                                                             {"0x0", std::nullopt},
                                                             {"-1x5", std::nullopt},
                                                             {"99999999999x1", std::nullopt}};
    for (const auto& [line, size] : modes) EXPECT_EQ(platform::parseMode(line), size) << line;
    for (const char* inside : {"card0-eDP-1", "card1-LVDS-1", "card0-DSI-1"})
        EXPECT_TRUE(platform::isBuiltInConnector(inside)) << inside;
    for (const char* outside : {"card0-DP-1", "card0-HDMI-A-1", "card0-Virtual-1", "card0"})
        EXPECT_FALSE(platform::isBuiltInConnector(outside)) << outside;
}

TEST(DisplayInfo, ReadsConnectedEnabledConnectorsUnlessTheAppProvidesItsScreens) {
    test::TempDir dir;
    // A null argument writes no file at all, unlike an empty string, which leaves an empty one.
    const auto connector = [&](const std::string& name, const char* status, const char* enabled, const char* modes) {
        const std::string base = "sys/class/drm/" + name + "/";
        dir.write(base + "status", std::string(status) + "\n");
        if (enabled) dir.write(base + "enabled", std::string(enabled) + "\n");
        if (modes) dir.write(base + "modes", modes);
    };
    connector("card0-eDP-1", "connected", "enabled", "2880x1800\n1920x1200\n");
    connector("card0-DP-1", "connected", "enabled", "3840x2160\n2560x1440\n");
    connector("card0-DP-2", "disconnected", "disabled", "");
    connector("card0-HDMI-A-1", "connected", "disabled", "1920x1080\n"); // lid-closed style: not active
    connector("card0-DP-3", "connected", "enabled", "");                 // no mode: left out
    // Without an enabled file, being connected is enough to be listed.
    connector("card1-Virtual-1", "connected", nullptr, "1280x800\n");
    dir.write("sys/class/drm/card0/dev", "226:0\n");
    dir.write("sys/class/drm/version", "drm 1.1.0 20060810\n");
    const platform::Root root(dir.path());

    // The first mode line gives the size, used for both pairs, and the refresh rate stays unknown.
    // DP-1 comes before eDP-1 although it was written second.
    const std::vector<DisplayInfo> fromKernel = {
        {false, 3840, 2160, 3840, 2160, std::nullopt},
        {true, 2880, 1800, 2880, 1800, std::nullopt},
        {false, 1280, 800, 1280, 800, std::nullopt},
    };
    EXPECT_EQ(DisplayInfo::readAll(root), fromKernel);

    const std::vector<DisplayInfo> screens = {{true, 2880, 1800, 1440, 900, 120.0},
                                              {false, 1920, 1080, 1920, 1080, {}}};
    // The lambda refers to the local screens, so it must be replaced before that vector goes away.
    DisplayInfo::setProvider([&] { return screens; });
    EXPECT_EQ(DisplayInfo::readAll(root), screens);
    DisplayInfo::setProvider([] { return std::vector<DisplayInfo>{}; });
    EXPECT_TRUE(DisplayInfo::readAll(root).empty()); // the app saw no screen: no fallback
    DisplayInfo::setProvider({});
    EXPECT_EQ(DisplayInfo::readAll(root), fromKernel);

    EXPECT_TRUE(DisplayInfo::readAll(platform::Root(dir.file("missing"))).empty());
}
