// The agent hub: folder, locked transaction, event log, policy and status
// files, and the operations that run inside transactions.
#include "hub/AgentHub.hpp"

#include "platform/DataPaths.hpp"
#include "base/Files.hpp"
#include "base/Format.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "platform/Users.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tolvane {

namespace {

constexpr double minSlotTTL = 60;
constexpr size_t maxReleasedIDs = 100;
constexpr size_t maxLogDetail = 300;
constexpr off_t logHalvingSize = off_t(Format::bytesPerMB) + 1; // more than 1 MB
constexpr double logLockWait = 2.0;
// A status stamped further ahead than this is from a clock that went back.
constexpr double statusFutureTolerance = 5.0;

// One waiter thread per lock file per process (see FileLock::timedLock):
// a waiter left behind by a call that gave up is taken over by the next call
// instead of starting another thread and descriptor per "busy" answer.
struct LockWaiter {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<bool> locked; // set by the thread once flock returns
    bool abandoned = false;     // nobody waits for it: the thread closes the descriptor
    int fd = -1;
};

std::mutex waitersMutex;
std::map<std::string, std::shared_ptr<LockWaiter>>& abandonedWaiters() {
    static std::map<std::string, std::shared_ptr<LockWaiter>> waiters;
    return waiters;
}

// Opens a lock file without following a symlink at its name. A symlink or
// other non-file there is removed once (the folder is ours and 0700), since
// opening through it would create or lock whatever it points to.
int openLockFile(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                if ((st.st_mode & 077) != 0 && st.st_uid == platform::currentUser()) ::fchmod(fd, 0600);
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

// A flock on a lock file, exclusive unless asked for shared, released when
// the object goes.
class FileLock {
  public:
    enum class Outcome { locked, busy, unavailable };

    explicit FileLock(bool shared = false) : operation_(shared ? LOCK_SH : LOCK_EX) {}

    // Without a limit, waits as long as it takes. With a limit, a wait is
    // handed to a helper thread at once (see timedLock).
    Outcome acquire(const std::string& lockFile, std::optional<double> limit) {
        // Waiters for shared and for exclusive locks on one file are kept apart.
        const std::string path = operation_ == LOCK_SH ? lockFile + "\n(shared)" : lockFile;
        if (limit) {
            // A waiter that an earlier call left behind still queues in flock
            // for this file: wait on it rather than adding a second one.
            std::shared_ptr<LockWaiter> earlier;
            {
                std::lock_guard guard(waitersMutex);
                auto& waiters = abandonedWaiters();
                if (auto it = waiters.find(path); it != waiters.end()) {
                    earlier = it->second;
                    waiters.erase(it);
                }
            }
            if (earlier)
                if (auto outcome = awaitWaiter(path, earlier, std::clamp(*limit, 0.0, 86400.0))) return *outcome;
            // Otherwise the earlier waiter got the lock and let it go meanwhile.
        }
        fd_ = openLockFile(lockFile);
        if (fd_ < 0) return Outcome::unavailable;
        if (!limit) return blockingLock(fd_, operation_) ? Outcome::locked : (close(), Outcome::unavailable);
        // A free lock is taken at once; otherwise the wait queues in the kernel
        // at once too: polling would lose every hand-over to the processes
        // already queued there, and new arrivals would overtake them.
        while (::flock(fd_, operation_ | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return close(), Outcome::unavailable;
            return timedLock(path, std::clamp(*limit, 0.0, 86400.0));
        }
        return Outcome::locked;
    }

    ~FileLock() { close(); }
    void release() { close(); }

  private:
    static bool blockingLock(int fd, int operation) {
        while (::flock(fd, operation) != 0)
            if (errno != EINTR) return false;
        return true;
    }

    // flock has no timeout, and polling with LOCK_NB loses every hand-over to
    // processes blocked in flock, so a poller can starve under load. So a
    // helper thread waits in flock on our descriptor (the lock belongs to the
    // open file, not the thread) while we wait for it with a time limit. If
    // the limit passes, the waiter is left for the next call on this file; if
    // it gets the lock while nobody waits for it, it closes the descriptor,
    // which hands the lock straight on.
    Outcome timedLock(const std::string& path, double limit) {
        auto waiter = std::make_shared<LockWaiter>();
        waiter->fd = fd_;
        try {
            std::thread([waiter, operation = operation_] {
                const bool ok = blockingLock(waiter->fd, operation);
                std::lock_guard guard(waiter->mutex);
                waiter->locked = ok;
                if (waiter->abandoned) {
                    ::close(waiter->fd);
                    waiter->fd = -1;
                    return;
                }
                waiter->done.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            return close(), Outcome::unavailable;
        }
        fd_ = -1; // the waiter owns the descriptor until we take it back
        return awaitWaiter(path, waiter, limit).value_or(Outcome::unavailable);
    }

    // No value when the waiter had already got the lock and closed it before
    // we took it over: the caller starts afresh.
    std::optional<Outcome> awaitWaiter(const std::string& path, const std::shared_ptr<LockWaiter>& waiter,
                                       double limit) {
        std::unique_lock guard(waiter->mutex);
        waiter->abandoned = false;
        if (!waiter->done.wait_for(guard, std::chrono::duration<double>(limit),
                                   [&] { return waiter->locked.has_value(); })) {
            waiter->abandoned = true;
            guard.unlock();
            std::lock_guard registry(waitersMutex);
            abandonedWaiters()[path] = waiter;
            return Outcome::busy;
        }
        if (waiter->fd < 0) return std::nullopt;
        fd_ = waiter->fd;
        waiter->fd = -1;
        return *waiter->locked ? Outcome::locked : (close(), Outcome::unavailable);
    }

    void close() {
        if (fd_ >= 0) ::close(fd_); // closing the only descriptor releases the flock
        fd_ = -1;
    }
    int operation_;
    int fd_ = -1;
};

// Creates `path` with `bytes` only if no file has that name; false when it exists or fails.
enum class CreateOutcome { created, exists, failed };
CreateOutcome createExclusive(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? CreateOutcome::exists : CreateOutcome::failed;
    bool ok = Files::writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return CreateOutcome::failed;
    }
    return CreateOutcome::created;
}

// A stored text: its first `characters` user-perceived characters, and no more
// than four bytes per character in all, so that one "character" of a letter
// with a hundred thousand combining marks can't grow the state by megabytes.
// The byte cut falls between characters: a character that does not fit whole
// is left out.
std::string cutText(std::string_view text, size_t characters) {
    std::string out = Text::prefixCharacters(text, characters);
    const size_t maxBytes = 4 * characters;
    if (out.size() <= maxBytes) return out;
    size_t low = 0, high = characters; // the longest prefix within maxBytes has `low` characters
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (Text::prefixCharacters(out, mid).size() <= maxBytes) low = mid;
        else high = mid - 1;
    }
    return Text::prefixCharacters(out, low);
}

double clampTTL(double ttl) {
    if (std::isnan(ttl)) return minSlotTTL;
    return std::clamp(ttl, minSlotTTL, AgentHub::maxSlotTTL);
}

bool isHeavySlot(const SlotRecord& slot) { return slot.kind != HeavyKinds::rawValue(HeavyKind::other); }

const AgentRecord* findAgent(const HubState& state, const std::string& id) {
    for (const auto& agent : state.agents)
        if (agent.id == id) return &agent;
    return nullptr;
}

AgentRecord* findAgent(HubState& state, const std::string& id) {
    for (auto& agent : state.agents)
        if (agent.id == id) return &agent;
    return nullptr;
}

std::string nextID(HubState& state, char prefix) {
    state.seq += 1;
    return std::string(1, prefix) + Numbers::formatInteger(state.seq);
}

// The highest id number or sequence value still legible in a damaged state
// file, so that numbers handed out before the damage are not handed out again.
int64_t highestNumberIn(std::string_view bytes) {
    int64_t highest = 0;
    auto digitsAt = [&](size_t pos, size_t& end) -> std::optional<int64_t> {
        end = pos;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
        if (end == pos || end - pos > 18) return std::nullopt;
        const auto n = Numbers::parseInteger(bytes.substr(pos, end - pos));
        if (!n || *n > HubState::maxSequence) return std::nullopt; // the damage itself, not an id
        return n;
    };
    for (size_t i = 0; i + 2 < bytes.size(); ++i) {
        if (bytes[i] != '"') continue;
        size_t end = 0;
        if (bytes[i + 1] == 'a' || bytes[i + 1] == 's') { // "a12" / "s7"
            if (auto n = digitsAt(i + 2, end); n && end < bytes.size() && bytes[end] == '"')
                highest = std::max(highest, *n);
        } else if (bytes.substr(i, 5) == "\"seq\"") { // "seq": 12
            size_t p = i + 5;
            while (p < bytes.size() && (bytes[p] == ' ' || bytes[p] == ':' || bytes[p] == '\t')) ++p;
            if (auto n = digitsAt(p, end)) highest = std::max(highest, *n);
        }
    }
    return highest;
}

} // namespace

namespace {
std::string hubErrorText(HubError::Code code, const std::string& detail) {
    switch (code) {
    case HubError::Code::busy: return "the agent hub is busy";
    case HubError::Code::unavailable: return "the agent hub folder can't be locked";
    case HubError::Code::unsaved: return "the agent hub could not save its state (" + detail + ")";
    case HubError::Code::foreignFolder: return "the agent hub folder " + detail + " belongs to another user";
    }
    return "agent hub error";
}
} // namespace

HubError::HubError(Code code, std::string detail)
    : std::runtime_error(hubErrorText(code, detail)), code_(code), detail_(std::move(detail)) {}

AgentHub::AgentHub(std::string directory, HubChecks checks, std::optional<double> lockWaitLimit)
    : directory_(std::move(directory)), checks_(std::move(checks)), lockWaitLimit_(lockWaitLimit) {}

std::string AgentHub::defaultDirectory() { return platform::DataPaths::agents(); }

std::string AgentHub::stateFile() const { return Files::join(directory_, "state.json"); }
std::string AgentHub::statusFile() const { return Files::join(directory_, "status.json"); }
std::string AgentHub::policyFile() const { return Files::join(directory_, "policy.json"); }
std::string AgentHub::corruptionNotice() const { return Files::join(directory_, "corrupt-notice.txt"); }
std::string AgentHub::logFile() const { return Files::join(directory_, "log.jsonl"); }

// ---- Store and transaction ---------------------------------------------------

namespace {

constexpr double staleTemporaryAge = 3600; // a writer killed mid-write left it
constexpr double sweepInterval = 3600;

// Where the damaged state went, or why it could not go.
struct SetAside {
    std::optional<std::string> name; // the new file's name
    bool copied = false;             // a copy was made (or already existed); the original stays
};

// Moves a damaged state.json out of the way without replacing an earlier
// set-aside file ("-1", "-2" … on collision). Where it can't be renamed, a copy
// of its bytes is kept instead, once: a file found damaged again and again
// must not fill the folder with copies.
SetAside setAsideDamaged(const std::string& directory, const std::string& path, const std::string& base,
                         const std::optional<std::string>& bytes) {
    SetAside result;
    bool tryCopy = false;
    for (int i = 0; i < 1000 && !result.name && !tryCopy; ++i) {
        const std::string target = i == 0 ? base : base + "-" + Numbers::formatInteger(i);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            result.name = Text::lastPathComponent(target);
        } else if (errno == EEXIST) {
            continue;
        } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
            // File systems without RENAME_NOREPLACE: link refuses to replace too.
            if (::link(path.c_str(), target.c_str()) == 0) {
                ::unlink(path.c_str());
                result.name = Text::lastPathComponent(target);
            } else if (errno != EEXIST) {
                tryCopy = true;
            }
        } else {
            tryCopy = true;
        }
    }
    if (result.name || !tryCopy || !bytes) return result;
    const std::string prefix = Text::lastPathComponent(path) + ".bad-";
    for (const std::string& name : Files::list(directory)) {
        if (!name.starts_with(prefix)) continue;
        const auto copy = Files::readRegular(Files::join(directory, name), AgentHub::maxStateBytes);
        if (copy.ok() && copy.bytes == *bytes) {
            result.copied = true;
            return result;
        }
    }
    for (int i = 0; i < 1000; ++i) {
        const std::string target = i == 0 ? base : base + "-" + Numbers::formatInteger(i);
        const auto created = createExclusive(target, *bytes);
        if (created == CreateOutcome::created) {
            result.name = Text::lastPathComponent(target);
            result.copied = true;
            break;
        }
        if (created == CreateOutcome::failed) break;
    }
    return result;
}

// Running servers may still hold ids of a state that is lost or unreadable:
// the fresh sequence starts above every number they could hold.
int64_t raisedSequence(const std::optional<std::string>& bytes, TimePoint now) {
    const double seconds = std::isfinite(now) && now > 0 ? std::floor(now) : 0;
    return std::max<int64_t>(bytes ? highestNumberIn(*bytes) : 0, Numbers::toInt64(seconds));
}

} // namespace

