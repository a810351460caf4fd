// The stored hardware inventory and its JSON form.
#include "inventory/HardwareInfo.hpp"

#include "base/Format.hpp"
#include "base/Numbers.hpp"

#include <cmath>
#include <limits>

namespace tolvane {

int HardwareInfo::ramGB() const { return Numbers::toInt(std::round(double(ramBytes) / Format::GB)); }

std::string HardwareInfo::summary() const { return modelName + ", " + Numbers::formatInteger(ramGB()) + " GB"; }

nlohmann::json HardwareInfo::toJSON() const {
    nlohmann::json j{
        {"schema", schema},
        {"scannedAt", Time::iso8601(scannedAt)},
        {"model", model},
        {"modelName", modelName},
        {"chip", chip},
        {"appleSilicon", appleSilicon},
        {"performanceCores", performanceCores},
        {"efficiencyCores", efficiencyCores},
        {"totalCores", totalCores},
        {"ramBytes", ramBytes},
        {"diskBytes", diskBytes},
        {"diskInternal", diskInternal},
        {"diskFormat", diskFormat},
        {"macOSVersion", macOSVersion},
        {"tools", tools},
    };
    if (modelYear) j["modelYear"] = *modelYear;
    if (architecture) j["architecture"] = *architecture;
    if (gpuCores) j["gpuCores"] = *gpuCores;
    if (memoryType) j["memoryType"] = *memoryType;
    if (macOSFull) j["macOSFull"] = *macOSFull;
    if (macOSBuild) j["macOSBuild"] = *macOSBuild;
    if (diskModel) j["diskModel"] = *diskModel;
    if (diskMedium) j["diskMedium"] = *diskMedium;
    if (smartCapable) j["smartCapable"] = *smartCapable;
    if (toolDetails) {
        nlohmann::json list = nlohmann::json::array();
        for (const ToolInfo& t : *toolDetails) list.push_back(t.toJSON());
        j["toolDetails"] = std::move(list);
    }
    return j;
}

namespace {

// Reads one key; `required` keys must be present, optional keys may be missing
// or null. A present value of the wrong type fails the whole decoding.
class Reader {
  public:
    explicit Reader(const nlohmann::json& j) : j_(j) {}
    bool ok = true;

    const nlohmann::json* find(const char* key, bool required) {
        auto it = j_.find(key);
        if (it == j_.end() || (!required && it->is_null())) {
            if (required) ok = false;
            return nullptr;
        }
        return &*it;
    }

    std::optional<std::string> text(const char* key, bool required) {
        const nlohmann::json* v = find(key, required);
        if (!v) return std::nullopt;
        if (!v->is_string()) return fail<std::string>();
        return v->get<std::string>();
    }
    std::optional<bool> boolean(const char* key, bool required) {
        const nlohmann::json* v = find(key, required);
        if (!v) return std::nullopt;
        if (!v->is_boolean()) return fail<bool>();
        return v->get<bool>();
    }
    std::optional<int> integer(const char* key, bool required) {
        const nlohmann::json* v = find(key, required);
        if (!v) return std::nullopt;
        if (v->is_number_unsigned()) {
            const auto n = v->get<unsigned long long>();
            if (n > unsigned(std::numeric_limits<int>::max())) return fail<int>();
            return int(n);
        }
        if (!v->is_number_integer()) return fail<int>();
        const auto n = v->get<long long>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return fail<int>();
        return int(n);
    }
    std::optional<uint64_t> unsignedInteger(const char* key, bool required) {
        const nlohmann::json* v = find(key, required);
        if (!v) return std::nullopt;
        if (v->is_number_unsigned()) return v->get<uint64_t>();
        if (v->is_number_integer() && v->get<long long>() >= 0) return uint64_t(v->get<long long>());
        return fail<uint64_t>();
    }

  private:
    template <typename T> std::optional<T> fail() {
        ok = false;
        return std::nullopt;
    }
    const nlohmann::json& j_;
};

} // namespace

std::optional<HardwareInfo> HardwareInfo::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    Reader r(json);
    HardwareInfo h;
    h.schema = r.integer("schema", true).value_or(0);
    auto scanned = r.text("scannedAt", true);
    h.model = r.text("model", true).value_or("");
    h.modelName = r.text("modelName", true).value_or("");
    h.chip = r.text("chip", true).value_or("");
    h.appleSilicon = r.boolean("appleSilicon", true).value_or(false);
    h.performanceCores = r.integer("performanceCores", true).value_or(0);
    h.efficiencyCores = r.integer("efficiencyCores", true).value_or(0);
    h.totalCores = r.integer("totalCores", true).value_or(0);
    h.ramBytes = r.unsignedInteger("ramBytes", true).value_or(0);
    h.diskBytes = r.unsignedInteger("diskBytes", true).value_or(0);
    h.diskInternal = r.boolean("diskInternal", true).value_or(true);
    h.diskFormat = r.text("diskFormat", true).value_or("");
    h.macOSVersion = r.text("macOSVersion", true).value_or("");
    if (const nlohmann::json* tools = r.find("tools", true)) {
        if (!tools->is_array()) return std::nullopt;
        for (const auto& t : *tools) {
            if (!t.is_string()) return std::nullopt;
            h.tools.push_back(t.get<std::string>());
        }
    }
    h.modelYear = r.integer("modelYear", false);
    h.architecture = r.text("architecture", false);
    h.gpuCores = r.integer("gpuCores", false);
    h.memoryType = r.text("memoryType", false);
    h.macOSFull = r.text("macOSFull", false);
    h.macOSBuild = r.text("macOSBuild", false);
    h.diskModel = r.text("diskModel", false);
    h.diskMedium = r.text("diskMedium", false);
    h.smartCapable = r.boolean("smartCapable", false);
    if (const nlohmann::json* details = r.find("toolDetails", false)) {
        if (!details->is_array()) return std::nullopt;
        std::vector<ToolInfo> list;
        for (const auto& t : *details) {
            auto info = ToolInfo::fromJSON(t);
            if (!info) return std::nullopt;
            list.push_back(std::move(*info));
        }
        h.toolDetails = std::move(list);
    }
    if (!r.ok || !scanned) return std::nullopt;
    auto when = Time::parseISO8601(*scanned);
    if (!when) return std::nullopt;
    h.scannedAt = *when;
    return h;
}

} // namespace tolvane
