// The records of the agent hub and their JSON form.
#include "hub/HubRecords.hpp"

#include "hub/HubStateCodec.hpp"

#include "base/JSONReader.hpp"
#include "base/Localization.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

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

std::string label(std::string_view raw) {
    const auto kind = fromRaw(raw);
    if (!kind) return std::string(raw);
    switch (*kind) {
    case HeavyKind::xcodeBuild: return translate("TolvaneCore", "build Xcode");
    case HeavyKind::swiftBuild: return translate("TolvaneCore", "build Swift");
    case HeavyKind::gradle: return translate("TolvaneCore", "build Gradle");
    case HeavyKind::simulator: return translate("TolvaneCore", "máy giả lập");
    case HeavyKind::docker: return translate("TolvaneCore", "Docker");
    case HeavyKind::npmBuild: return translate("TolvaneCore", "build npm");
    case HeavyKind::tests: return translate("TolvaneCore", "chạy test");
    case HeavyKind::other: return translate("TolvaneCore", "việc khác");
    }
    return std::string(raw);
}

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

namespace {

bool writable(TimePoint t) { return std::isfinite(t) && std::fabs(t) <= 1e14; }

std::string dateText(TimePoint t) { return writable(t) ? Time::iso8601(t) : std::string(); }

bool datesWritable(const HubState& s) {
    for (const auto& r : s.agents)
        if (!writable(r.registeredAt) || !writable(r.lastSeen)) return false;
    for (const auto& r : s.slots)
        if (!writable(r.acquiredAt) || !writable(r.expiresAt)) return false;
    for (const auto& r : s.queue)
        if (!writable(r.since) || (r.lastAsked && !writable(*r.lastAsked))) return false;
    for (const auto& r : s.messages)
        if (!writable(r.at)) return false;
    return true;
}

template <typename T> json list(const std::vector<T>& records) {
    json out = json::array();
    for (const T& r : records) out.push_back(r.toJSON());
    return out;
}

// Compact, sorted keys, invalid UTF-8 replaced rather than thrown on.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

} // namespace

json AgentRecord::toJSON() const {
    json o = {{"id", id},
              {"tool", tool},
              {"project", project},
              {"pid", pid},
              {"registeredAt", dateText(registeredAt)},
              {"lastSeen", dateText(lastSeen)}};
    if (task) o["task"] = *task;
    if (mcp) o["mcp"] = HubJSON::toJSON(*mcp);
    if (session) o["session"] = HubJSON::toJSON(*session);
    return o;
}

std::optional<AgentRecord> AgentRecord::fromJSON(const json& value) {
    return JSONReader::decode(value, [](const JSONReader& r) {
        AgentRecord a;
        a.id = r.required<std::string>("id");
        a.tool = r.required<std::string>("tool");
        a.project = r.required<std::string>("project");
        a.task = r.optional<std::string>("task");
        a.pid = r.required<int32_t>("pid");
        a.registeredAt = r.date("registeredAt");
        a.lastSeen = r.date("lastSeen");
        a.mcp = r.optionalRecord<ProcessIdentity>("mcp", HubJSON::identityFromJSON);
        a.session = r.optionalRecord<ProcessIdentity>("session", HubJSON::identityFromJSON);
        return a;
    });
}

json SlotRecord::toJSON() const {
    json o = {{"id", id},
              {"agentID", agentID},
              {"kind", kind},
              {"acquiredAt", dateText(acquiredAt)},
              {"expiresAt", dateText(expiresAt)}};
    if (expiredBusy) o["expiredBusy"] = *expiredBusy;
    if (busyWith) o["busyWith"] = *busyWith;
    return o;
}

std::optional<SlotRecord> SlotRecord::fromJSON(const json& value) {
    return JSONReader::decode(value, [](const JSONReader& r) {
        SlotRecord s;
        s.id = r.required<std::string>("id");
        s.agentID = r.required<std::string>("agentID");
        s.kind = r.required<std::string>("kind");
        s.acquiredAt = r.date("acquiredAt");
        s.expiresAt = r.date("expiresAt");
        s.expiredBusy = r.optional<bool>("expiredBusy");
        s.busyWith = r.optional<std::vector<std::string>>("busyWith");
        return s;
    });
}

json QueueEntry::toJSON() const {
    json o = {{"agentID", agentID}, {"kind", kind}, {"since", dateText(since)}};
    if (lastAsked) o["lastAsked"] = dateText(*lastAsked);
    if (retryAfter) o["retryAfter"] = *retryAfter;
    return o;
}

std::optional<QueueEntry> QueueEntry::fromJSON(const json& value) {
    return JSONReader::decode(value, [](const JSONReader& r) {
        QueueEntry q;
        q.agentID = r.required<std::string>("agentID");
        q.kind = r.required<std::string>("kind");
        q.since = r.date("since");
        q.lastAsked = r.optionalDate("lastAsked");
        q.retryAfter = r.optional<int64_t>("retryAfter");
        return q;
    });
}

