// The records of the agent hub and their JSON form: the hub state kept in
// agents/state.json (agents, heavy-job slots, the queue, messages), the kinds
// of heavy job, the derived states of a slot, and the agents' access policy
// kept in agents/policy.json.
//
// Every record of state.json lists its fields once (`fields` below); the
// quick codec (HubStateCodec) and the general JSON route (toJSON, fromJSON)
// both walk that list, so a field can't be written by one and dropped by the
// other.
#pragma once

#include "processes/ProcessIdentity.hpp"
#include "base/Time.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tolvane {

// How a record names its fields to whatever walks them:
//     template <class Self, class Visit> static void fields(Self& record, Visit& visit)
// calls visit(key, member), or visit(key, member, HubFields::date) for a date,
// once per field, in the byte order of the keys (the order the file keeps
// them in). `Self` is the record or the const record, so one list serves
// reading and writing. A std::optional member is a key that may be missing
// and is left out when absent; every other member is a required key. The
// members are texts, bools, integers, lists of texts, dates, nested records
// and lists of records.
namespace HubFields {

struct Date {};
inline constexpr Date date{};

template <class T> inline constexpr bool isOptional = false;
template <class T> inline constexpr bool isOptional<std::optional<T>> = true;

// ProcessIdentity is not the hub's own record, but the hub stores it.
template <class Self, class Visit>
requires std::same_as<std::remove_const_t<Self>, ProcessIdentity>
void fields(Self& identity, Visit& visit) {
    visit("microseconds", identity.microseconds);
    visit("pid", identity.pid);
    visit("seconds", identity.seconds);
    // Absent in records of older builds, which are then compared by their time.
    visit("ticks", identity.ticks);
}

template <class Self, class Visit>
requires requires(Self& record, Visit& visit) { std::remove_const_t<Self>::fields(record, visit); }
void fields(Self& record, Visit& visit) { std::remove_const_t<Self>::fields(record, visit); }

// Whether a T is a record with a field list (as opposed to a plain value).
struct AnyField {
    template <class... Args> void operator()(Args&&...) {}
};
template <class T>
concept Record = std::is_class_v<T> && requires(T& record, AnyField& visit) {
    HubFields::fields(record, visit);
};

template <class T> inline constexpr bool isRecordList = false;
template <class T> inline constexpr bool isRecordList<std::vector<T>> = Record<T>;

// Calls each(TimePoint&) (const for a const record) on every date of
// `record`, those of its nested records and lists included.
template <class Self, class Each> void forEachDate(Self& record, Each&& each) {
    auto visit = [&](std::string_view, auto& member, auto... kind) {
        using M = std::remove_const_t<std::remove_reference_t<decltype(member)>>;
        if constexpr (sizeof...(kind) > 0) {
            if constexpr (isOptional<M>) {
                if (member) each(*member);
            } else {
                each(member);
            }
        } else if constexpr (Record<M>) {
            forEachDate(member, each);
        } else if constexpr (isOptional<M>) {
            if constexpr (Record<typename M::value_type>)
                if (member) forEachDate(*member, each);
        } else if constexpr (isRecordList<M>) {
            for (auto& element : member) forEachDate(element, each);
        }
    };
    HubFields::fields(record, visit);
}

} // namespace HubFields

// The kinds of heavy job an agent can ask a slot for. Files and payloads carry
// the raw values ("xcode_build", …).
enum class HeavyKind { xcodeBuild, swiftBuild, gradle, simulator, docker, npmBuild, tests, other };

namespace HeavyKinds {
// Every kind, in the order of the full list.
inline constexpr std::array<HeavyKind, 8> all = {HeavyKind::xcodeBuild, HeavyKind::swiftBuild, HeavyKind::gradle,
                                                 HeavyKind::simulator,  HeavyKind::docker,     HeavyKind::npmBuild,
                                                 HeavyKind::tests,      HeavyKind::other};
std::string_view rawValue(HeavyKind kind);
// No value for a text that is none of the eight raw values.
std::optional<HeavyKind> fromRaw(std::string_view raw);
// Every kind but `other` counts against the machine's heavy-job capacity.
bool isHeavy(HeavyKind kind);
// What people read for a raw value ("npm_build" → "build npm", looked up);
// a raw value the hub does not know as it is.
std::string label(std::string_view raw);
} // namespace HeavyKinds

