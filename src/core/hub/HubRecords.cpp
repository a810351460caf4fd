// The records of the agent hub and their JSON form.
#include "hub/HubRecords.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace tolvane {

using json = nlohmann::json;

namespace HeavyKinds {

std::string_view rawValue(HeavyKind kind) {
    switch (kind) {
    case HeavyKind::xcodeBuild: return "xcode_build";
    case HeavyKind::swiftBuild: return "swift_build";
    case HeavyKind::gradle: return "gradle";
    case HeavyKind::simulator: return "simulator";
    case HeavyKind::docker: return "docker";
    case HeavyKind::npmBuild: return "npm_build";
    case HeavyKind::tests: return "tests";
    case HeavyKind::other: return "other";
    }
    return "other";
}

std::optional<HeavyKind> fromRaw(std::string_view raw) {
    for (HeavyKind kind : all)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

bool isHeavy(HeavyKind kind) { return kind != HeavyKind::other; }

} // namespace HeavyKinds

std::string_view rawValue(LeaseState state) {
    switch (state) {
    case LeaseState::active: return "active";
    case LeaseState::expired: return "expired";
    case LeaseState::overdue: return "overdue";
    }
    return "active";
}

std::string_view rawValue(TaskState state) {
    switch (state) {
    case TaskState::running: return "running";
    case TaskState::ended: return "ended";
    case TaskState::unknown: return "unknown";
    }
    return "unknown";
}

LeaseState SlotRecord::lease(TimePoint now) const {
    if (now < expiresAt) return LeaseState::active;
    if (now >= acquiredAt + 7200) return LeaseState::overdue;
    return LeaseState::expired;
}

std::string_view AgentPolicy::rawValue(Level level) {
    switch (level) {
    case Level::readOnly: return "readOnly";
    case Level::coordinate: return "coordinate";
    case Level::lowRiskActions: return "lowRiskActions";
    }
    return "coordinate";
}

std::optional<AgentPolicy::Level> AgentPolicy::fromRaw(std::string_view raw) {
    for (Level level : allLevels)
        if (rawValue(level) == raw) return level;
    return std::nullopt;
}

namespace HubJSON {

namespace {

// Field readers: false means the document is unreadable as a whole. Optional
// fields accept a missing key or null as absent.
const json* field(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

bool readString(const json& object, const char* key, std::string& out) {
    const json* v = field(object, key);
    if (!v || !v->is_string()) return false;
    out = v->get<std::string>();
    return true;
}

bool readOptString(const json& object, const char* key, std::optional<std::string>& out) {
    const json* v = field(object, key);
    if (!v) return true;
    if (!v->is_string()) return false;
    out = v->get<std::string>();
    return true;
}

bool integerValue(const json& v, int64_t& out) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) return false;
        out = int64_t(u);
        return true;
    }
    if (!v.is_number_integer()) return false;
    out = v.get<int64_t>();
    return true;
}

bool readInt64(const json& object, const char* key, int64_t& out) {
    const json* v = field(object, key);
    return v && integerValue(*v, out);
}

bool readInt32(const json& object, const char* key, int32_t& out) {
    int64_t wide = 0;
    if (!readInt64(object, key, wide)) return false;
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) return false;
    out = int32_t(wide);
    return true;
}

bool readOptInt64(const json& object, const char* key, std::optional<int64_t>& out) {
    const json* v = field(object, key);
    if (!v) return true;
    int64_t value = 0;
    if (!integerValue(*v, value)) return false;
    out = value;
    return true;
}

bool readDate(const json& object, const char* key, TimePoint& out) {
    const json* v = field(object, key);
    if (!v || !v->is_string()) return false;
    const auto date = parseDate(v->get_ref<const std::string&>());
    if (!date) return false;
    out = *date;
    return true;
}

bool readOptDate(const json& object, const char* key, std::optional<TimePoint>& out) {
    const json* v = field(object, key);
    if (!v) return true;
    if (!v->is_string()) return false;
    out = parseDate(v->get_ref<const std::string&>());
    return out.has_value();
}

bool readOptBool(const json& object, const char* key, std::optional<bool>& out) {
    const json* v = field(object, key);
    if (!v) return true;
    if (!v->is_boolean()) return false;
    out = v->get<bool>();
    return true;
}

