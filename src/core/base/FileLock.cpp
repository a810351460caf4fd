// A flock on a lock file, taken at once, within a limit, or as long as it
// takes; exclusive waiters either in any order or in the order they came.
#include "base/FileLock.hpp"

#include "base/Files.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tolvane {

namespace {

// Waiters in arrival order sleep on one of these words each, chosen by their
// ticket, so that passing a turn wakes the one it goes to and not the rest.
constexpr size_t turnWords = 64;
// How many tickets from the oldest one not yet done may be at the flock at
// once: its holder and three waiters. With one waiter the lock stands free
// after a release until that one is given a CPU, which on a busy machine
// costs a third of the throughput; with three, whichever runs first takes
// it, and one kept off a CPU for a few turns stops nobody. A waiter is thus
// let past by at most three that came after it.
constexpr int32_t atTheFlock = 4;
// How far past the oldest ticket not done the done ones are kept.
constexpr int32_t doneBits = 32;
// Who waits, by process, so that the last to leave can remove the counters.
// More waiters at once go without a place here: at worst the counters are
// removed while they wait, which costs the order for a moment.
constexpr size_t waiterPlaces = 32;
// More waiters than could be queued at once: counters that far apart are
// damage (or are left from before a reboot), not a queue.
constexpr int32_t mostWaiters = 4096;
// The size of the counters' file; the rest after them is slack.
constexpr off_t queueBytes = 512;

} // namespace

// Only ever touched through atomic references: the file is shared by every
// process that waits for the lock.
struct FileLock::Queue {
    uint32_t next;  // the ticket to draw next
    uint32_t freed; // counts releases, for a waiter at the flock within a limit to sleep on
    // The oldest ticket not yet done (the high half), and which of the
    // tickets after it are done (bit i: that ticket + i), in one word so that
    // both change at once.
    uint64_t passing;
    uint32_t turns[turnWords];
    int32_t waiters[waiterPlaces]; // their process ids, 0 for a free place
};
static_assert(sizeof(FileLock::Queue) <= size_t(queueBytes));
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free && std::atomic_ref<uint32_t>::is_always_lock_free &&
              std::atomic_ref<int32_t>::is_always_lock_free);

namespace {

using Clock = std::chrono::steady_clock;

// How far ticket `a` is past ticket `b`; tickets wrap around.
int32_t ahead(uint32_t a, uint32_t b) { return int32_t(a - b); }

uint32_t oldest(uint64_t passing) { return uint32_t(passing >> 32); }

// `passing` with the oldest ticket not done moved up to `skipTo` (only
// forward), and `done` marked done, if in reach.
uint64_t passed(uint64_t passing, std::optional<uint32_t> skipTo, std::optional<uint32_t> done) {
    uint32_t first = oldest(passing);
    uint32_t bits = uint32_t(passing);
    if (const int32_t skip = skipTo ? ahead(*skipTo, first) : 0; skip > 0) {
        bits = skip < doneBits ? bits >> skip : 0;
        first = *skipTo;
    }
    if (done && ahead(*done, first) >= 0 && ahead(*done, first) < doneBits) bits |= 1u << ahead(*done, first);
    for (; bits & 1; bits >>= 1) ++first;
    return uint64_t(first) << 32 | bits;
}

// Whether no process but the caller waits. A waiter that was killed never
// leaves: its place is freed for it here.
bool nobodyWaits(FileLock::Queue& queue) {
    for (int32_t& place : queue.waiters) {
        std::atomic_ref<int32_t> waiter(place);
        int32_t pid = waiter.load();
        if (pid == 0) continue;
        if (pid < 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) {
            waiter.compare_exchange_strong(pid, 0);
            continue;
        }
        return false;
    }
    return true;
}

std::string turnsFileOf(const struct stat& lockFile) {
    // Written through a shared mapping, a page of a file on disk may need a
    // new block at any write (at every one on a copy-on-write file system),
    // and on a full disk that write kills the process instead of failing:
    // the counters live in memory, on the user's runtime folder or in
    // /dev/shm, and are about running processes only anyway.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && runtime[0] == '/' ? runtime : "/dev/shm";
    return Files::join(folder, "tolvane-turns-" + std::to_string(::geteuid()) + "-" +
                                   std::to_string(uint64_t(lockFile.st_dev)) + "-" +
                                   std::to_string(uint64_t(lockFile.st_ino)));
}

void sleepOn(uint32_t* word, uint32_t seen, Clock::duration length) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(length).count();
    timespec ts{};
    ts.tv_sec = time_t(ns / 1000000000);
    ts.tv_nsec = long(ns % 1000000000);
    // Not private: the word lies in a file mapped by other processes.
    ::syscall(SYS_futex, word, FUTEX_WAIT, seen, &ts, nullptr, 0);
}

