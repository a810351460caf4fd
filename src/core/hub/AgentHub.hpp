// The agent hub: the file-backed coordinator through which AI agent sessions
// (each through its own tolvane-mcp) and the application share registrations,
// the heavy-job slot and its queue, and short notes between agents.
//
// Every change is one transaction under an exclusive flock on <dir>/.lock:
// load state.json, expire lapsed agents and slots, run the body, write the
// state back only when the file would change (it keeps whole seconds, and a
// sign of life is not written on its own while the stored one is recent).
// Every file of the folder but the log is written whole through a uniquely
// named temporary file, so readers never see half a file, and a transaction
// that has nothing to store is answered from state.json read without the lock. No copy of the state is
// trusted between calls (the last one decoded is reused only for the very same
// bytes): two AgentHub objects on one folder, in one process or in two, behave
// as one hub.
//
// A change that could not be stored is an error to its caller, never a
// success computed in memory: a transaction throws HubError, savePolicy and
// saveStatus answer false. Only the event log, which nothing reads back,
// drops a line it can't append. The source is split by concern:
// AgentHubStore.cpp the folder, the state file and the transaction,
// AgentHubLog.cpp the event log, AgentHubRules.cpp registration, expiry, the
// slot and its queue, and messages; this file's own .cpp the rest.
//
// Files of the folder (0600; the folder 0700):
//   state.json                 the HubState
//   .lock                      only locked, never written or removed
//   state.json.bad-<stamp>     a damaged state set aside (never replaced: "-1", "-2" … on collision)
//   corrupt-notice.txt         the name of the newest set-aside file; the application shows and deletes it
//   log.jsonl                  the event log; appended and halved under .log.lock
//   log.jsonl.bad-<stamp>      a non-file found at log.jsonl, set aside (named in corrupt-notice.txt)
//   policy.json, status.json   the AgentPolicy and the MachineStatus
//   last-agent-id.txt          the number of the highest agent id handed out, in decimal: a state.json
//                              lost, emptied or put back from an older copy never hands out an id
//                              that a running server may still hold
#pragma once

#include "hub/HubChecks.hpp"
#include "hub/HubRecords.hpp"
#include "hub/MachineStatus.hpp"
#include "base/Time.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace tolvane {

// Why a hub operation did not take effect. A hub given a lock wait limit (the
// MCP server) throws `busy` when another process held the lock for longer than
// the limit and `unavailable` when the lock file could not be opened or locked
// at all; a hub without a limit waits as long as it takes and, without the
// lock, answers questions from the state as read and refuses changes
// (`unsaved`). Every hub throws `unsaved` when the state a transaction needed
// could not be read or its new state could not be stored (nothing of that
// transaction took effect; `detail` says why; a change that needs a new id
// while the counter stands at HubState::maxSequence is refused so too), and
// `foreignFolder` when the
// hub folder belongs to another user (`detail` is the folder; tolvane-mcp
// raises it for its data folder too).
class HubError : public std::runtime_error {
  public:
    enum class Code { busy, unavailable, unsaved, foreignFolder };
    explicit HubError(Code code, std::string detail = {});
    Code code() const { return code_; }
    const std::string& detail() const { return detail_; }

  private:
    Code code_;
    std::string detail_;
};

// An agent as a caller names it. The id alone (the application, tests) is
// whichever agent holds that id. An MCP server names itself too, and then
// only the record it registered, with its pid and process identity, is that
// agent: a record of the same id that another server registered (after the
// state was lost or replaced) answers as an unknown agent, never as this one.
struct AgentRef {
    std::string id;
    struct Server {
        int32_t pid = 0;
        std::optional<ProcessIdentity> mcp;
        bool operator==(const Server&) const = default;
    };
    std::optional<Server> server;

    AgentRef(std::string agentID) : id(std::move(agentID)) {}
    AgentRef(const char* agentID) : id(agentID) {}
    AgentRef(std::string agentID, int32_t pid, std::optional<ProcessIdentity> mcp)
        : id(std::move(agentID)), server(Server{pid, std::move(mcp)}) {}

