// The waiters for one lock file served in the order they came: tickets drawn
// from counters that every waiting process maps from a small file kept in
// memory beside the lock. FileLock decides when to queue; this says when a
// waiter's turn has come.
//
// Why: flock wakes its waiters and lets whichever runs first take it. On a
// busy machine the processes that happen to be on a CPU (a holder back for
// its next turn) take it again and again while one that waits for a CPU can
// lose dozens of turns. In arrival order a waiter goes to the flock only when
// at most three tickets before it are not yet done, so it is let past by at
// most three that came after it; the flock stays what excludes. A turn that
// does not pass on within a few milliseconds while the flock is free (its
// waiters were killed or stopped, or gave up) is skipped, so the order never
// stalls anyone.
//
// The counters' file name and layout are shared with every running copy of
// the program: they stay as they are.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tolvane {

class ArrivalQueue final {
  public:
    using Clock = std::chrono::steady_clock;

    ArrivalQueue() = default;
    // Leaves the queue (as one that never held the lock) if still in it.
    ~ArrivalQueue() { leave(false); }
    ArrivalQueue(const ArrivalQueue&) = delete;
    ArrivalQueue& operator=(const ArrivalQueue&) = delete;
    ArrivalQueue(ArrivalQueue&& other) noexcept;
    ArrivalQueue& operator=(ArrivalQueue&& other) noexcept;

    // Maps the counters of the waiters for the lock file open at `lockFd`,
    // made first when `create`. False when there are none, or they can't be
    // had safely (no memory-backed folder, a name taken by another user or by
    // a symlink, no room): the lock is then taken in any order, and a file
    // this call made for them is gone again.
    bool join(int lockFd, bool create);
    bool joined() const { return counters_ != nullptr; }

    // Draws a ticket and waits until it is among those that may be at the
    // flock; false when `deadline` comes first. A turn that stands still for
    // `turnPatience` while the flock on `lockFd` is free is skipped by taking
    // that flock (exclusive) at once, for the caller.
    bool awaitTurn(int lockFd, Clock::time_point deadline);

    // How many times a waiter in turn released the lock; a waiter at the
    // flock within a limit reads it before it tries, and sleeps until it
    // changes or `length` passes.
    uint32_t releases() const;
    void sleepUntilRelease(uint32_t seen, Clock::duration length) const;

    // Marks this ticket done (`held`: the lock was held and is now free, so
    // the waiters at the flock are woken first) and unmaps the counters; the
    // last waiter to leave removes their file. Nothing when not joined.
    void leave(bool held);

    // How long a turn may stand still before its waiters stop waiting for it.
    static constexpr double turnPatience = 0.01;

    // Where the counters of an existing lock file's waiters are kept while
    // anyone waits: a file named after the lock file's device and inode in
    // the user's runtime folder when that is in memory (tmpfs), else in
    // /dev/shm when that is; none when neither is (the lock is then taken in
    // any order).
    static std::optional<std::string> turnsFile(const std::string& lockFile);

    struct Counters; // as laid out in the shared file

    // The arithmetic of tickets, which wrap around at 2^32. `passing` holds
    // the oldest ticket not yet done in its high half and, in bit i of the
    // low half, whether that ticket + i is done.
    //
    // How far ticket `a` is past ticket `b` (negative: before it).
    static int32_t ahead(uint32_t a, uint32_t b) { return int32_t(a - b); }
    static uint32_t oldest(uint64_t passing) { return uint32_t(passing >> 32); }
    // `passing` with the oldest ticket not done moved up to `skipTo` (only
    // forward), `done` marked done when it lies within the 32 tickets from
    // the oldest one, and then the oldest moved past every done ticket.
    static uint64_t passed(uint64_t passing, std::optional<uint32_t> skipTo, std::optional<uint32_t> done);

  private:
    // This waiter's place: the counters as mapped, its ticket, and the
    // counters' file by name and identity, so that the last to leave removes
    // that file and no other.
    Counters* counters_ = nullptr;
    uint32_t ticket_ = 0;
    int slot_ = -1; // among the waiters' process ids, when there was room
    std::string file_;
    uint64_t device_ = 0, inode_ = 0;

    void pass(std::optional<uint32_t> skipTo, std::optional<uint32_t> done);
};

} // namespace tolvane