bool stringList(const json& v, std::vector<std::string>& out) {
    if (!v.is_array()) return false;
    out.clear();
    for (const json& item : v) {
        if (!item.is_string()) return false;
        out.push_back(item.get<std::string>());
    }
    return true;
}

bool readOptStringList(const json& object, const char* key, std::optional<std::vector<std::string>>& out) {
    const json* v = field(object, key);
    if (!v) return true;
    std::vector<std::string> list;
    if (!stringList(*v, list)) return false;
    out = std::move(list);
    return true;
}

bool readOptIdentity(const json& object, const char* key, std::optional<ProcessIdentity>& out) {
    const json* v = field(object, key);
    if (!v) return true;
    out = identityFromJSON(*v);
    return out.has_value();
}

template <typename T, typename F> bool readList(const json& object, const char* key, std::vector<T>& out, F decode) {
    const json* v = field(object, key);
    if (!v || !v->is_array()) return false;
    out.clear();
    out.reserve(v->size());
    for (const json& item : *v) {
        if (!item.is_object()) return false;
        std::optional<T> record = decode(item);
        if (!record) return false;
        out.push_back(std::move(*record));
    }
    return true;
}

std::optional<AgentRecord> agentFromJSON(const json& o) {
    AgentRecord r;
    if (!readString(o, "id", r.id) || !readString(o, "tool", r.tool) || !readString(o, "project", r.project) ||
        !readOptString(o, "task", r.task) || !readInt32(o, "pid", r.pid) ||
        !readDate(o, "registeredAt", r.registeredAt) || !readDate(o, "lastSeen", r.lastSeen) ||
        !readOptIdentity(o, "mcp", r.mcp) || !readOptIdentity(o, "session", r.session))
        return std::nullopt;
    return r;
}

std::optional<SlotRecord> slotFromJSON(const json& o) {
    SlotRecord r;
    if (!readString(o, "id", r.id) || !readString(o, "agentID", r.agentID) || !readString(o, "kind", r.kind) ||
        !readDate(o, "acquiredAt", r.acquiredAt) || !readDate(o, "expiresAt", r.expiresAt) ||
        !readOptBool(o, "expiredBusy", r.expiredBusy) || !readOptStringList(o, "busyWith", r.busyWith))
        return std::nullopt;
    return r;
}

std::optional<QueueEntry> queueEntryFromJSON(const json& o) {
    QueueEntry r;
    if (!readString(o, "agentID", r.agentID) || !readString(o, "kind", r.kind) || !readDate(o, "since", r.since) ||
        !readOptDate(o, "lastAsked", r.lastAsked) || !readOptInt64(o, "retryAfter", r.retryAfter))
        return std::nullopt;
    return r;
}

std::optional<AgentMessage> messageFromJSON(const json& o) {
    AgentMessage r;
    if (!readInt64(o, "seq", r.seq) || !readString(o, "from", r.from) || !readOptString(o, "to", r.to) ||
        !readString(o, "text", r.text) || !readDate(o, "at", r.at))
        return std::nullopt;
    return r;
}

// Dates that can't be written as a whole-second ISO text make the encoding fail.
struct Encoder {
    bool ok = true;
    std::string date(TimePoint t) {
        if (!std::isfinite(t) || std::fabs(t) > 1e14) {
            ok = false;
            return {};
        }
        return Time::iso8601(t);
    }
};

json agentJSON(const AgentRecord& r, Encoder& e) {
    json o = {{"id", r.id},
              {"tool", r.tool},
              {"project", r.project},
              {"pid", r.pid},
              {"registeredAt", e.date(r.registeredAt)},
              {"lastSeen", e.date(r.lastSeen)}};
    if (r.task) o["task"] = *r.task;
    if (r.mcp) o["mcp"] = toJSON(*r.mcp);
    if (r.session) o["session"] = toJSON(*r.session);
    return o;
}

json slotJSON(const SlotRecord& r, Encoder& e) {
    json o = {{"id", r.id},
              {"agentID", r.agentID},
              {"kind", r.kind},
              {"acquiredAt", e.date(r.acquiredAt)},
              {"expiresAt", e.date(r.expiresAt)}};
    if (r.expiredBusy) o["expiredBusy"] = *r.expiredBusy;
    if (r.busyWith) o["busyWith"] = *r.busyWith;
    return o;
}

