// The stored hardware inventory and its JSON form.
#include "inventory/HardwareInfo.hpp"

#include "base/Format.hpp"
#include "base/JSONReader.hpp"
#include "base/Numbers.hpp"

#include <cmath>

namespace tolvane {

// Rounds to the nearest whole number instead of cutting, so 15.6 units of Format::GB show as 16.
int HardwareInfo::ramGB() const { return Numbers::toInt(std::round(double(ramBytes) / Format::GB)); }

std::string HardwareInfo::summary() const { return modelName + ", " + Numbers::formatInteger(ramGB()) + " GB"; }

// The keys and value kinds here must stay in step with fromJSON(). The fields in this first block
// are always written because reading requires them.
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
    // An absent value leaves its key out instead of writing null, so a reader can tell "unknown"
    // from a real value such as 0 or false.
    if (modelYear) j["modelYear"] = *modelYear;
    if (architecture) j["architecture"] = *architecture;
    if (gpuCores) j["gpuCores"] = *gpuCores;
    if (memoryType) j["memoryType"] = *memoryType;
    if (macOSFull) j["macOSFull"] = *macOSFull;
    if (macOSBuild) j["macOSBuild"] = *macOSBuild;
    if (diskModel) j["diskModel"] = *diskModel;
    if (diskMedium) j["diskMedium"] = *diskMedium;
    if (smartCapable) j["smartCapable"] = *smartCapable;
    // An empty list is written as [], which keeps it distinct from a missing one.
    if (toolDetails) {
        nlohmann::json list = nlohmann::json::array();
        for (const ToolInfo& t : *toolDetails) list.push_back(t.toJSON());
        j["toolDetails"] = std::move(list);
    }
    return j;
}

std::optional<HardwareInfo> HardwareInfo::fromJSON(const nlohmann::json& json) {
    return JSONReader::decode(json, [](const JSONReader& r) {
        HardwareInfo h;
        // The number is taken as stored and not compared with anything here, so a caller that
        // depends on a certain schema has to check it.
        h.schema = r.required<int>("schema");
        // Any form Time::parseISO8601 takes, not only the whole-second one written.
        const auto scannedAt = Time::parseISO8601(r.required<std::string>("scannedAt"));
        // The next line dereferences the date, so this relies on damaged() not returning.
        if (!scannedAt) JSONReader::damaged("scannedAt", "not a date");
        h.scannedAt = *scannedAt;
        h.model = r.required<std::string>("model");
        h.modelName = r.required<std::string>("modelName");
        h.chip = r.required<std::string>("chip");
        h.appleSilicon = r.required<bool>("appleSilicon");
        h.performanceCores = r.required<int>("performanceCores");
        h.efficiencyCores = r.required<int>("efficiencyCores");
        h.totalCores = r.required<int>("totalCores");
        h.ramBytes = r.required<uint64_t>("ramBytes");
        h.diskBytes = r.required<uint64_t>("diskBytes");
        h.diskInternal = r.required<bool>("diskInternal");
        h.diskFormat = r.required<std::string>("diskFormat");
        h.macOSVersion = r.required<std::string>("macOSVersion");
        h.tools = r.required<std::vector<std::string>>("tools");
        // From here on a missing key is accepted and leaves the field empty. A newly added field
        // belongs in this group, and in the conditional part of toJSON(), if inventories already
        // stored without it are still to load; with required() they would count as damaged.
        h.modelYear = r.optional<int>("modelYear");
        h.architecture = r.optional<std::string>("architecture");
        h.gpuCores = r.optional<int>("gpuCores");
        h.memoryType = r.optional<std::string>("memoryType");
        h.macOSFull = r.optional<std::string>("macOSFull");
        h.macOSBuild = r.optional<std::string>("macOSBuild");
        h.diskModel = r.optional<std::string>("diskModel");
        h.diskMedium = r.optional<std::string>("diskMedium");
        h.smartCapable = r.optional<bool>("smartCapable");
        // Each element is decoded as a ToolInfo, the counterpart of the ToolInfo::toJSON() calls
        // made when writing.
        h.toolDetails = r.optionalRecords<ToolInfo>("toolDetails");
        return h;
    });
}

} // namespace tolvane
