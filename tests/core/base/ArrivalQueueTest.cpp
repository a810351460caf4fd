// The ticket arithmetic of arrival order, on both sides of the 2^32 wrap,
// and where the counters are kept when the runtime folder is on disk.
#include "base/ArrivalQueue.hpp"
#include "base/FileLock.hpp"
#include "base/Files.hpp"
#include "TestSupport.hpp"

#include <atomic>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <memory>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tolvane;

namespace {

// The high half is the oldest ticket not done. Bit k of the low half marks ticket oldest + k as
// done, so at(0xFFFFFFFE, 0b1000) has ticket 1 done. Bit 0 stays clear in the values below, since
// the oldest is by definition not done. The cast has to come before the shift: shifting a 32-bit
// value by 32 is undefined.
constexpr uint64_t at(uint32_t oldest, uint32_t doneBits = 0) { return uint64_t(oldest) << 32 | doneBits; }

} // namespace

TEST(ArrivalQueueTest, TicketsCountAheadAcrossTheWrap) {
    const struct Case {
        uint32_t a, b;
        // The 32-bit difference a - b read as signed: 2 - 0xFFFFFFFE wraps to 4. It tells the
        // order only while two tickets are less than 2^31 apart; at exactly that distance the last
        // row expects INT32_MIN, which reads as behind.
        int32_t ahead;
    } cases[] = {
        {5, 3, 2},          {3, 5, -2},          {0, 0xFFFFFFFF, 1},         {0xFFFFFFFF, 0, -1},
        {2, 0xFFFFFFFE, 4}, {0xFFFFFFFE, 2, -4}, {0x7FFFFFFF, 0, INT32_MAX}, {0x80000000, 0, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ArrivalQueue::ahead(c.a, c.b), c.ahead) << c.a << " - " << c.b;
}

TEST(ArrivalQueueTest, PassingMovesOnlyForwardAndOverDoneTicketsAcrossTheWrap) {
    const std::optional<uint32_t> none;
    const struct Case {
        const char* name;
        uint64_t passing;
        // An empty value leaves that step out. A skip of n shifts the done bits down by n, then
        // passes over those now at the bottom: from 0xFFFFFFFE with 0b10100, a skip to 0 leaves
        // 0b101, so ticket 0 is passed, 1 becomes the oldest and 2 stays marked as 0b10. With 32
        // bits, reach ends at oldest + 31: from 0xFFFFFFF0 that is 0x0F, and 0x10 can't be marked.
        std::optional<uint32_t> skipTo, done;
        uint64_t expected;
    } cases[] = {
        {"the oldest done moves on by one", at(7), none, 7, at(8)},
        {"the oldest done moves on over those done after it, through the wrap", at(0xFFFFFFFF, 0b110), none, 0xFFFFFFFF,
         at(2)},
        {"a later one done is only marked, past the wrap", at(0xFFFFFFFE), none, 1, at(0xFFFFFFFE, 0b1000)},
        {"the last ticket in reach", at(0xFFFFFFF0), none, 0x0F, at(0xFFFFFFF0, 1u << 31)},
        {"one beyond reach is not marked", at(0xFFFFFFF0), none, 0x10, at(0xFFFFFFF0)},
        {"one already passed, before the wrap, changes nothing", at(1, 0b10), none, 0xFFFFFFFF, at(1, 0b10)},
        {"done twice changes nothing", at(4, 0b10), none, 5, at(4, 0b10)},
        {"a skip over the wrap keeps what was done after it", at(0xFFFFFFFE, 0b1100), 0, none, at(2)},
        {"a skip keeps a gap", at(0xFFFFFFFE, 0b10100), 0, none, at(1, 0b10)},
        {"a skip a whole word or more forgets what was done", at(0xFFFFFFF0, 0xFFFF0000), 0x10, none, at(0x10)},
        {"a skip backwards, across the wrap, changes nothing", at(3, 0b100), 0xFFFFFFFF, none, at(3, 0b100)},
        {"a skip to a ticket that is done at once", at(0xFFFFFFFF), 0, 0, at(1)},
        {"nothing asked", at(9, 0b100), none, none, at(9, 0b100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t result = ArrivalQueue::passed(c.passing, c.skipTo, c.done);
        EXPECT_EQ(ArrivalQueue::oldest(result), ArrivalQueue::oldest(c.expected));
        // The cast drops the oldest ticket and compares the done bits alone, so a failure shows
        // which half is wrong.
        EXPECT_EQ(uint32_t(result), uint32_t(c.expected));
    }
}

namespace {

// A folder that statfs can't look at counts as not on tmpfs.
bool onTmpfs(const std::string& folder) {
    struct statfs fs {};
    return ::statfs(folder.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

// The next ticket is the first word of the counters. A missing file gives 0, the same as no ticket
// drawn, so this can be polled before the waiter has made the file.
uint32_t nextTicket(const std::string& turns) {
    uint32_t next = 0;
    const int fd = ::open(turns.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // A short read may have filled part of the number, so it is put back to 0.
        if (::pread(fd, &next, sizeof next, 0) != ssize_t(sizeof next)) next = 0;
        ::close(fd);
    }
    return next;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

} // namespace

TEST(ArrivalQueueTest, ARuntimeFolderOnDiskKeepsTheOrderInDevShmAndLeavesNothingThere) {
    // As in a container, or a session without a runtime folder of its own:
    // XDG_RUNTIME_DIR names a plain folder on disk, where counters written
    // through a mapping could kill a process on a full disk.
    std::optional<test::TempDir> runtime;
    {
        // TMPDIR points at the build folder only inside this block, so that `dir` below is made in
        // the usual place; the optional lets the runtime folder outlive the block.
        const test::ScopedEnv inBuild("TMPDIR", test::binaryDir());
        runtime.emplace();
    }
    if (onTmpfs(runtime->path())) GTEST_SKIP() << "the build folder is on tmpfs: no plain runtime folder to be had";
    if (!onTmpfs("/dev/shm")) GTEST_SKIP() << "/dev/shm is not tmpfs here";
    const test::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime->path());
    const test::TempDir dir;
    const std::string path = dir.file(".lock");

    // This finds the lock free and draws no ticket, so the first one counted below is the
    // waiter's. The pointer lets the test choose the moment of release.
    auto holder = std::make_unique<FileLock>(FileLock::Mode::exclusive, FileLock::Order::arrival);
    ASSERT_EQ(holder->acquire(path, std::nullopt), FileLock::Outcome::locked);
    const std::string turns = ArrivalQueue::turnsFile(path).value_or("");
    EXPECT_EQ(turns.rfind("/dev/shm/tolvane-turns-", 0), 0u) << turns;
    ::unlink(turns.c_str()); // a reused inode's leftovers
    std::atomic<bool> locked{false};
    std::thread waiter([&] {
        FileLock lock(FileLock::Mode::exclusive, FileLock::Order::arrival);
        locked = lock.acquire(path, 30.0) == FileLock::Outcome::locked;
    });
    // The waiter drew a ticket: it waits in turn.
    EXPECT_TRUE(test::waitUntil([&] { return nextTicket(turns) >= 1; }, 10.0));
    // Looked at while the waiter still waits, when the counters exist: afterwards an empty folder
    // would not tell where they had been.
    EXPECT_EQ(namesIn(runtime->path()), std::vector<std::string>{});
    holder.reset();
    waiter.join();
    EXPECT_TRUE(locked);
    // The waiter's lock ended with its thread, so after the join nobody holds or waits and the
    // counters must be gone.
    EXPECT_FALSE(Files::exists(turns));
    EXPECT_EQ(namesIn(runtime->path()), std::vector<std::string>{});
}

TEST(ArrivalQueueTest, CountersMadeButNotToBeHadAreRemovedAgain) {
    // A waiter that can't give the counters their room (here: a file size
    // limit, as a full memory file system would) waits in any order and
    // leaves no empty counters file behind.
    const test::TempDir dir;
    const std::string path = dir.file(".lock");
    FileLock holder(FileLock::Mode::exclusive, FileLock::Order::arrival);
    ASSERT_EQ(holder.acquire(path, std::nullopt), FileLock::Outcome::locked);
    const auto turns = ArrivalQueue::turnsFile(path);
    if (!turns) GTEST_SKIP() << "no memory-backed folder for the counters here";
    ::unlink(turns->c_str()); // a reused inode's leftovers
    // The limit can't be lifted again once the hard one is lowered, so it is set in a child. The
    // child leaves through _exit, which runs neither the destructor of its copy of `holder` nor
    // the test program's exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        // Both the soft and the hard limit are 64 bytes. Growing a file past them raises SIGXFSZ,
        // which ends the process by default; with the signal ignored the call fails with an error
        // instead, and the waiter can carry on.
        const rlimit small{64, 64};
        ::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(2);
        FileLock waiter(FileLock::Mode::exclusive, FileLock::Order::arrival);
        ::_exit(waiter.acquire(path, 0.05) == FileLock::Outcome::busy ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Zero means a normal exit with code 0, the waiter having found the lock busy. Code 1 is any
    // other outcome, 2 a limit that could not be set, and a death by signal is not zero either.
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Files::exists(*turns));
}
