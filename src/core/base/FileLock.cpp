// A flock on a lock file, taken at once, within a limit, or as long as it takes.
#include "base/FileLock.hpp"

#include "base/Files.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <cstdlib>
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
// More waiters than could be queued at once: counters that far apart are
// damage (or are left from before a reboot), not a queue.
constexpr int64_t mostWaiters = 4096;
// The size of the counters' file; the rest after them is slack.
constexpr off_t queueBytes = 512;

} // namespace

// The ticket to draw next, the ticket whose turn it is, and the words to
// sleep on. Only ever touched through atomic references: the file is shared
// by every process that locks the lock file.
struct FileLock::Queue {
    uint64_t next;
    uint64_t serving;
    uint32_t turns[turnWords];
};
static_assert(sizeof(FileLock::Queue) <= size_t(queueBytes));
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free && std::atomic_ref<uint32_t>::is_always_lock_free);

namespace {

using Clock = std::chrono::steady_clock;

// How far ticket `a` is past ticket `b`; tickets wrap around.
int64_t ahead(uint64_t a, uint64_t b) { return int64_t(a - b); }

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

// Maps the counters of the open lock file `fd`. Null when they can't be had
// safely (no memory-backed folder, a name taken by another user or by a
// symlink, no room); the lock is then taken in any order.
FileLock::Queue* mapQueue(int fd) {
    struct stat lock {};
    if (::fstat(fd, &lock) != 0) return nullptr;
    const std::string path = turnsFileOf(lock);
    const int turns = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (turns < 0) return nullptr;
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
    return mapped == MAP_FAILED ? nullptr : static_cast<FileLock::Queue*>(mapped);
}

void unmapQueue(FileLock::Queue* queue) {
    if (queue) ::munmap(queue, size_t(queueBytes));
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
        fd_ = other.fd_;
        queue_ = other.queue_;
        ticket_ = other.ticket_;
        other.fd_ = -1;
        other.queue_ = nullptr;
    }
    return *this;
}

bool FileLock::awaitTurn(Clock::time_point deadline) {
    std::atomic_ref<uint64_t> next(queue_->next), serving(queue_->serving);
    ticket_ = next.fetch_add(1);
    uint64_t seen = serving.load();
    // Counters no honest set of waiters leaves: the turn is taken as this
    // ticket's, and the queue goes on from it.
    if (ahead(seen, ticket_) > 0 || ahead(ticket_, seen) > mostWaiters) {
        serving.compare_exchange_strong(seen, ticket_);
        seen = serving.load();
    }
    const auto patience = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(turnPatience));
    auto moved = Clock::now();
    uint32_t* word = &queue_->turns[ticket_ % turnWords];
    while (ahead(ticket_, seen) > 0) {
        const uint32_t before = std::atomic_ref<uint32_t>(*word).load();
        const uint64_t now_serving = serving.load();
        const auto now = Clock::now();
        if (now_serving != seen) {
            seen = now_serving;
            moved = now;
            continue;
        }
        if (now >= deadline) return false;
        // A turn standing still this long while the flock is free belongs to
        // a holder that was killed, or a waiter that was killed or gave up:
        // it is skipped by taking the flock now. While the flock is held,
        // its holder is at work (a busy machine can stop it for a while) and
        // the order is kept.
        if (now - moved >= patience) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) break; // taken again, at once, by the caller
            moved = now;
            continue;
        }
        sleepOn(word, before, std::min(moved + patience, deadline) - now);
    }
    return true;
}

void FileLock::passTurn() {
    std::atomic_ref<uint64_t> serving(queue_->serving);
    const uint64_t following = ticket_ + 1;
    uint64_t seen = serving.load();
    // Only forward: a holder whose turn was skipped must not take the queue
    // back to it.
    while (ahead(following, seen) > 0 && !serving.compare_exchange_weak(seen, following)) {}
    // Waiters whose turns were skipped along the way are woken too.
    const int64_t passed = std::clamp<int64_t>(ahead(following, seen), 0, int64_t(turnWords));
    for (int64_t k = passed - 1; k >= 0; --k) wake(&queue_->turns[(following - uint64_t(k)) % turnWords]);
    unmapQueue(queue_);
    queue_ = nullptr;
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
    if (order_ == Order::arrival && mode_ == Mode::exclusive && seconds > 0) {
        queue_ = mapQueue(fd_);
        if (queue_ && !awaitTurn(deadline)) {
            // Given up within the limit: a turn that came meanwhile is passed on.
            if (std::atomic_ref<uint64_t>(queue_->serving).load() == ticket_) passTurn();
            unmapQueue(queue_);
            queue_ = nullptr;
            return release(), Outcome::busy;
        }
    }
    const int operation = mode_ == Mode::shared ? LOCK_SH : LOCK_EX;
    if (!limit) {
        while (::flock(fd_, operation) != 0) {
            if (errno != EINTR) return release(), Outcome::unavailable;
        }
        return Outcome::locked;
    }
    std::chrono::nanoseconds next = firstPause;
    while (true) {
        if (::flock(fd_, operation | LOCK_NB) == 0) return Outcome::locked;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return release(), Outcome::unavailable;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return release(), Outcome::busy;
        pause(std::min<std::chrono::nanoseconds>(next, left));
        const std::chrono::nanoseconds cap = Clock::now() - started < youngWait ? shortPause : longestPause;
        next = std::min<std::chrono::nanoseconds>(next * 3 / 2, cap);
    }
}

void FileLock::release() {
    if (fd_ >= 0) ::close(fd_); // closing the only descriptor releases the flock
    fd_ = -1;
    // After the flock is free, so that the next in turn finds it free.
    if (queue_) passTurn();
}

} // namespace tolvane