    // Whether `record` is this agent: its id, and its server when one is named.
    bool holds(const AgentRecord& record) const {
        return record.id == id && (!server || (record.pid == server->pid && record.mcp == server->mcp));
    }
};

class AgentHub final {
  public:
    // Fixed limits.
    static constexpr double agentTimeout = 600; // seconds of silence before an agent is dropped
    static constexpr int maxAgents = 20;
    static constexpr int maxMessages = 200;
    static constexpr int maxMessageLength = 500; // user-perceived characters
    static constexpr int maxToolLength = 40;     // stored texts are cut at these many characters,
    static constexpr int maxProjectLength = 80;  // and at four bytes per character
    static constexpr int maxTaskLength = 200;
    static constexpr double maxSlotTTL = 1800;    // longest lease granted or renewed at once
    static constexpr double maxSlotTotal = 7200;  // leases end at most this long after acquiredAt
    static constexpr double defaultSlotTTL = 900; // lease asked for when the agent names none
    static constexpr int64_t queueRetry = 60;     // expected seconds between a queued agent's requests

    // `lockWaitLimit`: when given, a transaction waits at most that many
    // seconds for the lock and then throws HubError(busy). Without it a
    // transaction waits as long as it takes.
    AgentHub(std::string directory, HubChecks checks, std::optional<double> lockWaitLimit = std::nullopt);

    // TOLVANE_AGENTS_DIR when set and not empty, else <data folder>/agents.
    static std::string defaultDirectory();

    const std::string& directory() const { return directory_; }
    const HubChecks& checks() const { return checks_; }
    std::string stateFile() const;
    std::string statusFile() const;
    std::string policyFile() const;
    std::string corruptionNotice() const;
    std::string logFile() const;

    // ---- The transaction -------------------------------------------------

    // Runs `body(HubState&)` under the hub lock on the stored state after
    // expiry, stores the state when it differs from the loaded one (changes
    // made only by expiry included), and returns the body's result. The body
    // runs first on the last committed state read without the lock; when
    // nothing would be stored, that answer stands and no lock is taken, so a
    // body may run twice and must change nothing but the state it is given. A body
    // must not call back into the hub's transactions (it would wait for itself).
    // What the file can't show is not stored: dates keep whole seconds, and a
    // change of nothing but agents' lastSeen is not written while each stored
    // one is less than 30 s old (the MCP server's heartbeat, once a minute,
    // writes one long before a stored one could lapse).
    //
    // `caller`, when given, is the agent on whose behalf the transaction runs:
    // if it is still registered after expiry (its own record: see AgentRef),
    // its lastSeen becomes `now`
    // before the body runs, as a heartbeat() just before would (one
    // transaction per call instead of two).
    //
    // When the state can't be read (an I/O error) or the new state can't be
    // written whole (no space left, a folder in the way…), the transaction
    // throws HubError(unsaved) and nothing it did takes effect. A damaged
    // stored state (undecodable, a counter below a number it handed out, not
    // a regular file, over 16 MiB, or one we may not read) is set aside under
    // a new name only once its fresh replacement is written. For a hub without a wait limit that can't get
    // the lock at all, the body runs once on the state as read; if it changed
    // anything, HubError(unsaved) follows.
    template <typename Body> auto update(TimePoint now, Body&& body) {
        return update(now, std::nullopt, std::forward<Body>(body));
    }
    template <typename Body>
    auto update(TimePoint now, const std::optional<AgentRef>& caller, Body&& body)
        -> std::invoke_result_t<Body&, HubState&> {
        using R = std::invoke_result_t<Body&, HubState&>;
        if constexpr (std::is_void_v<R>) {
            transact(now, caller, [&](HubState& state) { body(state); });
        } else {
            std::optional<R> result;
            transact(now, caller, [&](HubState& state) { result.emplace(body(state)); });
            return std::move(*result);
        }
    }

