// Exclusive waiters for a lock file in the order they came: tickets and turns
// kept in a shared memory file, futex waits on them, and the file gone once
// nobody waits.
#include "base/ArrivalQueue.hpp"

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
#include <utility>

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
struct ArrivalQueue::Counters {
    uint32_t next;  // the ticket to draw next
    uint32_t freed; // counts releases, for a waiter at the flock within a limit to sleep on
    // The oldest ticket not yet done (the high half), and which of the
    // tickets after it are done (bit i: that ticket + i), in one word so that
    // both change at once.
    uint64_t passing;
    uint32_t turns[turnWords];
    int32_t waiters[waiterPlaces]; // their process ids, 0 for a free place
};
static_assert(sizeof(ArrivalQueue::Counters) <= size_t(queueBytes));
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free && std::atomic_ref<uint32_t>::is_always_lock_free &&
              std::atomic_ref<int32_t>::is_always_lock_free);

namespace {

using Clock = ArrivalQueue::Clock;

// Whether no process but the caller waits. A waiter that was killed never
// leaves: its place is freed for it here.
bool nobodyWaits(ArrivalQueue::Counters& counters) {
    for (int32_t& place : counters.waiters) {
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

// Whether `folder` is in memory; no value when it can't be asked (it may not
// be there yet).
std::optional<bool> onTmpfs(const char* folder) {
    struct statfs fs {};
    if (::statfs(folder, &fs) != 0) return std::nullopt;
    return fs.f_type == TMPFS_MAGIC;
}

// The folder the counters are kept in, or none. Written through a shared
// mapping, a page of a file on disk may need a new block at any write (at
// every one on a copy-on-write file system), and on a full disk that write
// kills the process instead of failing: the counters live in memory, in the
// user's runtime folder or else in /dev/shm, and are about running processes
// only anyway. The folder is checked before anything is made in it, since a
// runtime folder can be a plain one on disk (in a container, in some
// sessions), where a file made only to be found unusable would stay behind.
//
// The answer is kept per thread and runtime folder, as a folder does not
// change its kind under a running session and a lock taken at every hub
// call should not pay for asking; a folder that can't be asked is asked
// again next time.
std::optional<std::string> turnsFolder() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtime = set && set[0] == '/' ? set : "";
    thread_local std::optional<std::string> askedFor;
    thread_local std::optional<std::string> answer;
    if (askedFor == runtime) return answer;
    const std::optional<bool> inMemory = runtime.empty() ? std::optional<bool>(false) : onTmpfs(runtime.c_str());
    std::optional<std::string> folder;
    if (inMemory.value_or(false)) folder = runtime;
    else if (onTmpfs("/dev/shm").value_or(false)) folder = "/dev/shm";
    if (inMemory) {
        askedFor = runtime;
        answer = folder;
    }
    return folder;
}

std::optional<std::string> turnsFileOf(const struct stat& lockFile) {
    const auto folder = turnsFolder();
    if (!folder) return std::nullopt;
    return Files::join(*folder, "tolvane-turns-" + std::to_string(::geteuid()) + "-" +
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

} // namespace

uint64_t ArrivalQueue::passed(uint64_t passing, std::optional<uint32_t> skipTo, std::optional<uint32_t> done) {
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

ArrivalQueue::ArrivalQueue(ArrivalQueue&& other) noexcept
    : counters_(std::exchange(other.counters_, nullptr)), ticket_(other.ticket_), slot_(other.slot_),
      file_(std::move(other.file_)), device_(other.device_), inode_(other.inode_) {}

ArrivalQueue& ArrivalQueue::operator=(ArrivalQueue&& other) noexcept {
    if (this != &other) {
        leave(false);
        counters_ = std::exchange(other.counters_, nullptr);
        ticket_ = other.ticket_;
        slot_ = other.slot_;
        file_ = std::move(other.file_);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

bool ArrivalQueue::join(int lockFd, bool create) {
    leave(false);
    struct stat lock {};
    if (::fstat(lockFd, &lock) != 0) return false;
    const auto named = turnsFileOf(lock);
    if (!named) return false;
    std::string path = *named;
    constexpr int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // A file this call made and then can't use is removed again; one it
    // found is left to whoever made it.
    int turns = ::open(path.c_str(), flags | (create ? O_CREAT | O_EXCL : 0), 0600);
    const bool made = create && turns >= 0;
    if (create && turns < 0 && errno == EEXIST) turns = ::open(path.c_str(), flags);
    if (turns < 0) return false;
    struct stat st {};
    struct statfs fs {};
    void* mapped = MAP_FAILED;
    const bool known = ::fstat(turns, &st) == 0;
    if (known && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::fstatfs(turns, &fs) == 0 &&
        fs.f_type == TMPFS_MAGIC) {
        if ((st.st_mode & 07777) != 0600) ::fchmod(turns, 0600);
        // The pages are had before they are written: a write that needs one
        // on a full memory file system would kill as well.
        if (::fallocate(turns, 0, 0, queueBytes) == 0)
            mapped = ::mmap(nullptr, size_t(queueBytes), PROT_READ | PROT_WRITE, MAP_SHARED, turns, 0);
    }
    ::close(turns); // the mapping stays
    if (mapped == MAP_FAILED) {
        struct stat now {};
        if (made && known && ::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            ::unlink(path.c_str());
        return false;
    }
    counters_ = static_cast<Counters*>(mapped);
    ticket_ = 0;
    slot_ = -1;
    file_ = std::move(path);
    device_ = uint64_t(st.st_dev);
    inode_ = uint64_t(st.st_ino);
    for (size_t k = 0; k < waiterPlaces; ++k) {
        int32_t free = 0;
        if (std::atomic_ref<int32_t>(counters_->waiters[k]).compare_exchange_strong(free, int32_t(::getpid()))) {
            slot_ = int(k);
            break;
        }
    }
    return true;
}

bool ArrivalQueue::awaitTurn(int lockFd, Clock::time_point deadline) {
    Counters& counters = *counters_;
    std::atomic_ref<uint64_t> passing(counters.passing);
    const uint32_t ticket = ticket_ = std::atomic_ref<uint32_t>(counters.next).fetch_add(1);
    uint64_t seen = passing.load();
    // Counters no honest set of waiters leaves: the turn is taken as this
    // ticket's, and the queue goes on from it.
    if (ahead(oldest(seen), ticket) > 0 || ahead(ticket, oldest(seen)) > mostWaiters) {
        passing.compare_exchange_strong(seen, uint64_t(ticket) << 32);
        seen = passing.load();
    }
    const auto patience = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(turnPatience));
    auto moved = Clock::now();
    uint32_t* word = &counters.turns[ticket % turnWords];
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
            if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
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

uint32_t ArrivalQueue::releases() const { return std::atomic_ref<uint32_t>(counters_->freed).load(); }

void ArrivalQueue::sleepUntilRelease(uint32_t seen, Clock::duration length) const {
    sleepOn(&counters_->freed, seen, length);
}

// Skips the tickets before `skipTo` and marks `done` done, and wakes the
// waiters whose turn has come with it.
void ArrivalQueue::pass(std::optional<uint32_t> skipTo, std::optional<uint32_t> done) {
    Counters& counters = *counters_;
    std::atomic_ref<uint64_t> passing(counters.passing);
    uint64_t seen = passing.load();
    uint64_t want = passed(seen, skipTo, done);
    while (want != seen && !passing.compare_exchange_weak(seen, want)) want = passed(seen, skipTo, done);
    const int32_t moved = std::clamp<int32_t>(ahead(oldest(want), oldest(seen)), 0, int32_t(turnWords));
    const uint32_t last = oldest(want) + uint32_t(atTheFlock - 1);
    for (int32_t k = moved - 1; k >= 0; --k) wake(&counters.turns[(last - uint32_t(k)) % turnWords]);
}

void ArrivalQueue::leave(bool held) {
    if (!counters_) return;
    Counters& counters = *counters_;
    // After the flock is free, so that the waiters at it find it free; they
    // are woken before the ones whose turn comes now. A ticket given up is
    // done too.
    if (held) wake(&counters.freed);
    pass(std::nullopt, ticket_);
    if (slot_ >= 0) std::atomic_ref<int32_t>(counters.waiters[slot_]).store(0);
    // Nobody waits: the counters go. Whoever mapped them just before goes to
    // the flock, as their turn is now or soon skipped; whoever comes after
    // makes new ones. The flock still excludes, so two sets of counters only
    // cost the order for a moment.
    if (nobodyWaits(counters)) {
        struct stat st {};
        if (::lstat(file_.c_str(), &st) == 0 && uint64_t(st.st_dev) == device_ && uint64_t(st.st_ino) == inode_)
            ::unlink(file_.c_str());
    }
    ::munmap(counters_, size_t(queueBytes));
    counters_ = nullptr;
    ticket_ = 0;
    slot_ = -1;
    file_.clear();
    device_ = inode_ = 0;
}

std::optional<std::string> ArrivalQueue::turnsFile(const std::string& lockFile) {
    struct stat st {};
    if (::lstat(lockFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return turnsFileOf(st);
}

} // namespace tolvane
