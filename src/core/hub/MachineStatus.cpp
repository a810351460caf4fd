// The machine status shared with agents, and its file form.
#include "hub/MachineStatus.hpp"

#include "base/JSONReader.hpp"
#include "base/Numbers.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace tolvane {

using json = nlohmann::json;

// The gap is rounded before its sign is tested, so 0.4 s gives 0 and 2.5 s gives 3.
int64_t MachineStatus::dataAge(TimePoint now) const {
    const double age = std::round(now - measuredAt); // std::round rounds half away from zero
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // here as 0 and never reaches the integer conversion. A measurement stamped later than now
    // gives 0 too.
    if (!(age > 0)) return 0;
    return Numbers::toInt64(age);
}

std::optional<bool> MachineStatus::strainedFrom(const std::optional<std::string>& pressure,
                                                std::optional<double> swapMBPerMin, double strainMB) {
    // Must come first: it keeps "nothing known" apart from the false at the end, which needs at
    // least one known reading.
    if (!pressure && !swapMBPerMin) return std::nullopt;
    if (pressure && *pressure != "normal") return true;
    // The threshold itself counts: with pressure "normal" and strainMB 20, a rate of 20 gives true
    // and 19 gives false.
    if (swapMBPerMin && *swapMBPerMin >= strainMB) return true;
    return false;
}

json MachineStatus::toJSON() const {
    json o = {{"measuredAt", Time::iso8601(measuredAt)},
              {"source", source},
              {"ramTotalGB", ramTotalGB},
              {"ramUsedPercent", ramUsedPercent},
              {"swapUsedGB", swapUsedGB},
              {"profile", profile},
              {"freezeWarningMBPerMin", freezeWarningMBPerMin},
              {"topGroups", topGroups},
              {"agentSessions", agentSessions}};
    // An absent optional leaves its key out instead of writing null, so a reader can tell "not
    // measured" from a real 0 or false.
    if (swapMBPerMin) o["swapMBPerMin"] = *swapMBPerMin;
    if (pressure) o["pressure"] = *pressure;
    if (healthScore) o["healthScore"] = *healthScore;
    if (strained) o["strained"] = *strained;
    if (windowSeconds) o["windowSeconds"] = *windowSeconds;
    return o;
}

std::optional<MachineStatus> MachineStatus::fromJSON(const json& value) {
    return JSONReader::decode(value, [](const JSONReader& r) {
        MachineStatus s;
        s.measuredAt = r.date("measuredAt");
        s.source = r.required<std::string>("source");
        s.ramTotalGB = r.required<double>("ramTotalGB");
        s.ramUsedPercent = r.required<double>("ramUsedPercent");
        s.swapUsedGB = r.required<double>("swapUsedGB");
        s.swapMBPerMin = r.optional<double>("swapMBPerMin");
        s.pressure = r.optional<std::string>("pressure");
        // Agents read this text as it stands: only the three levels may reach them.
        if (s.pressure && *s.pressure != "normal" && *s.pressure != "warning" && *s.pressure != "critical")
            JSONReader::damaged("pressure", "not a pressure level");
        s.healthScore = r.optional<int64_t>("healthScore");
        // Taken as written, not worked out again from pressure and rate, because the strain
        // threshold is not part of the file.
        s.strained = r.optional<bool>("strained");
        s.profile = r.required<std::string>("profile");
        s.freezeWarningMBPerMin = r.required<double>("freezeWarningMBPerMin");
        s.topGroups = r.required<std::vector<std::string>>("topGroups");
        s.agentSessions = r.required<std::vector<std::string>>("agentSessions");
        s.windowSeconds = r.optional<double>("windowSeconds");
        return s;
    });
}

namespace MachineStatusJSON {

namespace {
// An absent value passes, since toJSON writes no key for it.
bool finite(const std::optional<double>& value) { return !value || std::isfinite(*value); }
} // namespace

// A new floating-point field of the record needs its own test in this condition.
std::optional<std::string> encode(const MachineStatus& s) {
    // A NaN would be written as null and make the file unreadable for every reader.
    if (!std::isfinite(s.measuredAt) || !std::isfinite(s.ramTotalGB) || !std::isfinite(s.ramUsedPercent) ||
        !std::isfinite(s.swapUsedGB) || !std::isfinite(s.freezeWarningMBPerMin) || !finite(s.swapMBPerMin) ||
        !finite(s.windowSeconds))
        return std::nullopt;
    // With the replace handler, a byte that is not valid UTF-8 in a text such as a group name
    // becomes the replacement character; the default handler would throw.
    return s.toJSON().dump(-1, ' ', false, json::error_handler_t::replace);
}

// Text that is not JSON and JSON that is not a status both come back as no value, so the caller
// can't tell them apart.
std::optional<MachineStatus> decode(std::string_view bytes) {
    const auto value = JSONReader::parse(bytes);
    if (!value) return std::nullopt;
    return MachineStatus::fromJSON(*value);
}

} // namespace MachineStatusJSON

} // namespace tolvane
