// The agent hub: folder, locked transaction, event log, policy and status
// files, and the operations that run inside transactions.
#include "hub/AgentHub.hpp"

#include "base/DataPaths.hpp"
#include "base/Files.hpp"
#include "base/Format.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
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

// An exclusive flock on a lock file, released when the object goes.
class FileLock {
  public:
    enum class Outcome { locked, busy, unavailable };

    // Without a limit, waits as long as it takes. With a limit, short waits
    // are polled; a longer one is handed to a helper thread (see timedLock).
    Outcome acquire(const std::string& path, std::optional<double> limit) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return Outcome::unavailable;
        if (!limit) return blockingLock(fd_) ? Outcome::locked : (close(), Outcome::unavailable);
        using Clock = std::chrono::steady_clock;
        const double seconds = std::clamp(*limit, 0.0, 86400.0);
        const auto start = Clock::now();
        const auto pollFor = std::chrono::duration<double>(std::min(seconds, 0.005));
        auto pause = std::chrono::microseconds(20);
        while (true) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Outcome::locked;
            if (errno != EWOULDBLOCK && errno != EINTR) return close(), Outcome::unavailable;
            if (Clock::now() - start >= pollFor) break;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(1000));
        }
        const double left = seconds - std::chrono::duration<double>(Clock::now() - start).count();
        return timedLock(std::max(0.0, left));
    }

    ~FileLock() { close(); }

  private:
    static bool blockingLock(int fd) {
        while (::flock(fd, LOCK_EX) != 0)
            if (errno != EINTR) return false;
        return true;
    }

    // flock has no timeout, and polling with LOCK_NB loses every hand-over to
    // processes blocked in flock, so a poller can starve under load. So past a
    // few milliseconds a
    // helper thread waits in flock on our descriptor (the lock belongs to the
    // open file, not the thread) while we wait for it with a time limit. If
    // the limit passes, the thread takes the descriptor over and closes it as
    // soon as it gets the lock, which hands the lock straight on.
    Outcome timedLock(double limit) {
        struct Waiter {
            std::mutex mutex;
            std::condition_variable done;
            std::optional<bool> locked;
            bool abandoned = false;
        };
        auto waiter = std::make_shared<Waiter>();
        const int fd = fd_;
        try {
            std::thread([waiter, fd] {
                const bool ok = blockingLock(fd);
                std::lock_guard guard(waiter->mutex);
                if (waiter->abandoned) {
                    ::close(fd);
                    return;
                }
                waiter->locked = ok;
                waiter->done.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            return close(), Outcome::unavailable;
        }
        std::unique_lock guard(waiter->mutex);
        if (!waiter->done.wait_for(guard, std::chrono::duration<double>(limit),
                                   [&] { return waiter->locked.has_value(); })) {
            waiter->abandoned = true;
            fd_ = -1; // the thread owns the descriptor now
            return Outcome::busy;
        }
        return *waiter->locked ? Outcome::locked : (close(), Outcome::unavailable);
    }

    void close() {
        if (fd_ >= 0) ::close(fd_); // closing the only descriptor releases the flock
        fd_ = -1;
    }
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
        return Numbers::parseInteger(bytes.substr(pos, end - pos));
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

HubError::HubError(Code code)
    : std::runtime_error(code == Code::busy ? "the agent hub is busy" : "the agent hub folder can't be locked"),
      code_(code) {}

AgentHub::AgentHub(std::string directory, HubChecks checks, std::optional<double> lockWaitLimit)
    : directory_(std::move(directory)), checks_(std::move(checks)), lockWaitLimit_(lockWaitLimit) {}

std::string AgentHub::defaultDirectory() { return DataPaths::agents(); }

std::string AgentHub::stateFile() const { return Files::join(directory_, "state.json"); }
std::string AgentHub::statusFile() const { return Files::join(directory_, "status.json"); }
std::string AgentHub::policyFile() const { return Files::join(directory_, "policy.json"); }
std::string AgentHub::corruptionNotice() const { return Files::join(directory_, "corrupt-notice.txt"); }
std::string AgentHub::logFile() const { return Files::join(directory_, "log.jsonl"); }

// ---- Store and transaction ---------------------------------------------------

namespace {

struct Loaded {
    HubState state;
    HubState baseline;    // what "unchanged" means for this transaction
    bool writable = true; // false: the stored file must not be replaced now
};

} // namespace

void AgentHub::transact(TimePoint now, const std::function<void(HubState&)>& body) {
    Files::ensureDirectory(directory_, 0700);
    FileLock lock;
    const auto outcome = lock.acquire(Files::join(directory_, ".lock"), lockWaitLimit_);
    if (outcome != FileLock::Outcome::locked) {
        if (lockWaitLimit_)
            throw HubError(outcome == FileLock::Outcome::busy ? HubError::Code::busy : HubError::Code::unavailable);
        // Without the lock nothing may be stored; answer from the state as read.
        HubState state = read();
        expire(state, now);
        body(state);
        return;
    }

    Loaded loaded;
    const std::string path = stateFile();
    std::optional<std::string> bytes = Files::read(path);
    if (!bytes) {
        // Missing: a fresh state. Present but unreadable: never replace it
        // blindly, since the failure may pass (no descriptor left, an I/O error).
        // A file we are not allowed to read (left by another user, say after a
        // run under sudo) never will be, though: it is replaced like a missing
        // one, or the hub would stay unusable. Running servers may hold ids from
        // it, so the sequence starts where no such id can be.
        const bool denied = ::access(path.c_str(), R_OK) != 0 && errno == EACCES;
        loaded.writable = denied || !Files::exists(path);
        if (denied) {
            const double seconds = std::isfinite(now) && now > 0 ? std::floor(now) : 0;
            loaded.state.seq = Numbers::toInt64(seconds);
            loaded.baseline = HubState{};
        }
    } else if (auto decoded = HubJSON::decodeState(*bytes)) {
        loaded.state = std::move(*decoded);
        loaded.baseline = loaded.state;
    } else {
        std::string stamp = Time::iso8601(now);
        std::replace(stamp.begin(), stamp.end(), ':', '-');
        const std::string base = path + ".bad-" + stamp;
        std::optional<std::string> aside;
        // Never replace an earlier set-aside file; "-1", "-2" … on collision.
        bool tryCopy = false;
        for (int i = 0; i < 1000 && !aside && !tryCopy; ++i) {
            const std::string target = i == 0 ? base : base + "-" + Numbers::formatInteger(i);
            if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
                aside = target;
            } else if (errno == EEXIST) {
                continue;
            } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
                // File systems without RENAME_NOREPLACE: link refuses to replace too.
                if (::link(path.c_str(), target.c_str()) == 0) {
                    ::unlink(path.c_str());
                    aside = target;
                } else if (errno != EEXIST) {
                    tryCopy = true;
                }
            } else {
                tryCopy = true;
            }
        }
        // The rename failed: keep a copy instead; the damaged file is then replaced.
        // If it can't be replaced either, every transaction finds it again: one
        // copy of the same bytes is enough, and the user was told about it once.
        bool copiedBefore = false;
        if (tryCopy) {
            const std::string prefix = Text::lastPathComponent(path) + ".bad-";
            for (const std::string& name : Files::list(directory_)) {
                if (!name.starts_with(prefix)) continue;
                if (Files::read(Files::join(directory_, name)) == *bytes) {
                    copiedBefore = true;
                    break;
                }
            }
        }
        for (int i = 0; i < 1000 && !aside && tryCopy && !copiedBefore; ++i) {
            const std::string target = i == 0 ? base : base + "-" + Numbers::formatInteger(i);
            const auto created = createExclusive(target, *bytes);
            if (created == CreateOutcome::created) aside = target;
            else if (created == CreateOutcome::failed) break;
        }
        if (copiedBefore) {
            // Safe to replace: its bytes are kept. Counts as the same set-aside start.
            const double seconds = std::isfinite(now) && now > 0 ? std::floor(now) : 0;
            loaded.state.seq = std::max<int64_t>(highestNumberIn(*bytes), Numbers::toInt64(seconds));
            loaded.baseline = HubState{};
        } else if (aside) {
            const std::string name = Text::lastPathComponent(*aside);
            log("-", "state", "damaged state.json set aside as " + name, now);
            Files::writeAtomically(corruptionNotice(), name, 0600);
            // Running servers still hold ids of the lost state; start the sequence
            // above every number they could hold so no id is handed out twice.
            const double seconds = std::isfinite(now) && now > 0 ? std::floor(now) : 0;
            loaded.state.seq = std::max<int64_t>(highestNumberIn(*bytes), Numbers::toInt64(seconds));
            loaded.baseline = HubState{}; // store the raised sequence even if nothing else changes
        } else {
            log("-", "state", "damaged state.json could not be set aside; it is kept and nothing is stored", now);
            loaded.writable = false;
        }
    }

    HubState& state = loaded.state;
    expire(state, now);
    body(state);
    if (!loaded.writable || state == loaded.baseline) return;

    const auto encoded = HubJSON::encode(state);
    if (!encoded) return;
    // Only the lock holder writes, so one temporary name serves (and replaces
    // what a killed writer left). The rename makes the new state appear whole.
    // No fsync: the state only describes running processes, none of which
    // outlive a power loss, and a sync per transaction would cap the hub at a
    // few hundred transactions a second on slow disks.
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool ok = ::fchmod(fd, 0600) == 0 && Files::writeAll(fd, *encoded);
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

HubState AgentHub::read() const {
    if (const auto bytes = Files::read(stateFile()))
        if (auto state = HubJSON::decodeState(*bytes)) return std::move(*state);
    return HubState{};
}

void AgentHub::log(const std::string& agent, const std::string& tool, const std::string& detail, TimePoint now) const {
    std::string line;
    try {
        const nlohmann::json entry = {{"agent", agent},
                                      {"at", Time::iso8601(now)},
                                      {"detail", Text::prefixCharacters(detail, maxLogDetail)},
                                      {"tool", tool}};
        line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    } catch (...) {
        return;
    }
    Files::ensureDirectory(directory_, 0700);
    // Appends and the halving take one lock so that no line appended by another
    // process is lost while the file is rewritten. A holder that hangs only
    // delays us: after the wait the line is appended anyway, but the file is
    // not halved, since the holder may be halving it at this very moment.
    // The wait queues in the kernel rather than polling, so sixteen busy
    // writers can't starve one of them past the limit.
    FileLock lock;
    const bool locked = lock.acquire(Files::join(directory_, ".log.lock"), logLockWait) == FileLock::Outcome::locked;
    const std::string path = logFile();
    struct stat st {};
    if (locked && ::stat(path.c_str(), &st) == 0 && st.st_size >= logHalvingSize) {
        if (const auto bytes = Files::read(path)) {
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

AgentPolicy AgentHub::loadPolicy() const {
    if (const auto bytes = Files::read(policyFile()))
        if (const auto policy = HubJSON::decodePolicy(*bytes)) return *policy;
    return AgentPolicy{};
}

void AgentHub::savePolicy(const AgentPolicy& policy) const {
    const auto bytes = HubJSON::encode(policy);
    if (!bytes) return;
    Files::ensureDirectory(directory_, 0700);
    Files::writeAtomically(policyFile(), *bytes, 0600);
}

void AgentHub::saveStatus(const MachineStatus& status) const {
    const auto bytes = MachineStatusJSON::encode(status);
    if (!bytes) return;
    Files::ensureDirectory(directory_, 0700);
    Files::writeAtomically(statusFile(), *bytes, 0600);
}

std::optional<MachineStatus> AgentHub::freshStatus(double maxAge, TimePoint now) const {
    const auto bytes = Files::read(statusFile());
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
    const std::string cutTool = Text::prefixCharacters(tool, 40);
    const std::string cutProject = Text::prefixCharacters(project, 80);
    std::optional<std::string> cutTask;
    if (task) cutTask = Text::prefixCharacters(*task, 200);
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
                                           TimePoint now) {
    const std::string rawKind(HeavyKinds::rawValue(kind));
    return update(now, [&](HubState& state) -> SlotResult {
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
    const std::string cut = Text::prefixCharacters(text, maxMessageLength);
    return update(now, [&](HubState& state) -> std::optional<AgentMessage> {
        if (!findAgent(state, from)) return std::nullopt;
        state.seq += 1;
        AgentMessage message{state.seq, from, to, cut, now};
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
