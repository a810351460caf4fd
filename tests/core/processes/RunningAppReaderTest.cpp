// Running applications found among the records of one process reading, over
// the fixture tree tests/fixtures/running-apps, and the frontmost mark.
#include "processes/RunningAppReader.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Process records and a fixture tree are turned into a list of applications, and the one that owns
// the front window is then marked in that list. Several processes can belong to one application,
// so marking goes by the unit a pid belongs to, not by the pid listed. The list must exist before
// it can be marked, and each call to mark replaces the result of the one before.
ProcessRecord rec(int32_t pid, TimePoint start, uint32_t uid = 1000) {
    ProcessRecord r;
    r.pid = pid;
    r.uid = uid;
    r.startDate = start;
    return r;
}

platform::RunningApps::Environment environment() {
    platform::RunningApps::Environment e;
    e.home = "/home/user";
    e.language = "en";
    e.uid = 1000;
    e.ownPid = 700;
    return e;
}

} // namespace

TEST(RunningAppReader, AppsOfTheRecordsAndTheFrontmostMark) {
    const std::string tree = test::fixture("running-apps");
    RunningAppReader reader(platform::Root(tree), environment());
    // Pids 100 and 101 share a unit; 101 started earlier, at 4000 against 5000, and is the one
    // listed. Pid 800 has uid 1001, not the environment's 1000, and yields no app.
    const std::vector<ProcessRecord> records{rec(100, 5000), rec(101, 4000), rec(200, 6000), rec(600, 100),
                                             rec(800, 100, 1001)};
    auto apps = reader.list(records, 100000);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].pid, 101);
    EXPECT_EQ(apps[0].bundleId, "org.gnome.Terminal");
    EXPECT_EQ(apps[0].name, "Terminal");
    EXPECT_EQ(apps[0].bundlePath, tree + "/usr/share/applications/org.gnome.Terminal.desktop");
    EXPECT_EQ(apps[0].icon, "utilities-terminal");
    EXPECT_EQ(apps[1].bundleId, "org.mozilla.firefox");
    // Listing alone marks nothing.
    EXPECT_FALSE(apps[0].isFrontmost || apps[1].isFrontmost);

    // The window may belong to a helper of the app's unit.
    reader.markFrontmost(apps, 100);
    EXPECT_TRUE(apps[0].isFrontmost);
    EXPECT_FALSE(apps[1].isFrontmost);
    reader.markFrontmost(apps, 200);
    EXPECT_FALSE(apps[0].isFrontmost);
    EXPECT_TRUE(apps[1].isFrontmost);
    reader.markFrontmost(apps, 600); // in no app's unit
    EXPECT_FALSE(apps[0].isFrontmost || apps[1].isFrontmost);
    // With no frontmost pid, marks are cleared, not kept.
    reader.markFrontmost(apps, std::nullopt);
    EXPECT_FALSE(apps[0].isFrontmost || apps[1].isFrontmost);
}