// Where a slot's lease stands at a given time.
enum class LeaseState { active, expired, overdue };
std::string_view rawValue(LeaseState state); // "active", "expired", "overdue"

// Whether the job behind a slot still runs.
enum class TaskState { running, ended, unknown };
std::string_view rawValue(TaskState state); // "running", "ended", "unknown"

// One registered agent session.
struct AgentRecord {
    std::string id;                  // "a" and a number
    std::string tool;                // at most 40 characters when created
    std::string project;             // at most 80 characters
    std::optional<std::string> task; // at most 200 characters
    int32_t pid = 0;                 // pid the registering MCP server reported
    TimePoint registeredAt = 0;
    TimePoint lastSeen = 0;                 // last sign of life
    std::optional<ProcessIdentity> mcp;     // the MCP server process that registered it
    std::optional<ProcessIdentity> session; // the agent session (the server's parent)

    template <class Self, class Visit> static void fields(Self& r, Visit& visit) {
        visit("id", r.id);
        visit("lastSeen", r.lastSeen, HubFields::date);
        visit("mcp", r.mcp);
        visit("pid", r.pid);
        visit("project", r.project);
        visit("registeredAt", r.registeredAt, HubFields::date);
        visit("session", r.session);
        visit("task", r.task);
        visit("tool", r.tool);
    }

    nlohmann::json toJSON() const;
    static std::optional<AgentRecord> fromJSON(const nlohmann::json& value);

    bool operator==(const AgentRecord&) const = default;
};

// One granted heavy-job slot (a lease).
struct SlotRecord {
    std::string id;           // "s" and a number
    std::string agentID;      // the holder
    std::string kind;         // raw HeavyKind value as asked for
    TimePoint acquiredAt = 0; // never moved by a renewal
    TimePoint expiresAt = 0;  // end of the current lease
    // Set while the lease has run out but the holder's session still runs heavy jobs.
    std::optional<bool> expiredBusy;
    std::optional<std::vector<std::string>> busyWith; // display kinds of those jobs

    // active before expiresAt; from then on overdue once 7200 s have passed
    // since acquiredAt, else expired.
    LeaseState lease(TimePoint now) const;

    template <class Self, class Visit> static void fields(Self& r, Visit& visit) {
        visit("acquiredAt", r.acquiredAt, HubFields::date);
        visit("agentID", r.agentID);
        visit("busyWith", r.busyWith);
        visit("expiredBusy", r.expiredBusy);
        visit("expiresAt", r.expiresAt, HubFields::date);
        visit("id", r.id);
        visit("kind", r.kind);
    }

    nlohmann::json toJSON() const;
    static std::optional<SlotRecord> fromJSON(const nlohmann::json& value);

    bool operator==(const SlotRecord&) const = default;
};

// One agent waiting for a slot (at most one entry per agent).
struct QueueEntry {
    std::string agentID;
    std::string kind; // raw kind of the first request that queued the agent
    TimePoint since = 0;
    std::optional<TimePoint> lastAsked; // absent counts as `since`
    std::optional<int64_t> retryAfter;  // seconds; absent counts as 60

    template <class Self, class Visit> static void fields(Self& r, Visit& visit) {
        visit("agentID", r.agentID);
        visit("kind", r.kind);
        visit("lastAsked", r.lastAsked, HubFields::date);
        visit("retryAfter", r.retryAfter);
        visit("since", r.since, HubFields::date);
    }

    nlohmann::json toJSON() const;
    static std::optional<QueueEntry> fromJSON(const nlohmann::json& value);

    bool operator==(const QueueEntry&) const = default;
};

// One note between agents.
struct AgentMessage {
    int64_t seq = 0;
    std::string from;
    std::optional<std::string> to; // absent: every agent
    std::string text;              // at most 500 characters
    TimePoint at = 0;

    template <class Self, class Visit> static void fields(Self& r, Visit& visit) {
        visit("at", r.at, HubFields::date);
        visit("from", r.from);
        visit("seq", r.seq);
        visit("text", r.text);
        visit("to", r.to);
    }

    nlohmann::json toJSON() const;
    static std::optional<AgentMessage> fromJSON(const nlohmann::json& value);