void wake(uint32_t* word) {
    std::atomic_ref<uint32_t>(*word).fetch_add(1);
    ::syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// The pauses of a contended wait. Hub transactions hold the lock for well
// under a millisecond, and every pause a waiter sleeps past the release adds
// to its wait: the pause starts at a few microseconds and stays short while
// the wait is young (sixteen contending MCP servers measured a p99 of 20 ms
// with pauses up to 200 us, 33 ms with pauses up to 1 ms). A wait that goes
// on is most likely one for a holder that is stopped: the pause grows, so
// that waiting costs a poll every couple of milliseconds, not a busy loop.
constexpr std::chrono::microseconds firstPause(5);
constexpr std::chrono::microseconds shortPause(200);
constexpr std::chrono::milliseconds youngWait(50);
constexpr std::chrono::microseconds longestPause(2000);

// Opens a lock file without following a symlink at its name. A symlink or
// other non-file there is removed once (the folders we lock in are ours),
// since opening through it would create or lock whatever it points to.
int openLockFile(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                Files::tightenOwned(fd, st.st_mode, st.st_uid);
                return fd;
            }
            ::close(fd);
        } else if (errno != ELOOP) {
            return -1;
        }
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || ::unlink(path.c_str()) != 0) return -1;
    }
    return -1;
}

void pause(std::chrono::nanoseconds length) {
    timespec ts{};
    ts.tv_sec = time_t(length.count() / 1000000000);
    ts.tv_nsec = long(length.count() % 1000000000);
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

} // namespace

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        mode_ = other.mode_;
        order_ = other.order_;
        fd_ = std::exchange(other.fd_, -1);
        place_ = std::exchange(other.place_, {});
    }
    return *this;
}

// Maps the counters of the lock's waiters, made first when `create`. False
// when there are none, or they can't be had safely (no memory-backed folder,
// a name taken by another user or by a symlink, no room): the lock is then
// taken in any order.
bool FileLock::joinQueue(bool create) {
    struct stat lock {};
    if (::fstat(fd_, &lock) != 0) return false;
    std::string path = turnsFileOf(lock);
    const int turns = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (turns < 0) return false;
    struct stat st {};
    struct statfs fs {};
    void* mapped = MAP_FAILED;
    if (::fstat(turns, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::fstatfs(turns, &fs) == 0 &&
        fs.f_type == TMPFS_MAGIC) {
        if ((st.st_mode & 07777) != 0600) ::fchmod(turns, 0600);
        // The pages are had before they are written: a write that needs one
        // on a full memory file system would kill as well.
        if (::fallocate(turns, 0, 0, queueBytes) == 0)
            mapped = ::mmap(nullptr, size_t(queueBytes), PROT_READ | PROT_WRITE, MAP_SHARED, turns, 0);
    }
    ::close(turns); // the mapping stays
    if (mapped == MAP_FAILED) return false;
    auto* queue = static_cast<Queue*>(mapped);
    place_ = Place{queue, 0, -1, std::move(path), uint64_t(st.st_dev), uint64_t(st.st_ino)};
    for (size_t k = 0; k < waiterPlaces; ++k) {
        int32_t free = 0;
        if (std::atomic_ref<int32_t>(queue->waiters[k]).compare_exchange_strong(free, int32_t(::getpid()))) {
            place_.slot = int(k);
            break;
        }
    }
    return true;
}

bool FileLock::awaitTurn(Clock::time_point deadline) {
    Queue& queue = *place_.queue;
    std::atomic_ref<uint64_t> passing(queue.passing);
    const uint32_t ticket = place_.ticket = std::atomic_ref<uint32_t>(queue.next).fetch_add(1);
    uint64_t seen = passing.load();
    // Counters no honest set of waiters leaves: the turn is taken as this
    // ticket's, and the queue goes on from it.
    if (ahead(oldest(seen), ticket) > 0 || ahead(ticket, oldest(seen)) > mostWaiters) {
        passing.compare_exchange_strong(seen, uint64_t(ticket) << 32);
        seen = passing.load();
    }
    const auto patience = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(turnPatience));
    auto moved = Clock::now();
    uint32_t* word = &queue.turns[ticket % turnWords];
    while (ahead(ticket, oldest(seen)) >= atTheFlock) {
        const uint32_t before = std::atomic_ref<uint32_t>(*word).load();
        const uint64_t current = passing.load();
        const auto now = Clock::now();
        if (oldest(current) != oldest(seen)) {
            seen = current;
            moved = now;
            continue;
        }
        if (now >= deadline) return false;
        // A turn standing still this long while the flock is free belongs to
        // a ticket that was killed, stopped or gave up: the tickets before
        // this one are skipped by taking the flock now. While the flock is
        // held, its holder is at work (a busy machine can stop it for a while)
        // and the order is kept.
        if (now - moved >= patience) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                pass(ticket, std::nullopt); // the flock is taken again, at once, by the caller
                break;
            }
            moved = now;
            continue;
        }
        sleepOn(word, before, std::min(moved + patience, deadline) - now);
    }
    return true;
}

