// The records of the agent hub and their JSON form.
#include "hub/HubRecords.hpp"

#include "base/JSONReader.hpp"
#include "base/Localization.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace tolvane {

using json = nlohmann::json;

namespace HeavyKinds {

// Converts the hub's records to and from JSON and holds the checks a decoded state must pass. Both
// directions walk one field list per record, HubFields::fields, with a visitor: Writer fills a
// JSON object and Reader fills a record through JSONReader, each recursing into nested records and
// lists. A HubState is also checked for a sound sequence and unique ids before it is returned.
// AgentPolicy is converted by hand, and the enums travel as the fixed names given by the rawValue
// functions.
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
    // Reached only by a value outside the enumerators, such as one cast from an integer. With no
    // default label above, the compiler can warn when a new kind lacks its case.
    return "other";
}

// Searches by way of rawValue, so the names are spelled in one place. The match is exact: "gradle"
// is found, "Gradle" is not.
std::optional<HeavyKind> fromRaw(std::string_view raw) {
    for (HeavyKind kind : all)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

// HeavyJobAdvisor::advise makes the same comparison itself, so a second light kind would have to
// be added in both places.
bool isHeavy(HeavyKind kind) { return kind != HeavyKind::other; }

std::string label(std::string_view raw) {
    const auto kind = fromRaw(raw);
    // A name this code doesn't know is shown as it stands instead of being dropped.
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

// The end is exclusive, and the two hours count from acquiredAt, not from the expiry. Acquired at
// 0 and expiring at 1800, a slot is active at 1799, expired from 1800 and overdue from 7200.
// Expiry is tested first, so a lease running to 9000 is still active at 8000 and goes straight to
// overdue.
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

// An unknown level gives nullopt, not a default, so that fromJSON can report it as damage.
std::optional<AgentPolicy::Level> AgentPolicy::fromRaw(std::string_view raw) {
    for (Level level : allLevels)
        if (rawValue(level) == raw) return level;
    return std::nullopt;
}

namespace {

std::string dateText(TimePoint t) { return HubJSON::writable(t) ? Time::iso8601(t) : std::string(); }

// Compact, sorted keys, invalid UTF-8 replaced rather than thrown on.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// ---- The general route, walking the records' field lists ----------------------

template <class R> json recordJSON(const R& record);

// The branch is chosen at compile time from the member's type. An empty record list becomes [],
// not null, because the array is created before the loop.
template <class M> json valueJSON(const M& value) {
    if constexpr (HubFields::Record<M>) {
        return recordJSON(value);
    } else if constexpr (HubFields::isRecordList<M>) {
        json out = json::array();
        for (const auto& element : value) out.push_back(recordJSON(element));
        return out;
    } else {
        return value;
    }
}

// Each present field under its key.
struct Writer {
    json& out;
    // An empty optional writes no key at all, while an empty list still gets its key.
    template <class M> void operator()(std::string_view key, const M& member) {
        if constexpr (HubFields::isOptional<M>) {
            if (member) out[std::string(key)] = valueJSON(*member);
        } else {
            out[std::string(key)] = valueJSON(member);
        }
    }
    // The Date tag picks this overload. A TimePoint is a plain number to the compiler, so without
    // the tag it would be written as one instead of as ISO text.
    template <class M> void operator()(std::string_view key, const M& member, HubFields::Date) {
        if constexpr (HubFields::isOptional<M>) {
            if (member) out[std::string(key)] = dateText(*member);
        } else {
            out[std::string(key)] = dateText(member);
        }
    }
};

// Starts from an explicit object, so a record whose optionals are all empty gives {} and not null.
template <class R> json recordJSON(const R& record) {
    json out = json::object();
    Writer writer{out};
    HubFields::fields(record, writer);
    return out;
}

// Declared ahead because Reader passes it on for nested records, while its own body needs Reader.
template <class R> std::optional<R> recordFromJSON(const json& value);

// Each field from its key, as JSONReader judges it.
struct Reader {
    const JSONReader& r;
    // The member's type decides how strict the read is: an optional goes through the optional
    // calls, a plain value through required. Optionals are tested first so that an optional record
    // is unwrapped to its value type before the record test.
    template <class M> void operator()(std::string_view key, M& member) {
        if constexpr (HubFields::isOptional<M>) {
            using V = typename M::value_type;
            if constexpr (HubFields::Record<V>) member = r.optionalRecord<V>(key, recordFromJSON<V>);
            else member = r.optional<V>(key);
        } else if constexpr (HubFields::Record<M>) {
            member = r.record<M>(key, recordFromJSON<M>);
        } else if constexpr (HubFields::isRecordList<M>) {
            using V = typename M::value_type;
            member = r.records<V>(key, recordFromJSON<V>);
        } else {
            member = r.required<M>(key);
        }
    }
    void operator()(std::string_view key, TimePoint& member, HubFields::Date) { member = r.date(key); }
    void operator()(std::string_view key, std::optional<TimePoint>& member, HubFields::Date) {
        member = r.optionalDate(key);
    }
};

// The two state checks run once every field is filled, since they compare fields with each other.
// They sit under if constexpr because the other record types need not have these methods.
template <class R> std::optional<R> recordFromJSON(const json& value) {
    return JSONReader::decode(value, [](const JSONReader& r) {
        R record;
        Reader reader{r};
        HubFields::fields(record, reader);
        if constexpr (std::is_same_v<R, HubState>)
            if (!record.sequenceSound()) JSONReader::damaged("seq", "below a number in use or out of range");
        if constexpr (std::is_same_v<R, HubState>)
            if (!record.idsUnique()) JSONReader::damaged("", "an id or a message number stored twice");
        return record;
    });
}

} // namespace

// Reads "a12" as 12 and "s7" as 7; "a", "a-5" and "a12x" give nullopt. The digit test on the
// second character keeps from_chars from accepting a minus sign. A number too large for int64_t is
// reported as maxSequence + 1, which no sequence in range covers, so sequenceSound rejects it
// instead of passing it over as an id without a number.
std::optional<int64_t> HubState::idNumber(std::string_view id) {
    if (id.size() < 2 || (id[0] != 'a' && id[0] != 's') || id[1] < '0' || id[1] > '9') return std::nullopt;
    int64_t n = 0;
    const auto [end, error] = std::from_chars(id.data() + 1, id.data() + id.size(), n);
    if (error == std::errc::result_out_of_range) return HubState::maxSequence + 1;
    if (error != std::errc() || end != id.data() + id.size()) return std::nullopt;
    return n;
}

// Ids and message numbers share the counter seq, which must be at or above each one checked here,
// or a number still in use could be handed out again. With seq 12, an agent "a12" passes and "a13"
// fails.
bool HubState::sequenceSound() const {
    if (!sequenceInRange()) return false;
    // An id of another shape carries no number that could clash, so it passes.
    const auto covered = [this](std::string_view id) {
        const auto n = idNumber(id);
        return !n || *n <= seq;
    };
    for (const auto& agent : agents)
        if (!covered(agent.id)) return false;
    for (const auto& slot : slots)
        if (!covered(slot.id) || !covered(slot.agentID)) return false;
    for (const auto& entry : queue)
        if (!covered(entry.agentID)) return false;
    // `to` is left out: a note may be addressed to a tool, a project or an
    // id not handed out yet.
    for (const auto& message : messages)
        if (message.seq < 1 || message.seq > seq || !covered(message.from)) return false;
    // Released ids were handed out too, so they count although nothing else may hold them; an
    // absent list has nothing to check.
    if (released)
        for (const auto& id : *released)
            if (!covered(id)) return false;
    return true;
}

namespace {

// Whether no two of `items` share a key(item).
template <class T, class Key> bool distinct(const std::vector<T>& items, Key key) {
    // items.front() stands inside decltype and is never evaluated, so an empty vector is fine.
    // Sorting the copied keys brings equal ones together without disturbing the order of the
    // records: 3, 1, 3 becomes 1, 3, 3 and the answer is false.
    std::vector<std::decay_t<decltype(key(items.front()))>> keys;
    keys.reserve(items.size());
    for (const T& item : items) keys.push_back(key(item));
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

} // namespace

bool HubState::idsUnique() const {
    // The views point into the records themselves, so the lambda must take each record by
    // reference; a copy would leave them dangling.
    const auto id = [](const auto& record) { return std::string_view(record.id); };
    return distinct(agents, id) && distinct(slots, id) &&
           distinct(messages, [](const AgentMessage& m) { return m.seq; });
}

// The templates are local to this file, and these members give other files access to them. A new
// field belongs in the record's field list, which changes both directions at once.
json AgentRecord::toJSON() const { return recordJSON(*this); }
std::optional<AgentRecord> AgentRecord::fromJSON(const json& value) { return recordFromJSON<AgentRecord>(value); }

json SlotRecord::toJSON() const { return recordJSON(*this); }
std::optional<SlotRecord> SlotRecord::fromJSON(const json& value) { return recordFromJSON<SlotRecord>(value); }

json QueueEntry::toJSON() const { return recordJSON(*this); }
std::optional<QueueEntry> QueueEntry::fromJSON(const json& value) { return recordFromJSON<QueueEntry>(value); }

json AgentMessage::toJSON() const { return recordJSON(*this); }
std::optional<AgentMessage> AgentMessage::fromJSON(const json& value) { return recordFromJSON<AgentMessage>(value); }

json HubState::toJSON() const { return recordJSON(*this); }
std::optional<HubState> HubState::fromJSON(const json& value) { return recordFromJSON<HubState>(value); }

json AgentPolicy::toJSON() const {
    return {{"level", std::string(rawValue(level))}, {"allowOwnOrphanStopWhenShort", allowOwnOrphanStopWhenShort}};
}

std::optional<AgentPolicy> AgentPolicy::fromJSON(const json& value) {
    return JSONReader::decode(value, [](const JSONReader& r) {
        const auto level = fromRaw(r.required<std::string>("level"));
        // The next line dereferences level, so this relies on damaged leaving the lambda and not
        // returning.
        if (!level) JSONReader::damaged("level", "unknown level");
        return AgentPolicy{*level, r.required<bool>("allowOwnOrphanStopWhenShort")};
    });
}

namespace HubJSON {

std::optional<TimePoint> parseDate(std::string_view text) { return Time::parseISO8601Strict(text); }

// Asked by both dateText and truncateDates, so a date outside the range is neither formatted nor
// rounded.
bool writable(TimePoint t) { return std::isfinite(t) && std::fabs(t) <= 1e14; }

void truncateDates(HubState& state) {
    // Whole seconds as Time::iso8601 writes them; a date that can't be written stays as it is.
    HubFields::forEachDate(state, [](TimePoint& t) {
        // Floor rounds towards the past on both sides of zero: 12.9 becomes 12 and -0.5 becomes
        // -1. Repeating it changes nothing, so unchangedWhenStored doesn't take a mere fraction of
        // a second for a change.
        if (writable(t)) t = std::floor(t);
    });
}

std::optional<std::string> encode(const AgentPolicy& policy) { return dump(policy.toJSON()); }

// Bytes that don't parse and JSON that is no valid policy both end as nullopt; the caller can't
// tell them apart.
std::optional<AgentPolicy> decodePolicy(std::string_view bytes) {
    const auto value = JSONReader::parse(bytes);
    if (!value) return std::nullopt;
    return AgentPolicy::fromJSON(*value);
}

} // namespace HubJSON

} // namespace tolvane