json queueEntryJSON(const QueueEntry& r, Encoder& e) {
    json o = {{"agentID", r.agentID}, {"kind", r.kind}, {"since", e.date(r.since)}};
    if (r.lastAsked) o["lastAsked"] = e.date(*r.lastAsked);
    if (r.retryAfter) o["retryAfter"] = *r.retryAfter;
    return o;
}

json messageJSON(const AgentMessage& r, Encoder& e) {
    json o = {{"seq", r.seq}, {"from", r.from}, {"text", r.text}, {"at", e.date(r.at)}};
    if (r.to) o["to"] = *r.to;
    return o;
}

json stateJSON(const HubState& s, Encoder& e) {
    json agents = json::array(), slots = json::array(), queue = json::array(), messages = json::array();
    for (const auto& r : s.agents) agents.push_back(agentJSON(r, e));
    for (const auto& r : s.slots) slots.push_back(slotJSON(r, e));
    for (const auto& r : s.queue) queue.push_back(queueEntryJSON(r, e));
    for (const auto& r : s.messages) messages.push_back(messageJSON(r, e));
    json o = {{"agents", std::move(agents)},
              {"slots", std::move(slots)},
              {"queue", std::move(queue)},
              {"messages", std::move(messages)},
              {"seq", s.seq}};
    if (s.released) o["released"] = *s.released;
    return o;
}

// Compact, sorted keys, invalid UTF-8 replaced rather than thrown on.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::optional<json> parse(std::string_view bytes) {
    json value = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

} // namespace

std::optional<TimePoint> parseDate(std::string_view text) { return Time::parseISO8601Strict(text); }

json toJSON(const ProcessIdentity& identity) {
    return {{"pid", identity.pid}, {"seconds", identity.seconds}, {"microseconds", identity.microseconds}};
}

std::optional<ProcessIdentity> identityFromJSON(const json& value) {
    if (!value.is_object()) return std::nullopt;
    ProcessIdentity identity;
    int64_t seconds = 0, microseconds = 0;
    if (!readInt32(value, "pid", identity.pid) || !readInt64(value, "seconds", seconds) ||
        !readInt64(value, "microseconds", microseconds))
        return std::nullopt;
    identity.seconds = seconds;
    identity.microseconds = microseconds;
    return identity;
}

json toJSON(const HubState& state) {
    Encoder e;
    return stateJSON(state, e);
}

std::optional<HubState> stateFromJSON(const json& o) {
    if (!o.is_object()) return std::nullopt;
    HubState s;
    s.released.reset();
    if (!readList(o, "agents", s.agents, agentFromJSON) || !readList(o, "slots", s.slots, slotFromJSON) ||
        !readList(o, "queue", s.queue, queueEntryFromJSON) || !readList(o, "messages", s.messages, messageFromJSON) ||
        !readOptStringList(o, "released", s.released) || !readInt64(o, "seq", s.seq))
        return std::nullopt;
    return s;
}

std::optional<std::string> encode(const HubState& state) {
    Encoder e;
    json value = stateJSON(state, e);
    if (!e.ok) return std::nullopt;
    return dump(value);
}

std::optional<HubState> decodeState(std::string_view bytes) {
    const auto value = parse(bytes);
    if (!value) return std::nullopt;
    return stateFromJSON(*value);
}

std::optional<std::string> encode(const AgentPolicy& policy) {
    return dump(json{{"level", std::string(AgentPolicy::rawValue(policy.level))},
                     {"allowOwnOrphanStopWhenShort", policy.allowOwnOrphanStopWhenShort}});
}

std::optional<AgentPolicy> decodePolicy(std::string_view bytes) {
    const auto value = parse(bytes);
    if (!value || !value->is_object()) return std::nullopt;
    std::string level;
    std::optional<bool> allow;
    if (!readString(*value, "level", level) || !readOptBool(*value, "allowOwnOrphanStopWhenShort", allow) || !allow)
        return std::nullopt;
    const auto parsed = AgentPolicy::fromRaw(level);
    if (!parsed) return std::nullopt;
    return AgentPolicy{*parsed, *allow};
}

} // namespace HubJSON

} // namespace tolvane