    // The state after expiry as a transaction at `now` finds it, for callers
    // that only look. Read without the lock when there is nothing to store;
    // otherwise what expiry removed and the caller's sign of life are stored
    // as a transaction would, and when that can't be (a full disk, a lock
    // holder that hangs) the state as found is answered all the same: a look
    // changes nothing its caller asked for.
    HubState current(TimePoint now, const std::optional<AgentRef>& caller = std::nullopt);

    // The stored state without lock and without expiry; a missing or damaged
    // file gives a fresh state (nothing is set aside).
    HubState read() const;

    // Appends one line to log.jsonl ({"agent","at","detail","tool"}, detail cut
    // to 300 characters); never fails towards its caller.
    void log(const std::string& agent, const std::string& tool, const std::string& detail, TimePoint now) const;

    // policy.json; a missing or unreadable file gives the default policy.
    AgentPolicy loadPolicy() const;
    // False when the file could not be written (the old one stays).
    bool savePolicy(const AgentPolicy& policy) const;

    bool saveStatus(const MachineStatus& status) const;
    // The stored status when its age (now − measuredAt) is at most maxAge.
    // A status stamped more than 5 s in the future is stale: a clock that went
    // back must not keep an old status fresh for ever.
    std::optional<MachineStatus> freshStatus(double maxAge, TimePoint now) const;

    // Whether a registered agent showed a sign of life within agentTimeout
    // (state read without lock or expiry).
    bool hasActiveAgents(TimePoint now) const;

    // ---- Registration, expiry, liveness ----------------------------------

    struct Registered {
        AgentRecord agent;
        bool operator==(const Registered&) const = default;
    };
    struct Full {
        bool operator==(const Full&) const = default;
    };
    using RegisterResult = std::variant<Registered, Full>;

    // Registers an agent session, or refreshes the record of the same MCP
    // server and tool (same pid, cut tool and mcp identity). Texts are cut to
    // 40 / 80 / 200 characters (and four bytes a character). `full` at 20 agents.
    RegisterResult registerAgent(const std::string& tool, const std::string& project,
                                 const std::optional<std::string>& task, int32_t pid,
                                 const std::optional<ProcessIdentity>& mcp,
                                 const std::optional<ProcessIdentity>& session, TimePoint now,
                                 const std::optional<AgentRef>& caller = std::nullopt);

    // Sign of life; false when the agent is unknown (never registered, expired,
    // or its id now another server's).
    bool heartbeat(const AgentRef& agent, TimePoint now);

    // Whether a record of the agent's id is in `state` but is not the
    // agent's own (another server registered it: see AgentRef).
    static bool foreign(const HubState& state, const AgentRef& agent);

    // Housekeeping run at the start of every transaction: drops dead agents
    // (MCP process gone, or silent for more than agentTimeout) with their slots
    // and queue places, and ends lapsed leases unless the holder's session still
    // runs heavy jobs (then the slot is kept and marked expiredBusy).
    void expire(HubState& state, TimePoint now) const;

    // "<tool> (<project>)" of a registered agent, else the id itself.
    static std::string describe(const HubState& state, const std::string& agentID);

    // Appends a slot id to `released`, keeping the last 100.
    static void remember(HubState& state, const std::string& slotID);

    // ---- Heavy-job slot and queue ------------------------------------------

    struct Granted {
        SlotRecord slot;
        bool operator==(const Granted&) const = default;
    };
    struct AlreadyHeld {
        SlotRecord slot;
        bool operator==(const AlreadyHeld&) const = default;
    };
    struct Queued {
        int position = 0;        // 1 is next
        std::string holder;      // describe() of the holder, or "the queue"
        int64_t secondsLeft = 0; // of the holder's lease
        bool operator==(const Queued&) const = default;
    };
    struct UnknownAgent {
        bool operator==(const UnknownAgent&) const = default;
    };
    using SlotResult = std::variant<Granted, AlreadyHeld, Queued, UnknownAgent>;

