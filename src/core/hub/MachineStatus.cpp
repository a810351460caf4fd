// The machine status shared with agents, and its file form.
#include "hub/MachineStatus.hpp"

#include "base/Numbers.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace tolvane {

using json = nlohmann::json;

int64_t MachineStatus::dataAge(TimePoint now) const {
    const double age = std::round(now - measuredAt); // std::round rounds half away from zero
    if (!(age > 0)) return 0;
    return Numbers::toInt64(age);
}

std::optional<bool> MachineStatus::strainedFrom(const std::optional<std::string>& pressure,
                                                std::optional<double> swapMBPerMin, double strainMB) {
    if (!pressure && !swapMBPerMin) return std::nullopt;
    if (pressure && *pressure != "normal") return true;
    if (swapMBPerMin && *swapMBPerMin >= strainMB) return true;
    return false;
}

namespace MachineStatusJSON {

namespace {

const json* field(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

bool number(const json* v, double& out) {
    if (!v || !v->is_number()) return false;
    out = v->get<double>();
    return std::isfinite(out);
}

bool optNumber(const json& o, const char* key, std::optional<double>& out) {
    const json* v = field(o, key);
    if (!v) return true;
    double value = 0;
    if (!number(v, value)) return false;
    out = value;
    return true;
}

bool text(const json* v, std::string& out) {
    if (!v || !v->is_string()) return false;
    out = v->get<std::string>();
    return true;
}

bool texts(const json* v, std::vector<std::string>& out) {
    if (!v || !v->is_array()) return false;
    for (const json& item : *v) {
        if (!item.is_string()) return false;
        out.push_back(item.get<std::string>());
    }
    return true;
}

bool finite(const std::optional<double>& value) { return !value || std::isfinite(*value); }

} // namespace

json toJSON(const MachineStatus& s) {
    json o = {{"measuredAt", Time::iso8601(s.measuredAt)},
              {"source", s.source},
              {"ramTotalGB", s.ramTotalGB},
              {"ramUsedPercent", s.ramUsedPercent},
              {"swapUsedGB", s.swapUsedGB},
              {"profile", s.profile},
              {"freezeWarningMBPerMin", s.freezeWarningMBPerMin},
              {"topGroups", s.topGroups},
              {"agentSessions", s.agentSessions}};
    if (s.swapMBPerMin) o["swapMBPerMin"] = *s.swapMBPerMin;
    if (s.pressure) o["pressure"] = *s.pressure;
    if (s.healthScore) o["healthScore"] = *s.healthScore;
    if (s.strained) o["strained"] = *s.strained;
    if (s.windowSeconds) o["windowSeconds"] = *s.windowSeconds;
    return o;
}

std::optional<MachineStatus> fromJSON(const json& o) {
    if (!o.is_object()) return std::nullopt;
    MachineStatus s;
    const json* at = field(o, "measuredAt");
    if (!at || !at->is_string()) return std::nullopt;
    const auto measuredAt = Time::parseISO8601Strict(at->get_ref<const std::string&>());
    if (!measuredAt) return std::nullopt;
    s.measuredAt = *measuredAt;
    if (!text(field(o, "source"), s.source) || !number(field(o, "ramTotalGB"), s.ramTotalGB) ||
        !number(field(o, "ramUsedPercent"), s.ramUsedPercent) || !number(field(o, "swapUsedGB"), s.swapUsedGB) ||
        !optNumber(o, "swapMBPerMin", s.swapMBPerMin) || !text(field(o, "profile"), s.profile) ||
        !number(field(o, "freezeWarningMBPerMin"), s.freezeWarningMBPerMin) ||
        !texts(field(o, "topGroups"), s.topGroups) || !texts(field(o, "agentSessions"), s.agentSessions) ||
        !optNumber(o, "windowSeconds", s.windowSeconds))
        return std::nullopt;
    if (const json* v = field(o, "pressure")) {
        if (!v->is_string()) return std::nullopt;
        s.pressure = v->get<std::string>();
    }
    if (const json* v = field(o, "healthScore")) {
        if (v->is_number_integer() && !v->is_number_unsigned()) s.healthScore = v->get<int64_t>();
        else if (v->is_number_unsigned() && v->get<uint64_t>() <= uint64_t(INT64_MAX))
            s.healthScore = int64_t(v->get<uint64_t>());
        else return std::nullopt;
    }
    if (const json* v = field(o, "strained")) {
        if (!v->is_boolean()) return std::nullopt;
        s.strained = v->get<bool>();
    }
    return s;
}

std::optional<std::string> encode(const MachineStatus& s) {
    // A NaN would be written as null and make the file unreadable for every reader.
    if (!std::isfinite(s.measuredAt) || !std::isfinite(s.ramTotalGB) || !std::isfinite(s.ramUsedPercent) ||
        !std::isfinite(s.swapUsedGB) || !std::isfinite(s.freezeWarningMBPerMin) || !finite(s.swapMBPerMin) ||
        !finite(s.windowSeconds))
        return std::nullopt;
    return toJSON(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<MachineStatus> decode(std::string_view bytes) {
    json value = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return fromJSON(value);
}

} // namespace MachineStatusJSON

} // namespace tolvane
