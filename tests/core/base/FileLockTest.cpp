// Locks on real lock files: who excludes whom, waiting within a limit, what
// a planted symlink at the lock's name can't do, and waiters served in the
// order they came even when one of them is killed or the counters are damaged.
#include "base/FileLock.hpp"
#include "base/Files.hpp"
#include "TestSupport.hpp"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

namespace {

// The ticket counters of a lock file's waiters: the next ticket, the turn.
std::pair<uint64_t, uint64_t> counters(const std::string& path) {
    uint64_t words[2] = {};
    const auto turns = FileLock::turnsFile(path);
    const int fd = turns ? ::open(turns->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0) {
        if (::pread(fd, words, sizeof words, 0) != ssize_t(sizeof words)) words[0] = words[1] = 0;
        ::close(fd);
    }
    return {words[0], words[1]};
}

void waitForTicket(const std::string& path, uint64_t next) {
    for (int i = 0; i < 20000 && counters(path).first < next; ++i) test::sleepSeconds(0.0005);
    ASSERT_GE(counters(path).first, next);
}

// A child that draws a ticket (and, when `hold`, takes the lock) and then
// waits to be killed.
pid_t lockingChild(const std::string& path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        FileLock lock(Mode::exclusive, FileLock::Order::arrival);
        lock.acquire(path, 30.0);
        while (true) ::pause();
    }
    return pid;
}

void killChild(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A lock file in a fresh folder, and its counters removed with it: they live
// outside the folder.
struct LockFile {
    test::TempDir dir;
    std::string path = dir.file(".lock");
    std::string turns;
    LockFile() {
        FileLock().acquire(path, 0.0);
        turns = FileLock::turnsFile(path).value_or("");
        ::unlink(turns.c_str()); // a reused inode's leftovers
    }
    ~LockFile() { ::unlink(turns.c_str()); }
    void damage(const uint64_t (&words)[2]) const {
        ASSERT_TRUE(Files::writeAtomically(turns, std::string(reinterpret_cast<const char*>(words), 16), 0600));
    }
};

} // namespace

TEST(FileLockTest, InArrivalOrderWaitersGetTheLockInTheOrderTheyCame) {
    const LockFile file;
    const std::string& path = file.path;
    auto holder = std::make_unique<FileLock>(Mode::exclusive, FileLock::Order::arrival);
    ASSERT_EQ(holder->acquire(path, std::nullopt), Outcome::locked);
    const uint64_t first = counters(path).first;
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 6; ++i) {
        waiters.emplace_back([&, i] {
            FileLock lock(Mode::exclusive, FileLock::Order::arrival);
            // Some wait in the kernel, some within a limit, as the hub's users do.
            ASSERT_EQ(lock.acquire(path, i % 2 ? std::optional<double>(30.0) : std::nullopt), Outcome::locked);
            std::lock_guard guard(mutex);
            order.push_back(i);
        });
        waitForTicket(path, first + uint64_t(i) + 1);
    }
    holder.reset();
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Every turn passed: the next one draws the turn that is now.
    const auto [next, serving] = counters(path);
    EXPECT_EQ(next, serving);
}

TEST(FileLockTest, AKilledHolderOrWaiterOrDamagedCountersStallNobody) {
    // Each case leaves a turn that nobody will pass on, or counters that no
    // set of waiters would leave; the next waiter must still get the lock
    // soon after the turn's patience (a second is a hundred times that), and
    // the order must work again after it.
    const struct Case {
        const char* name;
        std::function<void(const LockFile& file, std::unique_ptr<FileLock>& held)> leave;
        bool ordered = true; // the order works again afterwards
    } cases[] = {
        {"holder killed",
         [](const LockFile& file, std::unique_ptr<FileLock>&) {
             const std::string& path = file.path;
             const pid_t child = lockingChild(path);
             waitForTicket(path, 1);
             while (FileLock().acquire(path, 0.0) == Outcome::locked) test::sleepSeconds(0.001);
             killChild(child);
         }},
        {"waiter killed",
         [](const LockFile& file, std::unique_ptr<FileLock>& held) {
             const std::string& path = file.path;
             held = std::make_unique<FileLock>(Mode::exclusive, FileLock::Order::arrival);
             ASSERT_EQ(held->acquire(path, 1.0), Outcome::locked);
             const pid_t child = lockingChild(path);
             waitForTicket(path, 2);
             killChild(child);
         }},
        {"turn far ahead of the tickets",
         [](const LockFile& file, std::unique_ptr<FileLock>&) {
             file.damage({5, uint64_t(1) << 40});
         }},
        {"tickets far ahead of the turn",
         [](const LockFile& file, std::unique_ptr<FileLock>&) {
             file.damage({uint64_t(1) << 40, 7});
         }},
        {"a few tickets never served",
         [](const LockFile& file, std::unique_ptr<FileLock>&) {
             file.damage({12, 9});
         }},
        {"too short for the counters",
         [](const LockFile& file, std::unique_ptr<FileLock>&) {
             ASSERT_TRUE(Files::writeAtomically(file.turns, "xyz", 0600));
         }},
        {"a hole where the counters go",
         [](const LockFile& file, std::unique_ptr<FileLock>&) {
             const int fd = ::open(file.turns.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, 4096), 0);
             ::close(fd);
         }},
        // Planted by someone else: never followed, and the lock is had in any order.
        {"a symlink at the counters' name",
         [](const LockFile& file, std::unique_ptr<FileLock>&) {
             ASSERT_EQ(::symlink(file.dir.file("elsewhere").c_str(), file.turns.c_str()), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LockFile file;
        const std::string& path = file.path;
        std::unique_ptr<FileLock> held;
        c.leave(file, held);
        std::thread release([&] {
            if (!held) return;
            test::sleepSeconds(0.05);
            held.reset();
        });
        FileLock next(Mode::exclusive, FileLock::Order::arrival);
        EXPECT_EQ(next.acquire(path, 1.0), Outcome::locked);
        release.join();
        next.release();
        for (int i = 0; i < 3; ++i) {
            FileLock again(Mode::exclusive, FileLock::Order::arrival);
            EXPECT_EQ(again.acquire(path, 0.001), Outcome::locked);
        }
        if (!c.ordered) {
            EXPECT_FALSE(Files::exists(file.dir.file("elsewhere")));
            continue;
        }
        const auto [tickets, turn] = counters(path);
        EXPECT_EQ(tickets, turn);
        EXPECT_GT(tickets, 0u);
        for (const std::string& made : {path, file.turns}) {
            struct stat st {};
            ASSERT_EQ(::stat(made.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << made;
        }
    }
}