    struct Renewed {
        SlotRecord slot;
        bool operator==(const Renewed&) const = default;
    };
    struct TotalLimit {
        TimePoint maxExpiresAt = 0;
        bool operator==(const TotalLimit&) const = default;
    };
    struct NotOwner {
        bool operator==(const NotOwner&) const = default;
    };
    struct NotFound {
        bool operator==(const NotFound&) const = default;
    };
    // Renewal and release need no registration, but an agent whose id another
    // server's record holds (foreign()) is answered UnknownAgent / unknownAgent.
    using RenewResult = std::variant<Renewed, TotalLimit, NotOwner, NotFound, UnknownAgent>;

    enum class ReleaseResult { released, alreadyReleased, notOwner, notFound, unknownAgent };

    struct Mine {
        std::vector<SlotRecord> slots;
        std::optional<int> queuePosition; // place in the eligible order, from 1
        bool known = false;               // the agent is registered
        bool operator==(const Mine&) const = default;
    };

    // `ttl` is clamped to 60…1800 s (NaN counts as 60). `capacity` is how many
    // heavy slots may be held at once (the MCP server names 1).
    // `after`, when given, receives the state as the transaction stored it.
    // `caller` in these operations: as for update().
    SlotResult acquireSlot(const AgentRef& agent, HeavyKind kind, double ttl, int capacity, TimePoint now,
                           HubState* after = nullptr, const std::optional<AgentRef>& caller = std::nullopt);
    RenewResult renewSlot(const AgentRef& agent, const std::string& slotID, double ttl, TimePoint now,
                          const std::optional<AgentRef>& caller = std::nullopt);
    ReleaseResult releaseSlot(const AgentRef& agent, const std::string& slotID, TimePoint now,
                              const std::optional<AgentRef>& caller = std::nullopt);
    // The user releases a slot whatever its holder; logged, processes untouched.
    bool releaseByUser(const std::string& slotID, TimePoint now);
    // The agent's slots and queue place in current(now).
    Mine mine(const AgentRef& agent, TimePoint now);
    // The same in a state already at hand.
    static Mine mine(const HubState& state, const AgentRef& agent, TimePoint now);

    // The order in which queued agents are served: the stored queue, except
    // that a head silent for more than twice its retry interval moves to the back.
    static std::vector<QueueEntry> eligibleQueue(const HubState& state, TimePoint now);

    // Whether the job behind a slot still runs (may read the process table).
    TaskState task(const SlotRecord& slot, const HubState& state) const;

    // ---- Messages ------------------------------------------------------------

    // Stores a note (text cut to 500 characters, `to` to 80, at most 200 kept); no
    // value when the sender is not registered. `to` absent means every agent.
    std::optional<AgentMessage> post(const AgentRef& from, const std::optional<std::string>& to,
                                     const std::string& text, TimePoint now,
                                     const std::optional<AgentRef>& caller = std::nullopt);
    // Messages after `since` addressed to the reader or to everyone, not sent by
    // the reader, oldest first, in current(now).
    std::vector<AgentMessage> messages(const std::string& reader, int64_t since, TimePoint now);
    // The same in a state already at hand.
    static std::vector<AgentMessage> messages(const HubState& state, const std::string& reader, int64_t since);

    // Size caps of the files the hub reads: anything larger is damaged (state)
    // or ignored (policy, status), never read whole.
    static constexpr uint64_t maxStateBytes = 16u << 20;
    static constexpr uint64_t maxSmallFileBytes = 64u << 10;

