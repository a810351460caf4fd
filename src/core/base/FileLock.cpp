// A flock on a lock file, taken at once, within a limit, or as long as it
// takes; exclusive waiters either in any order or in the order they came
// (ArrivalQueue).
#include "base/FileLock.hpp"

#include "base/Files.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {

namespace {

using Clock = std::chrono::steady_clock;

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
        queue_ = std::move(other.queue_);
    }
    return *this;
}

FileLock::Outcome FileLock::acquire(const std::string& lockFile, std::optional<double> limit) {
    release();
    fd_ = openLockFile(lockFile);
    if (fd_ < 0) return Outcome::unavailable;
    const double seconds = limit ? std::clamp(*limit, 0.0, 86400.0) : 86400.0 * 365;
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto fail = [this](Outcome outcome) {
        queue_.leave(false);
        release();
        return outcome;
    };
    const int operation = mode_ == Mode::shared ? LOCK_SH : LOCK_EX;
    if (order_ == Order::arrival && mode_ == Mode::exclusive && seconds > 0) {
        // While nobody waits, a free lock is taken as in any order, and no
        // counters are made.
        if (!queue_.join(fd_, false)) {
            if (::flock(fd_, operation | LOCK_NB) == 0) return Outcome::locked;
            queue_.join(fd_, true);
        }
        if (queue_.joined() && !queue_.awaitTurn(fd_, deadline)) return fail(Outcome::busy);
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
        const uint32_t freed = queue_.joined() ? queue_.releases() : 0;
        if (::flock(fd_, operation | LOCK_NB) == 0) return Outcome::locked;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return fail(Outcome::unavailable);
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return fail(Outcome::busy);
        const auto length = std::min<std::chrono::nanoseconds>(next, left);
        // In turn, a release by another waiter in turn wakes this one at once.
        if (queue_.joined()) queue_.sleepUntilRelease(freed, length);
        else pause(length);
        const std::chrono::nanoseconds cap = Clock::now() - started < youngWait ? shortPause : longestPause;
        next = std::min<std::chrono::nanoseconds>(next * 3 / 2, cap);
    }
}

void FileLock::release() {
    const bool held = fd_ >= 0;
    if (held) ::close(fd_); // closing the only descriptor releases the flock
    fd_ = -1;
    queue_.leave(held);
}

} // namespace tolvane
