// Locks on real lock files: who excludes whom, waiting within a limit, what
// a planted symlink at the lock's name can't do, and waiters served in the
// order they came, even when some are killed or the counters are damaged,
// with the counters gone once nobody waits.
#include "base/ArrivalQueue.hpp"
#include "base/FileLock.hpp"
#include "base/Files.hpp"
#include "TestSupport.hpp"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mman.h>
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

using Order = FileLock::Order;

// The counters of a lock file's waiters as kept: the next ticket, a word,
// and the oldest ticket not done in the high half of the next word.
struct Counters {
    uint32_t next = 0, freed = 0;
    uint64_t passing = 0;
};

uint32_t nextTicket(const std::string& path) {
    Counters counters;
    const auto turns = ArrivalQueue::turnsFile(path);
    const int fd = turns ? ::open(turns->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0) {
        if (::pread(fd, &counters, sizeof counters, 0) != ssize_t(sizeof counters)) counters = {};
        ::close(fd);
    }
    return counters.next;
}

void waitForTicket(const std::string& path, uint32_t next) {
    ASSERT_TRUE(test::waitUntil([&] { return nextTicket(path) >= next; }, 10.0));
}

// A child that takes the lock in arrival order (waiting as long as it
// takes), says so on a pipe, and keeps it until it is killed.
struct LockingChild {
    pid_t pid = -1;
    int said = -1;

    explicit LockingChild(const std::string& path) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            FileLock lock(Mode::exclusive, Order::arrival);
            if (lock.acquire(path, std::nullopt) == Outcome::locked) {
                const char byte = 'x';
                if (::write(pipeFds[1], &byte, 1) != 1) ::_exit(1);
            }
            while (true) ::pause();
        }
        ::close(pipeFds[1]);
        said = pipeFds[0];
    }
    ~LockingChild() {
        kill();
        if (said >= 0) ::close(said);
    }
    bool holds() const {
        char byte;
        return ::read(said, &byte, 1) == 1;
    }
    void kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

// A lock file in a fresh folder, and its counters removed with it: they live
// outside the folder.
struct LockFile {
    test::TempDir dir;
    std::string path = dir.file(".lock");
    std::string turns;
    LockFile() {
        FileLock().acquire(path, 0.0);
        turns = ArrivalQueue::turnsFile(path).value_or("");
        ::unlink(turns.c_str()); // a reused inode's leftovers
    }
    ~LockFile() { ::unlink(turns.c_str()); }
    void damage(uint32_t next, uint32_t oldest) const {
        const Counters counters{next, 0, uint64_t(oldest) << 32};
        ASSERT_TRUE(Files::writeAtomically(
            turns, std::string(reinterpret_cast<const char*>(&counters), sizeof counters), 0600));
    }
};

} // namespace

