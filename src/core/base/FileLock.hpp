// A flock on a lock file: exclusive or shared, taken at once, with a wait of
// at most some seconds, or with a wait as long as it takes; released when the
// object goes. Every process that coordinates through a folder (the hub, the
// measurement writer) takes its locks through this one class.
#pragma once

#include "base/ArrivalQueue.hpp"

#include <optional>
#include <string>
#include <utility>

namespace tolvane {

class FileLock final {
  public:
    enum class Mode { exclusive, shared };
    // Who of several exclusive waiters gets the lock next: whichever runs
    // first when the lock is freed (flock's own way), or the one that came
    // first, by tickets (ArrivalQueue); the flock stays what excludes. While
    // nobody waits, a free lock is taken as in any order and no counters are
    // kept.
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
        : mode_(other.mode_), order_(other.order_), fd_(std::exchange(other.fd_, -1)), queue_(std::move(other.queue_)) {
    }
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

  private:
    Mode mode_;
    Order order_;
    int fd_ = -1;
    ArrivalQueue queue_; // joined while this object waits, or holds, in turn
};

} // namespace tolvane
