// A flock on a lock file: exclusive or shared, taken at once, with a wait of
// at most some seconds, or with a wait as long as it takes; released when the
// object goes. Every process that coordinates through a folder (the hub, the
// measurement writer) takes its locks through this one class.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tolvane {

class FileLock final {
  public:
    enum class Mode { exclusive, shared };
    // Who of several exclusive waiters gets the lock next. flock wakes its
    // waiters and lets whichever runs first take it: on a busy machine the
    // processes that happen to be on a CPU (a holder back for its next turn)
    // take it again and again while one that waits for a CPU can lose dozens
    // of turns. In arrival order a waiter draws a ticket from counters kept
    // in memory beside the lock (see turnsFile) and goes to the flock only
    // when at most three tickets before it are not yet done, so it is let
    // past by at most three that came after it; the flock stays what
    // excludes. A turn that does not pass on within a few milliseconds while
    // the flock is free (its waiters were killed or stopped, or gave up) is
    // skipped, so the order never stalls anyone. While nobody waits, a free
    // lock is taken as in any order and no counters are kept.
    enum class Order { any, arrival };
    enum class Outcome {
        locked,      // held until release() or the object goes
        busy,        // another holder kept it past the wait limit
        unavailable, // the lock file can't be opened or locked at all
    };

    explicit FileLock(Mode mode = Mode::exclusive, Order order = Order::any) : mode_(mode), order_(order) {}
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept
        : mode_(other.mode_), order_(other.order_), fd_(std::exchange(other.fd_, -1)),
          place_(std::exchange(other.place_, {})) {}
    FileLock& operator=(FileLock&& other) noexcept;

    // Opens `lockFile` (created 0600; O_CLOEXEC, so a child started later
    // neither inherits nor keeps the lock; O_NOFOLLOW, so a symlink planted at
    // the name is never followed: it, or any other non-file there, is removed
    // once and a plain file made in its place) and locks it. A lock already
    // held by this object is released first.
    //
    // Without `limit` the call waits in the kernel as long as it takes. With
    // one it waits at most that many seconds (0: only takes a free lock,
    // without a ticket), polling with a short growing pause, or woken by the
    // release when it waits in turn: flock has no timeout, and a wait must
    // not cost a thread.
    Outcome acquire(const std::string& lockFile, std::optional<double> limit);

    bool held() const { return fd_ >= 0; }
    void release();

    // How long a turn may stand still before its waiters stop waiting for it.
    static constexpr double turnPatience = 0.01;
    struct Queue; // the counters of arrival order
    // Where the counters of an existing lock file's waiters are kept while
    // anyone waits: a file named after the lock file's device and inode in
    // the user's runtime folder, or in /dev/shm. The last waiter to leave
    // removes it.
    static std::optional<std::string> turnsFile(const std::string& lockFile);

  private:
    // This object's place among the lock's waiters while it has one: the
    // counters as mapped, its ticket, and the counters' file by name and
    // identity, so that the last to leave removes that file and no other.
    struct Place {
        Queue* queue = nullptr;
        uint32_t ticket = 0;
        int slot = -1; // among the waiters' process ids, when there was room
        std::string file;
        uint64_t device = 0, inode = 0;
    };

    Mode mode_;
    Order order_;
    int fd_ = -1;
    Place place_;

    bool joinQueue(bool create);
    bool awaitTurn(std::chrono::steady_clock::time_point deadline);
    void pass(std::optional<uint32_t> skipTo, std::optional<uint32_t> done);
    void leaveQueue(bool held);
};

} // namespace tolvane
