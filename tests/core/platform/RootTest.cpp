// The root folder value: paths and reads under it, and readers that keep no
// root of their own between calls.
#include "TestSupport.hpp"
#include "platform/ProcFS.hpp"
#include "platform/Root.hpp"
#include "platform/SystemFeeds.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(Root, PathsUnderTheFolder) {
    struct Case {
        platform::Root root;
        const char* absolute;
        const char* path;
    } cases[] = {
        {platform::Root(), "/proc/meminfo", "/proc/meminfo"},
        {platform::Root(""), "/proc/meminfo", "/proc/meminfo"}, // empty means "/"
        {platform::Root("/tmp/tree"), "/proc/meminfo", "/tmp/tree/proc/meminfo"},
        {platform::Root("/tmp/tree//"), "/proc/meminfo", "/tmp/tree/proc/meminfo"},
        {platform::Root("/tmp/tree"), "proc", "/tmp/tree/proc"},
        {platform::Root("/tmp/tree"), "/", "/tmp/tree/"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.root.path(c.absolute), c.path) << c.root.folder() << " " << c.absolute;
    EXPECT_TRUE(platform::Root("").isSystem());
    EXPECT_FALSE(platform::Root("/tmp/tree").isSystem());
}

TEST(Root, ReadsFilesUnderTheFolder) {
    test::TempDir dir;
    dir.write("sys/class/x/status", "connected \n\n");
    const platform::Root root(dir.path());
    EXPECT_EQ(root.read("/sys/class/x/status"), "connected \n\n");
    EXPECT_EQ(root.readTrimmed("/sys/class/x/status"), "connected");
    EXPECT_FALSE(root.read("/sys/class/x/missing"));
    EXPECT_FALSE(root.readTrimmed("/sys/class/x/missing"));
}

// Readers that cache what they read once (the memory block walk, the boot
// time) answer for the root they are given, whichever root came before.
TEST(Root, CachedReadingsFollowTheRootTheyAreGiven) {
    const platform::Root desktop(test::fixture("system/desktop"));
    const platform::Root oldKernel(test::fixture("system/oldkernel"));
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(platform::installedMemoryFor(1000, desktop), 3ull * 0x10000000);
        EXPECT_EQ(platform::installedMemoryFor(1000, oldKernel), 0u); // no memory blocks
    }

    test::TempDir first, second;
    first.write("proc/stat", "btime 1700000000\n");
    second.write("proc/stat", "btime 1600000000\n");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(platform::ProcFS::bootTime(platform::Root(first.path())), 1700000000);
        EXPECT_EQ(platform::ProcFS::bootTime(platform::Root(second.path())), 1600000000);
    }
}
