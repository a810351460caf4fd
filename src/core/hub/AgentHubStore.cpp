// The hub's folder, its state file and the transaction over them: the lock,
// loading and setting aside a damaged state, expiry, the caller's sign of
// life, and storing the new state whole or not at all.
#include "hub/AgentHub.hpp"

#include "hub/AgentHubShared.hpp"
#include "hub/HubStateCodec.hpp"
#include "base/FileLock.hpp"
#include "base/Files.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "platform/Users.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {

namespace {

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

// Where the damaged state went, or why it could not go.
struct SetAside {
    std::optional<std::string> name; // the new file's name
    bool copied = false;             // a copy was made (or already existed); the original stays
};

// Moves a damaged state.json out of the way without replacing an earlier
// set-aside file ("-1", "-2" … on collision). Where it can't be moved, a copy
// of its bytes is kept instead, once: a file found damaged again and again
// must not fill the folder with copies.
SetAside setAsideDamaged(const std::string& directory, const std::string& path, const std::string& base,
                         const std::optional<std::string>& bytes) {
    SetAside result;
    const Files::FreeName moved = Files::moveAside(path, base);
    if (moved.path) {
        result.name = Text::lastPathComponent(*moved.path);
        return result;
    }
    if (moved.error == EEXIST || !bytes) return result; // every name taken, or nothing to copy
    const std::string prefix = Text::lastPathComponent(path) + ".bad-";
    for (const std::string& name : Files::list(directory)) {
        if (!name.starts_with(prefix)) continue;
        const auto copy = Files::readRegular(Files::join(directory, name), AgentHub::maxStateBytes);
        if (copy.ok() && copy.bytes == *bytes) {
            result.copied = true;
            return result;
        }
    }
    const Files::FreeName copied =
        Files::firstFreeName(base, [&](const std::string& target) { return Files::createNew(target, *bytes, 0600); });
    if (copied.path) {
        result.name = Text::lastPathComponent(*copied.path);
        result.copied = true;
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

bool AgentHub::prepareFolder() const {
    Files::ensureDirectory(directory_, 0700);
    struct stat st {};
    if (::stat(directory_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false; // the lock then fails
    if (st.st_uid != platform::currentUser()) throw HubError(HubError::Code::foreignFolder, directory_);
    // Others must not plant files (a symlink at state.json.tmp, say) in it.
    if ((st.st_mode & 077) != 0) ::chmod(directory_.c_str(), 0700);
    // Nor read what the data folder around it keeps (measurements, the
    // inbox, the hardware profile), when it was made by hand or by an older
    // version: once per hub, not at every transaction.
    if (!dataFolder_.empty())
        std::call_once(caches_->dataFolderTightened, [this] { Files::ensurePrivateDirectory(dataFolder_); });
    return true;
}

void AgentHub::writeNotice(const std::string& setAsideName) const {
    const bool written = Files::writeAtomically(corruptionNotice(), setAsideName, 0600);
    std::lock_guard guard(pending_->mutex);
    if (written) pending_->notice.reset();
    else pending_->notice = setAsideName;
}

void AgentHub::retryNotice() const {
    std::optional<std::string> name;
    {
        std::lock_guard guard(pending_->mutex);
        name = pending_->notice;
    }
    if (name) writeNotice(*name);
}

namespace {

// A sign of life alone is stored only when the stored one is older than
// this. Well inside agentTimeout, and shorter than the MCP server's own
// heartbeat interval (60 s): a sign not stored here is stored by the next
// beat of that timer long before the stored one could lapse, so no agent
// expires because a write was skipped.
constexpr double signOfLifeWindow = 30;
// Whether `state` (the state after a transaction's body, its dates cut to
// whole seconds here) would be stored as `baseline` is, or differs from it
// only by signs of life whose stored time is recent.
bool unchangedWhenStored(HubState& state, const HubState& baseline, TimePoint now) {
    HubJSON::truncateDates(state);
    if (state == baseline) return true;
    if (state.agents.size() != baseline.agents.size()) return false;
    std::vector<std::pair<size_t, TimePoint>> signs; // agents whose lastSeen is put back for the comparison
    for (size_t i = 0; i < state.agents.size(); ++i) {
        AgentRecord& agent = state.agents[i];
        const AgentRecord& stored = baseline.agents[i];
        if (agent.id != stored.id || agent.lastSeen == stored.lastSeen) continue;
        const double age = now - stored.lastSeen;
        if (agent.lastSeen > stored.lastSeen && age >= 0 && age < signOfLifeWindow) {
            signs.emplace_back(i, agent.lastSeen);
            agent.lastSeen = stored.lastSeen;
        }
    }
    const bool same = !signs.empty() && state == baseline;
    for (const auto& [i, lastSeen] : signs) state.agents[i].lastSeen = lastSeen;
    return same;
}

// An ended process stays ended; "still running" holds for the call it was
// asked for (the look and the transaction of one call share their `now`).
bool trusted(bool alive, TimePoint askedAt, TimePoint now) { return !alive || askedAt == now; }

} // namespace

bool AgentHub::isAlive(const ProcessIdentity& identity, TimePoint now) const {
    if (!checks_.isAlive) return true;
    {
        std::lock_guard guard(caches_->mutex);
        const auto found = caches_->alive.find(identity);
        if (found != caches_->alive.end() && trusted(found->second.alive, found->second.at, now))
            return found->second.alive;
    }
    const bool alive = checks_.isAlive(identity);
    std::lock_guard guard(caches_->mutex);
    caches_->alive[identity] = {alive, now};
    return alive;
}

void AgentHub::probeLiveness(TimePoint now) const {
    std::vector<ProcessIdentity> due;
    {
        std::lock_guard guard(caches_->mutex);
        for (const ProcessIdentity& identity : caches_->agents) {
            const auto found = caches_->alive.find(identity);
            if (found == caches_->alive.end() || !trusted(found->second.alive, found->second.at, now))
                due.push_back(identity);
        }
    }
    for (const ProcessIdentity& identity : due) isAlive(identity, now);
}

std::shared_ptr<const HubState> AgentHub::decode(const std::string& bytes) const {
    {
        std::lock_guard guard(caches_->mutex);
        if (caches_->decoded && caches_->bytes == bytes) return caches_->decoded;
    }
    auto decoded = HubStateCodec::decode(bytes);
    if (!decoded) return nullptr;
    auto state = std::make_shared<const HubState>(std::move(*decoded));
    std::lock_guard guard(caches_->mutex);
    caches_->bytes = bytes;
    caches_->decoded = state;
    // The servers to ask about before the next transaction's lock; answers
    // about processes no longer registered are dropped.
    caches_->agents.clear();
    for (const AgentRecord& agent : state->agents)
        if (agent.mcp) caches_->agents.push_back(*agent.mcp);
    std::erase_if(caches_->alive, [&](const auto& entry) {
        return std::find(caches_->agents.begin(), caches_->agents.end(), entry.first) == caches_->agents.end();
    });
    return state;
}

void AgentHub::transact(TimePoint now, const std::optional<AgentRef>& caller,
                        const std::function<void(HubState&)>& body, Purpose purpose) {
    const bool folderReady = prepareFolder();
    // Outlives the lock (destroyed after it): the replaced state file, held
    // open so that freeing its blocks, which can wait on the disk, happens
    // after the lock is released instead of inside the commit.
    struct Replaced {
        int fd = -1;
        ~Replaced() {
            if (fd >= 0) ::close(fd);
        }
    } replaced;
    // Asked before the lock, so that the lock is held for the file work alone.
    probeLiveness(now);
    // A call that stores nothing (a question, a queued agent asking again in
    // the same second, a sign of life the stored one still covers) is
    // answered from the last committed state, without the lock: it then
    // happened at that read. Only a change takes the lock, and runs the body
    // again on the state found under it.
    if (const auto committed = folderReady ? committedState() : nullptr) {
        HubState state = *committed;
        settle(state, now, caller);
        body(state);
        if (unchangedWhenStored(state, *committed, now)) return;
    }
    // In the order the writers came: in flock's own, some lose turn after turn.
    FileLock lock(FileLock::Mode::exclusive, FileLock::Order::arrival);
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
    retryNotice();

    LockedState locked = readLocked(now);
    HubState& state = locked.state;
    settle(state, now, caller);
    body(state);
    // The body's answer is taken by now; what is stored keeps whole seconds.
    std::optional<std::string> failure;
    if (!unchangedWhenStored(state, *locked.baseline, now)) {
        failure = raiseAgentIDFloor(state);
        if (!failure) failure = store(state, locked.damaged, locked.damagedBytes, now, replaced.fd);
    }
    // The states of the transaction are freed after the lock, as the
    // replaced file is: a few hundred allocations that no commit waits for.
    lock.release();
    // A look stores only what expiry removed and the caller's sign of life;
    // when that can't be stored, the state as found still answers it.
    if (failure && purpose == Purpose::change) throw HubError(HubError::Code::unsaved, *failure);
}

AgentHub::LockedState AgentHub::readLocked(TimePoint now) const {
    const std::string path = stateFile();
    const Files::Contents stored = Files::readRegular(path, maxStateBytes);
    using Status = Files::Contents::Status;
    LockedState locked;
    {
        // Kept until the transaction lets the lock go, so that the state a
        // new decode replaces is not freed with the lock held.
        std::lock_guard guard(caches_->mutex);
        locked.retired = caches_->decoded;
    }
    switch (stored.status) {
    case Status::missing: break;
    case Status::ok:
        if (auto decoded = decode(stored.bytes)) {
            locked.state = *decoded;
            locked.baseline = std::move(decoded);
            Files::tightenOwned(path, stored.mode, stored.owner);
        } else {
            locked.damaged = true;
            locked.damagedBytes = stored.bytes;
        }
        break;
    case Status::notRegular: // a folder, FIFO or symlink: never waited on or followed
    case Status::tooLarge:
    // Left by another user (a run under sudo, say) or made unreadable: it will
    // never be readable to us, and the hub would stay unusable.
    case Status::denied: locked.damaged = true; break;
    // An I/O error or no descriptor left may pass; the file is kept and nothing is answered.
    case Status::failed:
        throw HubError(HubError::Code::unsaved, "state.json could not be read: " + Files::describeError(stored.error));
    }
    if (locked.damaged) {
        locked.state.seq = raisedSequence(locked.damagedBytes, now);
        locked.baseline = std::make_shared<const HubState>(); // store the raised sequence even if nothing else changes
    }
    return locked;
}

std::shared_ptr<const HubState> AgentHub::committedState() const {
    const Files::Contents stored = Files::readRegular(stateFile(), maxStateBytes);
    if (stored.ok()) {
        Files::tightenOwned(stateFile(), stored.mode, stored.owner);
        return decode(stored.bytes); // damaged: only a transaction sets it aside
    }
    if (stored.status == Files::Contents::Status::missing) return std::make_shared<const HubState>();
    return nullptr;
}

void AgentHub::settle(HubState& state, TimePoint now, const std::optional<AgentRef>& caller) const {
    expire(state, now);
    // After expiry, as a heartbeat of its own would come: an agent silent for
    // too long is gone before its call can count as a sign of life.
    if (caller)
        if (AgentRecord* agent = HubShared::findAgent(state, *caller)) agent->lastSeen = now;
}

std::string AgentHub::agentIDFloorFile() const { return Files::join(directory_, "last-agent-id.txt"); }

int64_t AgentHub::agentIDFloor() const {
    const Files::Contents stored = Files::readRegular(agentIDFloorFile(), maxSmallFileBytes);
    if (!stored.ok()) return 0;
    const auto number = Numbers::parseInteger(stored.bytes);
    // Past what a counter may reach it is no number the hub wrote.
    return number && *number >= 0 && *number <= HubState::maxSequence ? *number : 0;
}

std::optional<std::string> AgentHub::raiseAgentIDFloor(const HubState& state) const {
    int64_t highest = 0;
    for (const AgentRecord& agent : state.agents)
        if (const auto number = HubState::idNumber(agent.id)) highest = std::max(highest, *number);
    {
        // The file only ever rises: at or below what this hub last saw of it, nothing to do.
        std::lock_guard guard(caches_->mutex);
        if (highest <= caches_->agentIDFloor) return std::nullopt;
    }
    const int64_t stored = agentIDFloor();
    if (highest > stored && !Files::writeAtomically(agentIDFloorFile(), Numbers::formatInteger(highest), 0600))
        return "last-agent-id.txt could not be written";
    std::lock_guard guard(caches_->mutex);
    caches_->agentIDFloor = std::max(highest, stored);
    return std::nullopt;
}

std::optional<std::string> AgentHub::store(const HubState& state, bool damaged,
                                           const std::optional<std::string>& damagedBytes, TimePoint now,
                                           int& replacedFD) const {
    const std::string path = stateFile();
    const auto encoded = HubStateCodec::encode(state);
    if (!encoded) return "the state could not be encoded";
    // The new state is written whole before anything is renamed, so a full
    // disk leaves the stored file as it was and the caller learns that nothing
    // happened. No fsync: the state only describes running processes, none of
    // which outlive a power loss, and a sync per transaction would cap the hub
    // at a few hundred transactions a second on slow disks.
    Files::Replacement replacement(path, *encoded, 0600, Files::Replacement::Sync::none);
    if (replacement.error() != 0) return Files::describeError(replacement.error());

    if (damaged) {
        std::string stamp = Time::iso8601(now);
        std::replace(stamp.begin(), stamp.end(), ':', '-');
        const SetAside aside = setAsideDamaged(directory_, path, path + ".bad-" + stamp, damagedBytes);
        if (!aside.name && !aside.copied) return "the damaged state.json could not be set aside";
        if (aside.name) {
            log("-", "state", "damaged state.json set aside as " + *aside.name, now);
            writeNotice(*aside.name); // retried by later transactions when it fails
        }
    }
    // Held open by the caller until after the lock is released (see transact).
    if (!damaged) replacedFD = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (const int error = replacement.commit(); error != 0) return Files::describeError(error);
    return std::nullopt;
}

HubState AgentHub::read() const {
    const auto stored = Files::readRegular(stateFile(), maxStateBytes);
    if (stored.ok())
        if (auto state = decode(stored.bytes)) return *state;
    return HubState{};
}

HubState AgentHub::current(TimePoint now, const std::optional<AgentRef>& caller) {
    HubState found;
    try {
        transact(
            now, caller, [&](HubState& state) { found = state; }, Purpose::look);
    } catch (const HubError& error) {
        // A lock holder that hangs delays what the look would store, not the look.
        if (error.code() != HubError::Code::busy) throw;
        const auto committed = committedState();
        if (!committed) throw;
        HubState state = *committed;
        settle(state, now, caller);
        return state;
    }
    return found;
}

} // namespace tolvane
