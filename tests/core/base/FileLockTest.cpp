// Locks on real lock files: who excludes whom, waiting within a limit, and
// what a planted symlink at the lock's name can't do.
#include "base/FileLock.hpp"
#include "base/Files.hpp"
#include "TestSupport.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace tolvane;
using Mode = FileLock::Mode;
using Outcome = FileLock::Outcome;

TEST(FileLockTest, SharedLocksCoexistAndAnExclusiveOneExcludesEveryOther) {
    test::TempDir dir;
    const std::string path = dir.file(".lock");
    const struct Case {
        Mode first, second;
        Outcome expected;
    } cases[] = {
        {Mode::shared, Mode::shared, Outcome::locked},
        {Mode::shared, Mode::exclusive, Outcome::busy},
        {Mode::exclusive, Mode::shared, Outcome::busy},
        {Mode::exclusive, Mode::exclusive, Outcome::busy},
    };
    for (const Case& c : cases) {
        FileLock holder(c.first), other(c.second);
        ASSERT_EQ(holder.acquire(path, 0.0), Outcome::locked);
        EXPECT_EQ(other.acquire(path, 0.0), c.expected);
        EXPECT_EQ(other.held(), c.expected == Outcome::locked);
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FileLockTest, AWaitWithALimitTakesTheLockOnceItIsFreed) {
    test::TempDir dir;
    const std::string path = dir.file(".lock");
    auto holder = std::make_unique<FileLock>();
    ASSERT_EQ(holder->acquire(path, std::nullopt), Outcome::locked);
    std::atomic<bool> freed{false};
    std::thread release([&] {
        test::sleepSeconds(0.1);
        freed = true;
        holder.reset();
    });
    FileLock waiter;
    EXPECT_EQ(waiter.acquire(path, 30.0), Outcome::locked);
    EXPECT_TRUE(freed);
    release.join();
    // Released with the object: the next one takes it at once.
    waiter.release();
    EXPECT_EQ(FileLock().acquire(path, 0.0), Outcome::locked);
}

TEST(FileLockTest, ASymlinkAtTheNameIsReplacedNeverFollowed) {
    test::TempDir dir;
    const std::string target = dir.file("elsewhere");
    const std::string path = dir.file(".lock");
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    FileLock lock;
    EXPECT_EQ(lock.acquire(path, 0.0), Outcome::locked);
    EXPECT_FALSE(Files::exists(target));
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // A folder is not removed: that lock can't be had.
    const std::string folder = dir.file("folder-lock");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(FileLock().acquire(folder, 0.0), Outcome::unavailable);
    EXPECT_TRUE(Files::isDirectory(folder));
}