// Skips the tickets before `skipTo` and marks `done` done, and wakes the
// waiters whose turn has come with it.
void FileLock::pass(std::optional<uint32_t> skipTo, std::optional<uint32_t> done) {
    Queue& queue = *place_.queue;
    std::atomic_ref<uint64_t> passing(queue.passing);
    uint64_t seen = passing.load();
    uint64_t want = passed(seen, skipTo, done);
    while (want != seen && !passing.compare_exchange_weak(seen, want)) want = passed(seen, skipTo, done);
    const int32_t moved = std::clamp<int32_t>(ahead(oldest(want), oldest(seen)), 0, int32_t(turnWords));
    const uint32_t last = oldest(want) + uint32_t(atTheFlock - 1);
    for (int32_t k = moved - 1; k >= 0; --k) wake(&queue.turns[(last - uint32_t(k)) % turnWords]);
}

void FileLock::leaveQueue(bool held) {
    Queue& queue = *place_.queue;
    // After the flock is free, so that the waiters at it find it free; they
    // are woken before the ones whose turn comes now. A ticket given up is
    // done too.
    if (held) wake(&queue.freed);
    pass(std::nullopt, place_.ticket);
    if (place_.slot >= 0) std::atomic_ref<int32_t>(queue.waiters[place_.slot]).store(0);
    // Nobody waits: the counters go. Whoever mapped them just before goes to
    // the flock, as their turn is now or soon skipped; whoever comes after
    // makes new ones. The flock still excludes, so two sets of counters only
    // cost the order for a moment.
    if (nobodyWaits(queue)) {
        struct stat st {};
        if (::lstat(place_.file.c_str(), &st) == 0 && uint64_t(st.st_dev) == place_.device &&
            uint64_t(st.st_ino) == place_.inode)
            ::unlink(place_.file.c_str());
    }
    ::munmap(place_.queue, size_t(queueBytes));
    place_ = {};
}

std::optional<std::string> FileLock::turnsFile(const std::string& lockFile) {
    struct stat st {};
    if (::lstat(lockFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return turnsFileOf(st);
}

FileLock::Outcome FileLock::acquire(const std::string& lockFile, std::optional<double> limit) {
    release();
    fd_ = openLockFile(lockFile);
    if (fd_ < 0) return Outcome::unavailable;
    const double seconds = limit ? std::clamp(*limit, 0.0, 86400.0) : 86400.0 * 365;
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto fail = [this](Outcome outcome) {
        if (place_.queue) leaveQueue(false);
        release();
        return outcome;
    };
    const int operation = mode_ == Mode::shared ? LOCK_SH : LOCK_EX;
    if (order_ == Order::arrival && mode_ == Mode::exclusive && seconds > 0) {
        // While nobody waits, a free lock is taken as in any order, and no
        // counters are made.
        if (!joinQueue(false)) {
            if (::flock(fd_, operation | LOCK_NB) == 0) return Outcome::locked;
            joinQueue(true);
        }
        if (place_.queue && !awaitTurn(deadline)) return fail(Outcome::busy);
    }
    if (!limit) {
        while (::flock(fd_, operation) != 0) {
            if (errno != EINTR) return fail(Outcome::unavailable);
        }
        return Outcome::locked;
    }
    std::chrono::nanoseconds next = firstPause;
    while (true) {
        // Read before trying, so that a release in between is not slept through.
        const uint32_t freed = place_.queue ? std::atomic_ref<uint32_t>(place_.queue->freed).load() : 0;
        if (::flock(fd_, operation | LOCK_NB) == 0) return Outcome::locked;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return fail(Outcome::unavailable);
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return fail(Outcome::busy);
        const auto length = std::min<std::chrono::nanoseconds>(next, left);
        // In turn, a release by another waiter in turn wakes this one at once.
        if (place_.queue) sleepOn(&place_.queue->freed, freed, length);
        else pause(length);
        const std::chrono::nanoseconds cap = Clock::now() - started < youngWait ? shortPause : longestPause;
        next = std::min<std::chrono::nanoseconds>(next * 3 / 2, cap);
    }
}

void FileLock::release() {
    const bool held = fd_ >= 0;
    if (held) ::close(fd_); // closing the only descriptor releases the flock
    fd_ = -1;
    if (place_.queue) leaveQueue(held);
}

} // namespace tolvane
