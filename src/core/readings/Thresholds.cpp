// Limits, levels and the alert throttle.
#include "readings/Thresholds.hpp"

#include "base/Format.hpp"
#include "base/JSONReader.hpp"
#include "base/Localization.hpp"

namespace tolvane {

namespace Levels {
// Compares a snapshot with the user's limits to give each metric a level, and filters such levels
// down to the ones worth a notification. evaluate depends only on its inputs and the limits, while
// AlertThrottle::check compares its map with what it remembers from earlier calls, so one throttle
// object has to live across the checks. The rest converts levels, metrics and limits to and from
// their stored forms, and moves untouched limits to new defaults.
std::optional<Level> fromRaw(int raw) {
    switch (raw) {
    case 0: return Level::ok;
    case 1: return Level::warning;
    case 2: return Level::critical;
    default: return std::nullopt;
    }
}
} // namespace Levels

namespace Metrics {

std::string_view rawValue(Metric metric) {
    switch (metric) {
    case Metric::pressure: return "pressure";
    case Metric::swap: return "swap";
    case Metric::disk: return "disk";
    case Metric::load: return "load";
    case Metric::claudeSessions: return "claudeSessions";
    case Metric::slowMac: return "slowMac";
    }
    return "pressure";
}

std::optional<Metric> fromRaw(std::string_view raw) {
    for (Metric m : all)
        if (rawValue(m) == raw) return m;
    return std::nullopt;
}

std::string name(Metric metric) {
    switch (metric) {
    case Metric::pressure: return translate("TolvaneCore", "Áp lực bộ nhớ");
    case Metric::swap: return "Swap";
    case Metric::disk: return translate("TolvaneCore", "Ổ đĩa");
    case Metric::load: return translate("TolvaneCore", "Tải CPU");
    case Metric::claudeSessions: return translate("TolvaneCore", "Phiên Claude Code");
    case Metric::slowMac: return translate("TolvaneCore", "Máy chậm");
    }
    return {};
}

} // namespace Metrics

void to_json(nlohmann::json& j, Level level) { j = Levels::rawValue(level); }

void from_json(const nlohmann::json& j, Level& level) {
    if (!j.is_number_integer()) throw nlohmann::json::type_error::create(302, "level is not an integer", &j);
    const auto raw = j.get<long long>();
    // The range is tested on the wide value before narrowing; otherwise a number such as
    // 4294967296 could become 0 as an int and pass for ok.
    auto parsed = raw >= 0 && raw <= 2 ? Levels::fromRaw(int(raw)) : std::nullopt;
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown level", &j);
    level = *parsed;
}

void to_json(nlohmann::json& j, Metric metric) { j = std::string(Metrics::rawValue(metric)); }

void from_json(const nlohmann::json& j, Metric& metric) {
    if (!j.is_string()) throw nlohmann::json::type_error::create(302, "metric is not a text", &j);
    auto parsed = Metrics::fromRaw(j.get_ref<const std::string&>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown metric", &j);
    metric = *parsed;
}

namespace {

// Red is tested first because a value past red is normally past yellow too. Both limits are
// inclusive: with 3 and 6, a value of 3 is a warning and 6 is critical.
Level rising(double value, double yellow, double red) {
    if (value >= red) return Level::critical;
    if (value >= yellow) return Level::warning;
    return Level::ok;
}

} // namespace

std::map<Metric, Level> Thresholds::evaluate(const SystemSnapshot& snapshot, int sessionCount) const {
    const double swap = double(snapshot.swap.used) / Format::GB;
    const double free = double(snapshot.disk.free) / Format::GB;
    const double m5 = snapshot.load.m5;
    const MemoryPressure p = snapshot.pressure;

    std::map<Metric, Level> out;
    out[Metric::pressure] = p == MemoryPressure::critical  ? Level::critical
                            : p == MemoryPressure::warning ? Level::warning
                                                           : Level::ok;
    out[Metric::swap] = rising(swap, swapYellowGB, swapRedGB);
    // Free space runs the other way, less being worse, so rising does not fit. With limits 40 and
    // 20, exactly 40 GB is a warning and 20 GB critical.
    out[Metric::disk] = free <= diskFreeRedGB ? Level::critical : free <= diskFreeYellowGB ? Level::warning : Level::ok;
    out[Metric::load] = rising(m5, load5Yellow, load5Red);
    out[Metric::claudeSessions] = rising(double(sessionCount), double(sessionsYellow), double(sessionsRed));

    // Combines the signals, critical cases first. With the default limits, 7 GB of swap at load 10
    // and normal pressure stays ok, but at load 20 it is critical; load 32 is critical by itself.
    // A warning needs warning pressure, swap and load together.
    Level slow = Level::ok;
    if (p == MemoryPressure::critical) slow = Level::critical;
    else if (swap >= swapRedGB && m5 >= load5Yellow) slow = Level::critical;
    else if (m5 >= load5Red) slow = Level::critical;
    else if (p == MemoryPressure::warning && swap >= swapYellowGB && m5 >= load5Yellow) slow = Level::warning;
    out[Metric::slowMac] = slow;
    return out;
}

Thresholds Thresholds::adopting(const Thresholds& newDefaults, const Thresholds& previousDefaults) const {
    Thresholds out = *this;
    // A limit equal to the previous default counts as untouched. If the default goes from 6 to 8,
    // a 6 becomes 8 while a 7 stays, and a 6 the user typed in follows as well. The generic
    // parameter lets one lambda serve the double and the int fields.
    const auto follow = [&](auto Thresholds::*field) {
        if (this->*field == previousDefaults.*field) out.*field = newDefaults.*field;
    };
    // Each field needs its own line here; one left out would keep its old value when the defaults
    // change.
    follow(&Thresholds::swapYellowGB);
    follow(&Thresholds::swapRedGB);
    follow(&Thresholds::diskFreeYellowGB);
    follow(&Thresholds::diskFreeRedGB);
    follow(&Thresholds::load5Yellow);
    follow(&Thresholds::load5Red);
    follow(&Thresholds::sessionsYellow);
    follow(&Thresholds::sessionsRed);
    follow(&Thresholds::idleMinutes);
    return out;
}

nlohmann::json Thresholds::toJSON() const {
    return nlohmann::json{
        {"swapVangGB", swapYellowGB},  {"swapDoGB", swapRedGB},   {"oTrongVangGB", diskFreeYellowGB},
        {"oTrongDoGB", diskFreeRedGB}, {"tai5Vang", load5Yellow}, {"tai5Do", load5Red},
        {"phienVang", sessionsYellow}, {"phienDo", sessionsRed},  {"phutRanh", idleMinutes},
    };
}

std::optional<Thresholds> Thresholds::fromJSON(const nlohmann::json& json) {
    return JSONReader::decode(json, [](const JSONReader& r) {
        Thresholds t;
        // The keys must match those in toJSON letter for letter, since a single absent key makes
        // the whole result empty.
        t.swapYellowGB = r.required<double>("swapVangGB");
        t.swapRedGB = r.required<double>("swapDoGB");
        t.diskFreeYellowGB = r.required<double>("oTrongVangGB");
        t.diskFreeRedGB = r.required<double>("oTrongDoGB");
        t.load5Yellow = r.required<double>("tai5Vang");
        t.load5Red = r.required<double>("tai5Do");
        t.sessionsYellow = r.required<int>("phienVang");
        t.sessionsRed = r.required<int>("phienDo");
        t.idleMinutes = r.required<double>("phutRanh");
        return t;
    });
}

std::vector<std::pair<Metric, Level>> AlertThrottle::check(const std::map<Metric, Level>& levels, TimePoint now) {
    std::vector<std::pair<Metric, Level>> out;
    // Walks the full metric list, not the map, so a metric absent from the map is recorded as ok
    // and its next warning counts as a rise.
    for (Metric metric : Metrics::all) {
        auto it = levels.find(metric);
        const Level level = it == levels.end() ? Level::ok : it->second;
        auto previous = previousLevel_.find(metric);
        // On a metric's first check there is no earlier level, so anything above ok counts as a
        // rise.
        const bool isRising = previous != previousLevel_.end() ? previous->second < level : level > Level::ok;
        if (isRising) {
            auto sent = lastSent_.find(metric);
            // The interval is per metric, not per level: with 1800 s, a warning sent at 0 also
            // holds back a rise to critical at 900.
            const bool heldBack = sent != lastSent_.end() && now - sent->second < interval_;
            if (!heldBack) {
                out.emplace_back(metric, level);
                lastSent_[metric] = now;
            }
        }
        // Stored even when the notice was held back, so a level that merely stays high is not
        // reported once the interval ends; it takes a new rise.
        previousLevel_[metric] = level;
    }
    return out;
}

} // namespace tolvane