json AgentMessage::toJSON() const {
    json o = {{"seq", seq}, {"from", from}, {"text", text}, {"at", dateText(at)}};
    if (to) o["to"] = *to;
    return o;
}

std::optional<AgentMessage> AgentMessage::fromJSON(const json& value) {
    return JSONReader::decode(value, [](const JSONReader& r) {
        AgentMessage m;
        m.seq = r.required<int64_t>("seq");
        m.from = r.required<std::string>("from");
        m.to = r.optional<std::string>("to");
        m.text = r.required<std::string>("text");
        m.at = r.date("at");
        return m;
    });
}

json HubState::toJSON() const {
    json o = {{"agents", list(agents)},
              {"slots", list(slots)},
              {"queue", list(queue)},
              {"messages", list(messages)},
              {"seq", seq}};
    if (released) o["released"] = *released;
    return o;
}

std::optional<HubState> HubState::fromJSON(const json& value) {
    return JSONReader::decode(value, [](const JSONReader& r) {
        HubState s;
        s.agents = r.records<AgentRecord>("agents");
        s.slots = r.records<SlotRecord>("slots");
        s.queue = r.records<QueueEntry>("queue");
        s.messages = r.records<AgentMessage>("messages");
        s.released = r.optional<std::vector<std::string>>("released");
        s.seq = r.required<int64_t>("seq");
        // Ids are "a<seq>"; a sequence no writer could have reached (negative, or
        // past the integers a JSON number holds exactly) is damage, and
        // counting on from it would overflow.
        if (s.seq < 0 || s.seq > HubState::maxSequence) JSONReader::damaged("seq", "out of range");
        return s;
    });
}

json AgentPolicy::toJSON() const {
    return {{"level", std::string(rawValue(level))}, {"allowOwnOrphanStopWhenShort", allowOwnOrphanStopWhenShort}};
}

std::optional<AgentPolicy> AgentPolicy::fromJSON(const json& value) {
    return JSONReader::decode(value, [](const JSONReader& r) {
        const auto level = fromRaw(r.required<std::string>("level"));
        if (!level) JSONReader::damaged("level", "unknown level");
        return AgentPolicy{*level, r.required<bool>("allowOwnOrphanStopWhenShort")};
    });
}

namespace HubJSON {

std::optional<TimePoint> parseDate(std::string_view text) { return Time::parseISO8601Strict(text); }

json toJSON(const ProcessIdentity& identity) {
    json j{{"pid", identity.pid}, {"seconds", identity.seconds}, {"microseconds", identity.microseconds}};
    if (identity.ticks && std::in_range<int64_t>(*identity.ticks)) j["ticks"] = *identity.ticks;
    return j;
}

std::optional<ProcessIdentity> identityFromJSON(const json& value) {
    return JSONReader::decode(value, [](const JSONReader& r) {
        ProcessIdentity identity;
        identity.pid = r.required<int32_t>("pid");
        identity.seconds = r.required<int64_t>("seconds");
        identity.microseconds = r.required<int64_t>("microseconds");
        // Absent in records of older builds, which are then compared by their time.
        if (const auto ticks = r.optional<int64_t>("ticks")) {
            if (*ticks < 0) JSONReader::damaged("ticks", "negative");
            identity.ticks = uint64_t(*ticks);
        }
        return identity;
    });
}

std::optional<std::string> encode(const HubState& state) {
    if (!datesWritable(state)) return std::nullopt;
    if (auto text = HubStateCodec::write(state)) return text;
    return dump(state.toJSON());
}

void truncateDates(HubState& state) {
    // Whole seconds as Time::iso8601 writes them; a date that can't be written stays as it is.
    auto cut = [](TimePoint& t) {
        if (writable(t)) t = std::floor(t);
    };
    for (auto& r : state.agents) {
        cut(r.registeredAt);
        cut(r.lastSeen);
    }
    for (auto& r : state.slots) {
        cut(r.acquiredAt);
        cut(r.expiresAt);
    }
    for (auto& r : state.queue) {
        cut(r.since);
        if (r.lastAsked) cut(*r.lastAsked);
    }
    for (auto& r : state.messages) cut(r.at);
}

std::optional<HubState> decodeState(std::string_view bytes) {
    if (auto state = HubStateCodec::read(bytes)) return state;
    const auto value = JSONReader::parse(bytes);
    if (!value) return std::nullopt;
    return HubState::fromJSON(*value);
}

std::optional<std::string> encode(const AgentPolicy& policy) { return dump(policy.toJSON()); }

std::optional<AgentPolicy> decodePolicy(std::string_view bytes) {
    const auto value = JSONReader::parse(bytes);
    if (!value) return std::nullopt;
    return AgentPolicy::fromJSON(*value);
}

} // namespace HubJSON

} // namespace tolvane