    bool operator==(const AgentMessage&) const = default;
};

// The whole content of state.json.
struct HubState {
    std::vector<AgentRecord> agents;
    std::vector<SlotRecord> slots;
    std::vector<QueueEntry> queue;      // arrival order
    std::vector<AgentMessage> messages; // oldest first
    // Ids of the last 100 slots that ended, oldest first. A fresh state has an
    // empty list; a file without the key reads as absent.
    std::optional<std::vector<std::string>> released = std::vector<std::string>{};
    // The one counter behind every agent id, slot id and message number.
    int64_t seq = 0;
    // The largest counter a stored state may hold (2^53, the integers a JSON
    // number keeps exactly); a file with more is damaged.
    static constexpr int64_t maxSequence = int64_t(1) << 53;
    // Ids are "a<seq>": a sequence no writer could have reached (negative, or
    // past maxSequence) is damage, and counting on from it would overflow.
    bool sequenceInRange() const { return seq >= 0 && seq <= maxSequence; }
    // Whether counting on from the counter is safe: it is in range and at or
    // above every number it handed out that the state still holds (the ids
    // of agents and slots wherever they stand, and message numbers, each at
    // least 1). A state that fails is damage: counting on would hand out an
    // id in use, or number new messages below stored ones.
    bool sequenceSound() const;
    // The number of an id the counter handed out ("a12", "s7"), past
    // maxSequence when no int64_t holds it; none for any other text.
    static std::optional<int64_t> idNumber(std::string_view id);
    // Whether no agent id, no slot id and no message number is stored twice.
    // A state that fails is damage: which of two records of one id a call
    // would act on is a guess.
    bool idsUnique() const;
    // What a stored state must be for the hub to count on it: both of the above.
    bool sound() const { return sequenceSound() && idsUnique(); }

    template <class Self, class Visit> static void fields(Self& r, Visit& visit) {
        visit("agents", r.agents);
        visit("messages", r.messages);
        visit("queue", r.queue);
        visit("released", r.released);
        visit("seq", r.seq);
        visit("slots", r.slots);
    }

    nlohmann::json toJSON() const;
    static std::optional<HubState> fromJSON(const nlohmann::json& value);

    bool operator==(const HubState&) const = default;
};

// What agents may do, as the user chose it.
struct AgentPolicy {
    enum class Level { readOnly, coordinate, lowRiskActions };
    static constexpr std::array<Level, 3> allLevels = {Level::readOnly, Level::coordinate, Level::lowRiskActions};

    Level level = Level::coordinate;
    bool allowOwnOrphanStopWhenShort = false;

    // Every level but readOnly lets agents register, take slots and post.
    bool allowsCoordination() const { return level != Level::readOnly; }

    // The case name stored in policy.json ("readOnly", "coordinate", "lowRiskActions").
    static std::string_view rawValue(Level level);
    static std::optional<Level> fromRaw(std::string_view raw);

    // Both keys are required; no value for a missing key or an unknown level.
    nlohmann::json toJSON() const;
    static std::optional<AgentPolicy> fromJSON(const nlohmann::json& value);

    bool operator==(const AgentPolicy&) const = default;
};

// The general JSON route of the hub's records (their toJSON and fromJSON)
// and the policy file; state.json is read and written through HubStateCodec,
// which takes this route for what its quick one leaves. Dates are
// whole-second ISO-8601 texts in UTC; reading refuses a whole file for a
// missing required key, a value of the wrong kind or a date in another form,
// reads null as a missing key and ignores keys it does not know. A date that
// can't be written as such a text is written empty.
namespace HubJSON {

// Strict hub date: exactly "YYYY-MM-DDTHH:MM:SSZ".
std::optional<TimePoint> parseDate(std::string_view text);
// Whether `t` can be written as such a date (finite, within ±1e14 s).
bool writable(TimePoint t);

// Cuts every date of the state to the whole second its JSON form keeps, so
// that two states equal afterwards are stored as the same bytes.
void truncateDates(HubState& state);

std::optional<std::string> encode(const AgentPolicy& policy);
std::optional<AgentPolicy> decodePolicy(std::string_view bytes);

} // namespace HubJSON

} // namespace tolvane