  private:
    // A change must be stored or fail; a look (current()) is answered even
    // when what it would store can't be.
    enum class Purpose { change, look };
    void transact(TimePoint now, const std::optional<AgentRef>& caller, const std::function<void(HubState&)>& body,
                  Purpose purpose = Purpose::change);
    // Writes `state` as state.json, setting a damaged file aside first; the
    // reason when it could not be stored. `replacedFD` receives the replaced
    // file, opened, for the caller to close after the lock is released.
    std::optional<std::string> store(const HubState& state, bool damaged,
                                     const std::optional<std::string>& damagedBytes, TimePoint now,
                                     int& replacedFD) const;
    // Creates the folder, tightens its mode and the data folder's, and
    // refuses one of another user; false when there is no folder to use.
    bool prepareFolder() const;
    // Names a set-aside file in corrupt-notice.txt; kept for a later try when
    // that can't be written.
    void writeNotice(const std::string& setAsideName) const;
    void retryNotice() const;

    // Whether the process still runs: asked of the system once per call (the
    // look and the transaction of a call share their `now`); an ended one
    // stays ended.
    bool isAlive(const ProcessIdentity& identity, TimePoint now) const;
    // Asks, before a transaction takes the lock, about the MCP servers of the
    // agents in the last state read that have no answer for `now` yet.
    void probeLiveness(TimePoint now) const;
    // The state decoded from `bytes`, none for a damaged file; bytes equal to
    // the last ones decoded are not parsed again. Shared and never changed,
    // so that a transaction copies the state once, for its body, and keeps
    // the state as found without a second copy.
    std::shared_ptr<const HubState> decode(const std::string& bytes) const;
    // The last committed state, read without the lock (state.json is only
    // ever replaced whole, so a plain read is a consistent snapshot); a
    // missing file gives a fresh state. No value when only a transaction may
    // go on (a damaged or unreadable file). Asked once prepareFolder() has
    // found the folder ours.
    std::shared_ptr<const HubState> committedState() const;
    // state.json as a transaction finds it under the lock. A file that does
    // not decode, or never will be readable to us (not a regular file, too
    // large, another user's), gives a fresh state with a raised sequence, to
    // be stored even when the body changes nothing; a read that failed and
    // may pass throws.
    struct LockedState {
        HubState state;
        // What "unchanged" means for this transaction: the state as found.
        std::shared_ptr<const HubState> baseline = std::make_shared<const HubState>();
        bool damaged = false; // the stored file must be set aside before the new one goes in
        std::optional<std::string> damagedBytes;
        std::shared_ptr<const HubState> retired; // the last state decoded before this one
    };
    LockedState readLocked(TimePoint now) const;
    // Expiry, then the caller's sign of life: what every transaction does to
    // the state it finds before its body runs.
    void settle(HubState& state, TimePoint now, const std::optional<AgentRef>& caller) const;
    // The number of last-agent-id.txt; 0 when it is missing or holds no such number.
    int64_t agentIDFloor() const;
    // Raises last-agent-id.txt to the highest agent id of `state` before that
    // state is stored; the reason when it could not be written.
    std::optional<std::string> raiseAgentIDFloor(const HubState& state) const;
    std::string agentIDFloorFile() const;

    std::string directory_;
    HubChecks checks_;
    std::optional<double> lockWaitLimit_;
    // The data folder (~/.local/share/Tolvane) when the hub folder lies in
    // it, kept to ourselves like the hub folder; empty otherwise.
    std::string dataFolder_;

    // A corrupt notice that could not be written yet.
    struct Pending {
        std::mutex mutex;
        std::optional<std::string> notice;
    };
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
    // What this hub object learnt and may use again: the system's answers
    // about MCP servers, and the last state.json decoded with its bytes.
    struct Caches {
        struct Answer {
            bool alive = true;
            TimePoint at = 0; // the `now` of the call it was given for
        };
        std::mutex mutex;
        std::unordered_map<ProcessIdentity, Answer> alive;
        std::vector<ProcessIdentity> agents; // the MCP servers of the last state decoded
        std::string bytes;
        std::shared_ptr<const HubState> decoded;
        std::once_flag dataFolderTightened; // the data folder is looked at once per hub
        int64_t agentIDFloor = -1;          // last-agent-id.txt as last read or written; -1 before
    };
    std::shared_ptr<Caches> caches_ = std::make_shared<Caches>();
};

} // namespace tolvane