void AgentHub::prepareFolder() const {
    Files::ensureDirectory(directory_, 0700);
    struct stat st {};
    if (::stat(directory_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return; // the lock then fails
    if (st.st_uid != platform::currentUser()) throw HubError(HubError::Code::foreignFolder, directory_);
    // Others must not plant files (a symlink at state.json.tmp, say) in it.
    if ((st.st_mode & 077) != 0) ::chmod(directory_.c_str(), 0700);
}

void AgentHub::writeNotice(const std::string& setAsideName) const {
    if (Files::writeAtomically(corruptionNotice(), setAsideName, 0600)) {
        housekeeping_->pendingNotice.reset();
    } else {
        housekeeping_->pendingNotice = setAsideName;
    }
}

namespace {
// The agent whose call is being served on this thread, per hub: its sign of
// life rides on the call's own transaction instead of one of its own.
thread_local const AgentHub* signOfLifeHub = nullptr;
thread_local std::string signOfLifeAgent;
} // namespace

AgentHub::SignOfLife::SignOfLife(const AgentHub& hub, std::string agentID) {
    signOfLifeHub = &hub;
    signOfLifeAgent = std::move(agentID);
}

AgentHub::SignOfLife::~SignOfLife() {
    signOfLifeHub = nullptr;
    signOfLifeAgent.clear();
}

void AgentHub::transact(TimePoint now, const std::function<void(HubState&)>& body) {
    prepareFolder();
    // Outlives the lock (destroyed after it): the replaced state file, held
    // open so that freeing its blocks, which can wait on the disk, happens
    // after the lock is released instead of inside the rename.
    struct Replaced {
        int fd = -1;
        ~Replaced() {
            if (fd >= 0) ::close(fd);
        }
    } replaced;
    FileLock lock;
    const auto outcome = lock.acquire(Files::join(directory_, ".lock"), lockWaitLimit_);
    if (outcome != FileLock::Outcome::locked) {
        if (lockWaitLimit_)
            throw HubError(outcome == FileLock::Outcome::busy ? HubError::Code::busy : HubError::Code::unavailable);
        // Without the lock nothing may be stored: a question is answered from
        // the state as read, but a change is refused rather than dropped.
        HubState state = read();
        expire(state, now);
        const HubState asRead = state;
        body(state);
        if (state != asRead) throw HubError(HubError::Code::unsaved, "the hub folder can't be locked");
        return;
    }
    std::lock_guard chores(housekeeping_->mutex);
    if (housekeeping_->pendingNotice) writeNotice(*housekeeping_->pendingNotice);
    const double wall = Time::now();
    if (!(std::fabs(wall - housekeeping_->lastSweep) < sweepInterval)) {
        housekeeping_->lastSweep = wall;
        Files::removeStaleTemporaries(directory_, "state.json", staleTemporaryAge);
    }

    const std::string path = stateFile();
    const Files::Contents stored = Files::readRegular(path, maxStateBytes);
    using Status = Files::Contents::Status;
    HubState state;
    HubState baseline;    // what "unchanged" means for this transaction
    bool damaged = false; // the stored file must be set aside before the new one goes in
    std::optional<std::string> damagedBytes;
    switch (stored.status) {
    case Status::missing: break;
    case Status::ok:
        if (auto decoded = HubJSON::decodeState(stored.bytes)) {
            state = std::move(*decoded);
            baseline = state;
            if ((stored.mode & 077) != 0 && stored.owner == platform::currentUser()) ::chmod(path.c_str(), 0600);
        } else {
            damaged = true;
            damagedBytes = stored.bytes;
        }
        break;
    case Status::notRegular: // a folder, FIFO or symlink: never waited on or followed
    case Status::tooLarge:
    // Left by another user (a run under sudo, say) or made unreadable: it will
    // never be readable to us, and the hub would stay unusable.
    case Status::denied: damaged = true; break;
    // An I/O error or no descriptor left may pass; the file is kept and nothing is answered.
    case Status::failed:
        throw HubError(HubError::Code::unsaved, "state.json could not be read: " + Files::describeError(stored.error));
    }
    if (damaged) {
        state.seq = raisedSequence(damagedBytes, now);
        baseline = HubState{}; // store the raised sequence even if nothing else changes
    }

    expire(state, now);
    // After expiry, as a heartbeat of its own would come: an agent silent for
    // too long is gone before its call can count as a sign of life.
    if (signOfLifeHub == this)
        if (AgentRecord* agent = findAgent(state, signOfLifeAgent)) agent->lastSeen = now;
    body(state);
    if (state == baseline) return;

    const auto encoded = HubJSON::encode(state);
    if (!encoded) throw HubError(HubError::Code::unsaved, "the state could not be encoded");
    // The new state is written whole before anything is renamed, so a full
    // disk leaves the stored file as it was and the caller learns that nothing
    // happened. No fsync: the state only describes running processes, none of
    // which outlive a power loss, and a sync per transaction would cap the hub
    // at a few hundred transactions a second on slow disks.
    const std::string temp = Files::temporaryName(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw HubError(HubError::Code::unsaved, Files::describeError(errno));
    int failure = 0;
    if (::fchmod(fd, 0600) != 0 || !Files::writeAll(fd, *encoded)) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    auto fail = [&](const std::string& reason) {
        ::unlink(temp.c_str());
        throw HubError(HubError::Code::unsaved, reason);
    };
    if (failure != 0) fail(Files::describeError(failure));

    if (damaged) {
        std::string stamp = Time::iso8601(now);
        std::replace(stamp.begin(), stamp.end(), ':', '-');
        const SetAside aside = setAsideDamaged(directory_, path, path + ".bad-" + stamp, damagedBytes);
        if (!aside.name && !aside.copied) fail("the damaged state.json could not be set aside");
        if (aside.name) {
            log("-", "state", "damaged state.json set aside as " + *aside.name, now);
            writeNotice(*aside.name); // retried by later transactions when it fails
        }
    }
    if (!damaged) replaced.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (::rename(temp.c_str(), path.c_str()) != 0) fail(Files::describeError(errno));
}

HubState AgentHub::read() const {
    const auto stored = Files::readRegular(stateFile(), maxStateBytes);
    if (stored.ok())
        if (auto state = HubJSON::decodeState(stored.bytes)) return std::move(*state);
    return HubState{};
}

void AgentHub::log(const std::string& agent, const std::string& tool, const std::string& detail, TimePoint now) const {
    std::string line;
    try {
        const nlohmann::json entry = {
            {"agent", agent}, {"at", Time::iso8601(now)}, {"detail", cutText(detail, maxLogDetail)}, {"tool", tool}};
        line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    } catch (...) {
        return;
    }
    Files::ensureDirectory(directory_, 0700);
    // Appends share the log lock with each other (a line is one O_APPEND
    // write, which never interleaves with another) and the halving takes it
    // alone, so that no line appended by another process is lost while the
    // file is rewritten. A holder that hangs only delays us: after the wait
    // the line is appended anyway, but the file is not halved, since the
    // holder may be halving it at this very moment. The wait queues in the
    // kernel rather than polling, so sixteen busy writers can't starve one of
    // them past the limit.
    const std::string lockFile = Files::join(directory_, ".log.lock");
    const std::string path = logFile();
    FileLock appending(true);
    bool locked = appending.acquire(lockFile, logLockWait) == FileLock::Outcome::locked;
    auto oversized = [&] {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= logHalvingSize;
    };
    FileLock halving;
    if (locked && oversized()) {
        appending.release();
        locked = halving.acquire(lockFile, logLockWait) == FileLock::Outcome::locked;
    }
    if (locked && oversized()) {
        Files::removeStaleTemporaries(directory_, "log.jsonl", staleTemporaryAge);
        if (auto contents = Files::readRegular(path, maxStateBytes); contents.ok()) {
            const std::string* bytes = &contents.bytes;
            // Keep about the last half, starting on a line start so no line is torn.
            size_t start = bytes->size() - bytes->size() / 2;
            if (start > 0 && (*bytes)[start - 1] != '\n') {
                const size_t newline = bytes->find('\n', start);
                start = newline == std::string::npos ? bytes->size() : newline + 1;
            }
            Files::writeAtomically(path, std::string_view(*bytes).substr(start), 0600);
        }
    }
    Files::appendLine(path, line, 0600);
}

namespace {
// policy.json and status.json: small, read often, and ignored as missing when
// anything is odd about them (a FIFO, a symlink, a device, too large).
std::optional<std::string> readSmallFile(const std::string& path) {
    auto contents = Files::readRegular(path, AgentHub::maxSmallFileBytes);
    if (!contents.ok()) return std::nullopt;
    if ((contents.mode & 077) != 0 && contents.owner == platform::currentUser()) ::chmod(path.c_str(), 0600);
    return std::move(contents.bytes);
}
} // namespace

AgentPolicy AgentHub::loadPolicy() const {
    if (const auto bytes = readSmallFile(policyFile()))
        if (const auto policy = HubJSON::decodePolicy(*bytes)) return *policy;
    return AgentPolicy{};
}

bool AgentHub::savePolicy(const AgentPolicy& policy) const {
    const auto bytes = HubJSON::encode(policy);
    if (!bytes) return false;
    Files::ensureDirectory(directory_, 0700);
    return Files::writeAtomically(policyFile(), *bytes, 0600);
}

bool AgentHub::saveStatus(const MachineStatus& status) const {
    const auto bytes = MachineStatusJSON::encode(status);
    if (!bytes) return false;
    Files::ensureDirectory(directory_, 0700);
    return Files::writeAtomically(statusFile(), *bytes, 0600);
}

std::optional<MachineStatus> AgentHub::freshStatus(double maxAge, TimePoint now) const {
    const auto bytes = readSmallFile(statusFile());
    if (!bytes) return std::nullopt;
    auto status = MachineStatusJSON::decode(*bytes);
    if (!status) return std::nullopt;
    const double age = now - status->measuredAt;
    if (!(maxAge >= age) || age < -statusFutureTolerance) return std::nullopt;
    return status;
}

bool AgentHub::hasActiveAgents(TimePoint now) const {
    const HubState state = read();
    return std::any_of(state.agents.begin(), state.agents.end(),
                       [&](const AgentRecord& a) { return now - a.lastSeen <= agentTimeout; });
}

// ---- Registration, expiry, liveness -----------------------------------------

AgentHub::RegisterResult AgentHub::registerAgent(const std::string& tool, const std::string& project,
                                                 const std::optional<std::string>& task, int32_t pid,
                                                 const std::optional<ProcessIdentity>& mcp,
                                                 const std::optional<ProcessIdentity>& session, TimePoint now) {
    const std::string cutTool = cutText(tool, maxToolLength);
    const std::string cutProject = cutText(project, maxProjectLength);
    std::optional<std::string> cutTask;
    if (task) cutTask = cutText(*task, maxTaskLength);
    return update(now, [&](HubState& state) -> RegisterResult {
        for (auto& agent : state.agents) {
            if (agent.pid == pid && agent.tool == cutTool && agent.mcp == mcp) {
                agent.lastSeen = now;
                agent.project = cutProject;
                agent.task = cutTask;
                return Registered{agent};
            }
        }
        if (state.agents.size() >= size_t(maxAgents)) return Full{};
        AgentRecord agent;
        agent.id = nextID(state, 'a');
        agent.tool = cutTool;
        agent.project = cutProject;
        agent.task = cutTask;
        agent.pid = pid;
        agent.registeredAt = now;
        agent.lastSeen = now;
        agent.mcp = mcp;
        agent.session = session;
        state.agents.push_back(agent);
        return Registered{std::move(agent)};
    });
}

bool AgentHub::heartbeat(const std::string& agentID, TimePoint now) {
    return update(now, [&](HubState& state) {
        AgentRecord* agent = findAgent(state, agentID);
        if (!agent) return false;
        agent->lastSeen = now;
        return true;
    });
}

void AgentHub::remember(HubState& state, const std::string& slotID) {
    if (!state.released) state.released.emplace();
    auto& ids = *state.released;
    ids.push_back(slotID);
    if (ids.size() > maxReleasedIDs) ids.erase(ids.begin(), ids.end() - maxReleasedIDs);
}

void AgentHub::expire(HubState& state, TimePoint now) const {
    std::vector<std::string> dead;
    for (const auto& agent : state.agents) {
        const bool gone = agent.mcp && checks_.isAlive && !checks_.isAlive(*agent.mcp);
        if (gone || now - agent.lastSeen > agentTimeout) dead.push_back(agent.id);
    }
    if (!dead.empty()) {
        auto isDead = [&](const std::string& id) { return std::find(dead.begin(), dead.end(), id) != dead.end(); };
        for (const auto& slot : state.slots)
            if (isDead(slot.agentID)) remember(state, slot.id);
        std::erase_if(state.agents, [&](const AgentRecord& a) { return isDead(a.id); });
        std::erase_if(state.slots, [&](const SlotRecord& s) { return isDead(s.agentID); });
        std::erase_if(state.queue, [&](const QueueEntry& q) { return isDead(q.agentID); });
    }
    for (size_t i = state.slots.size(); i-- > 0;) {
        SlotRecord& slot = state.slots[i];
        if (slot.expiresAt > now) continue;
        std::vector<std::string> jobs;
        const AgentRecord* holder = findAgent(state, slot.agentID);
        if (holder && holder->session && checks_.heavyJobsUnder) jobs = checks_.heavyJobsUnder(*holder->session);
        if (!jobs.empty()) {
            if (!(slot.expiredBusy == true && slot.busyWith == jobs)) {
                slot.expiredBusy = true;
                slot.busyWith = std::move(jobs);
            }
        } else {
            remember(state, slot.id);
            state.slots.erase(state.slots.begin() + std::ptrdiff_t(i));
        }
    }
}

std::string AgentHub::describe(const HubState& state, const std::string& agentID) {
    if (const AgentRecord* agent = findAgent(state, agentID)) return Text::withFolder(agent->tool, agent->project);
    return agentID;
}

// ---- Heavy-job slot and queue -------------------------------------------------

std::vector<QueueEntry> AgentHub::eligibleQueue(const HubState& state, TimePoint now) {
    std::vector<QueueEntry> order = state.queue;
    if (order.empty()) return order;
    const QueueEntry& head = order.front();
    const double silence = now - head.lastAsked.value_or(head.since);
    const double interval = double(head.retryAfter.value_or(queueRetry));
    if (silence > 2 * interval) std::rotate(order.begin(), order.begin() + 1, order.end());
    return order;
}

namespace {

std::optional<int> positionIn(const std::vector<QueueEntry>& order, const std::string& agentID) {
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i].agentID == agentID) return int(i + 1);
    return std::nullopt;
}

} // namespace

AgentHub::SlotResult AgentHub::acquireSlot(const std::string& agentID, HeavyKind kind, double ttl, int capacity,
                                           TimePoint now, HubState* after) {
    const std::string rawKind(HeavyKinds::rawValue(kind));
    return update(now, [&](HubState& state) -> SlotResult {
        const SlotResult result = [&]() -> SlotResult {
            AgentRecord* agent = findAgent(state, agentID);
            if (!agent) return UnknownAgent{};
            agent->lastSeen = now;
            for (const auto& slot : state.slots)
                if (slot.agentID == agentID && slot.kind == rawKind) return AlreadyHeld{slot};

            std::vector<const SlotRecord*> heavy;
            for (const auto& slot : state.slots)
                if (isHeavySlot(slot)) heavy.push_back(&slot);
            const std::vector<QueueEntry> order = eligibleQueue(state, now);

            bool grant;
            if (!HeavyKinds::isHeavy(kind)) grant = true;
            else if (int64_t(heavy.size()) >= int64_t(capacity)) grant = false;
            else if (!order.empty() && order.front().agentID != agentID) grant = false;
            else grant = true;

            if (grant) {
                std::erase_if(state.queue, [&](const QueueEntry& q) { return q.agentID == agentID; });
                SlotRecord slot;
                slot.id = nextID(state, 's');
                slot.agentID = agentID;
                slot.kind = rawKind;
                slot.acquiredAt = now;
                slot.expiresAt = now + clampTTL(ttl);
                state.slots.push_back(slot);
                return Granted{std::move(slot)};
            }

            auto entry = std::find_if(state.queue.begin(), state.queue.end(),
                                      [&](const QueueEntry& q) { return q.agentID == agentID; });
            if (entry != state.queue.end()) {
                entry->lastAsked = now;
                entry->retryAfter = queueRetry;
            } else {
                state.queue.push_back(QueueEntry{agentID, rawKind, now, now, queueRetry});
            }
            Queued queued;
            queued.position = positionIn(eligibleQueue(state, now), agentID).value_or(0);
            const SlotRecord* soonest = nullptr;
            for (const SlotRecord* slot : heavy)
                if (!soonest || slot->expiresAt < soonest->expiresAt) soonest = slot;
            if (soonest) {
                queued.holder = describe(state, soonest->agentID);
                const int64_t left = Numbers::toInt64(std::trunc(soonest->expiresAt - now));
                queued.secondsLeft = left < 1 ? 0 : left;
            } else {
                queued.holder = "the queue";
                queued.secondsLeft = 0;
            }
            return queued;
        }();
        if (after) *after = state;
        return result;
    });
}

AgentHub::RenewResult AgentHub::renewSlot(const std::string& agentID, const std::string& slotID, double ttl,
                                          TimePoint now) {
    return update(now, [&](HubState& state) -> RenewResult {
        auto slot =
            std::find_if(state.slots.begin(), state.slots.end(), [&](const SlotRecord& s) { return s.id == slotID; });
        if (slot == state.slots.end()) return NotFound{};
        if (slot->agentID != agentID) return NotOwner{};
        const TimePoint end = now + clampTTL(ttl);
        const TimePoint limit = slot->acquiredAt + maxSlotTotal;
        if (end > limit) return TotalLimit{limit};
        slot->expiresAt = end;
        slot->expiredBusy.reset();
        slot->busyWith.reset();
        if (AgentRecord* holder = findAgent(state, agentID)) holder->lastSeen = now;
        return Renewed{*slot};
    });
}

AgentHub::ReleaseResult AgentHub::releaseSlot(const std::string& agentID, const std::string& slotID, TimePoint now) {
    return update(now, [&](HubState& state) {
        auto slot =
            std::find_if(state.slots.begin(), state.slots.end(), [&](const SlotRecord& s) { return s.id == slotID; });
        if (slot == state.slots.end()) {
            const bool remembered = state.released && std::find(state.released->begin(), state.released->end(),
                                                                slotID) != state.released->end();
            return remembered ? ReleaseResult::alreadyReleased : ReleaseResult::notFound;
        }
        if (slot->agentID != agentID) return ReleaseResult::notOwner;
        state.slots.erase(slot);
        remember(state, slotID);
        return ReleaseResult::released;
    });
}

bool AgentHub::releaseByUser(const std::string& slotID, TimePoint now) {
    const std::optional<std::string> holder = update(now, [&](HubState& state) -> std::optional<std::string> {
        auto slot =
            std::find_if(state.slots.begin(), state.slots.end(), [&](const SlotRecord& s) { return s.id == slotID; });
        if (slot == state.slots.end()) return std::nullopt;
        std::string who = describe(state, slot->agentID);
        state.slots.erase(slot);
        remember(state, slotID);
        return who;
    });
    if (!holder) return false;
    log("user", "release_by_user", slotID + " held by " + *holder + "; processes untouched", now);
    return true;
}

AgentHub::Mine AgentHub::mine(const std::string& agentID, TimePoint now) {
    return update(now, [&](HubState& state) {
        Mine result;
        if (!findAgent(state, agentID)) return result;
        result.known = true;
        for (const auto& slot : state.slots)
            if (slot.agentID == agentID) result.slots.push_back(slot);
        result.queuePosition = positionIn(eligibleQueue(state, now), agentID);
        return result;
    });
}

TaskState AgentHub::task(const SlotRecord& slot, const HubState& state) const {
    if (slot.expiredBusy == true) return TaskState::running;
    const AgentRecord* holder = findAgent(state, slot.agentID);
    if (!holder || !holder->session || !checks_.heavyJobsUnder) return TaskState::unknown;
    return checks_.heavyJobsUnder(*holder->session).empty() ? TaskState::ended : TaskState::running;
}

// ---- Messages -------------------------------------------------------------------

std::optional<AgentMessage> AgentHub::post(const std::string& from, const std::optional<std::string>& to,
                                           const std::string& text, TimePoint now) {
    const std::string cut = cutText(text, maxMessageLength);
    std::optional<std::string> cutTo;
    if (to) cutTo = cutText(*to, maxProjectLength); // an agent id, or a tool or project name
    return update(now, [&](HubState& state) -> std::optional<AgentMessage> {
        if (!findAgent(state, from)) return std::nullopt;
        state.seq += 1;
        AgentMessage message{state.seq, from, cutTo, cut, now};
        state.messages.push_back(message);
        if (state.messages.size() > size_t(maxMessages))
            state.messages.erase(state.messages.begin(), state.messages.end() - maxMessages);
        return message;
    });
}

std::vector<AgentMessage> AgentHub::messages(const std::string& reader, int64_t since, TimePoint now) {
    return update(now, [&](HubState& state) {
        std::vector<AgentMessage> out;
        for (const auto& m : state.messages)
            if (m.seq > since && (!m.to || *m.to == reader) && m.from != reader) out.push_back(m);
        return out;
    });
}

} // namespace tolvane