TEST(FileLockTest, InArrivalOrderAWaiterIsNotOvertakenByHoldersComingBackForMore) {
    // Processes that take the lock again as soon as they released it, as
    // busy hub writers do: under flock's own order they are on a CPU when
    // the lock is freed and take it before a waiter that is woken for it.
    // In arrival order a waiter lets through only those that came before it
    // and the odd one that wins a race at the flock.
    const LockFile file;
    struct Shared {
        std::atomic<int> turns;
        std::atomic<bool> stop;
    };
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared{};
    constexpr int holders = 5; // more than may wait at the flock at once
    std::vector<pid_t> children;
    for (int h = 0; h < holders; ++h) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Bounded, so that a test that fails still ends.
            for (int i = 0; i < 5000 && !shared->stop; ++i) {
                FileLock lock(Mode::exclusive, Order::arrival);
                // Some wait in the kernel, some within a limit, as the hub's users do.
                if (lock.acquire(file.path, h % 2 ? std::optional<double>(30.0) : std::nullopt) != Outcome::locked)
                    ::_exit(1);
                ++shared->turns;
                test::sleepSeconds(0.001);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ASSERT_TRUE(test::waitUntil([&] { return shared->turns > 20; }, 10.0));
    std::vector<int> overtaken;
    for (int round = 0; round < 12; ++round) {
        FileLock lock(Mode::exclusive, Order::arrival);
        const int before = shared->turns;
        ASSERT_EQ(lock.acquire(file.path, round % 2 ? std::optional<double>(30.0) : std::nullopt), Outcome::locked);
        overtaken.push_back(shared->turns - before);
        lock.release();
        test::sleepSeconds(0.003);
    }
    shared->stop = true;
    for (const pid_t pid : children) {
        int status = -1;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(status, 0);
    }
    // Those that came before it, and at most three that came after it and
    // were quicker at the flock; twice that leaves room for a turn skipped
    // on a machine too busy to run a waiter for a while.
    for (const int turns : overtaken) EXPECT_LE(turns, 2 * (holders + 3)) << ::testing::PrintToString(overtaken);
    // Nobody waits any more: the counters are gone.
    EXPECT_FALSE(Files::exists(file.turns));
    ::munmap(memory, sizeof(Shared));
}

TEST(FileLockTest, InArrivalOrderAFreeLockIsTakenWithoutCounters) {
    // The many lock files nobody waits on (one in every test folder) leave
    // nothing behind.
    const LockFile file;
    FileLock first(Mode::exclusive, Order::arrival);
    ASSERT_EQ(first.acquire(file.path, std::nullopt), Outcome::locked);
    EXPECT_FALSE(Files::exists(file.turns));
    FileLock second(Mode::exclusive, Order::arrival);
    EXPECT_EQ(second.acquire(file.path, 0.05), Outcome::busy);
    EXPECT_FALSE(Files::exists(file.turns));
    first.release();
    EXPECT_EQ(second.acquire(file.path, 0.05), Outcome::locked);
    EXPECT_FALSE(Files::exists(file.turns));
}

TEST(FileLockTest, AKilledHolderOrWaiterOrDamagedCountersStallNobody) {
    // Each case leaves turns that nobody will pass on, or counters that no
    // set of waiters would leave; the next waiter must still get the lock
    // soon after the holder lets go (a second is a hundred times the turn's
    // patience), the order must work again after it, and the counters go
    // once nobody waits.
    const struct Case {
        const char* name;
        std::function<void(const LockFile& file, std::unique_ptr<FileLock>& held)> leave;
        bool ordered = true; // the counters are used, and removed afterwards
    } cases[] = {
        {"holders killed, with a ticket and without",
         [](const LockFile& file, std::unique_ptr<FileLock>&) {
             LockingChild first(file.path); // finds the lock free: no ticket
             ASSERT_TRUE(first.holds());
             LockingChild second(file.path);
             waitForTicket(file.path, 1);
             first.kill();
             ASSERT_TRUE(second.holds());
         }},
        {"a waiter killed",
         [](const LockFile& file, std::unique_ptr<FileLock>& held) {
             held = std::make_unique<FileLock>(Mode::exclusive, Order::arrival);
             ASSERT_EQ(held->acquire(file.path, 1.0), Outcome::locked);
             LockingChild waiter(file.path);
             waitForTicket(file.path, 1);
         }},
        {"every waiter whose turn it is killed",
         [](const LockFile& file, std::unique_ptr<FileLock>& held) {
             held = std::make_unique<FileLock>(Mode::exclusive, Order::arrival);
             ASSERT_EQ(held->acquire(file.path, 1.0), Outcome::locked);
             std::vector<std::unique_ptr<LockingChild>> waiters;
             for (uint32_t k = 1; k <= 4; ++k) {
                 waiters.push_back(std::make_unique<LockingChild>(file.path));
                 waitForTicket(file.path, k);
             }
         }},
        {"a waiter gave up in its turn",
         [](const LockFile& file, std::unique_ptr<FileLock>& held) {
             held = std::make_unique<FileLock>(Mode::exclusive, Order::arrival);
             ASSERT_EQ(held->acquire(file.path, 1.0), Outcome::locked);
             EXPECT_EQ(FileLock(Mode::exclusive, Order::arrival).acquire(file.path, 0.02), Outcome::busy);
             EXPECT_FALSE(Files::exists(file.turns)); // nobody else waited
         }},
        {"turn far ahead of the tickets",
         [](const LockFile& file, std::unique_ptr<FileLock>&) { file.damage(5, 1u << 30); }},
        {"tickets far ahead of the turn",
         [](const LockFile& file, std::unique_ptr<FileLock>&) { file.damage(1u << 30, 7); }},
        {"a few tickets never served", [](const LockFile& file, std::unique_ptr<FileLock>&) { file.damage(12, 9); }},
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
        std::unique_ptr<FileLock> held;
        c.leave(file, held);
        const bool counted = Files::exists(file.turns) && c.ordered;
        std::thread release([&] {
            if (!held) return;
            test::sleepSeconds(0.05);
            held.reset();
        });
        FileLock next(Mode::exclusive, Order::arrival);
        EXPECT_EQ(next.acquire(file.path, 1.0), Outcome::locked);
        release.join();
        if (counted) { // it waited in turn, with counters only its user can touch
            struct stat st {};
            EXPECT_EQ(::lstat(file.turns.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        next.release();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(FileLock(Mode::exclusive, Order::arrival).acquire(file.path, 0.001), Outcome::locked);
        if (!c.ordered) {
            EXPECT_FALSE(Files::exists(file.dir.file("elsewhere")));
            continue;
        }
        EXPECT_FALSE(Files::exists(file.turns));
        struct stat st {};
        ASSERT_EQ(::stat(file.path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}
