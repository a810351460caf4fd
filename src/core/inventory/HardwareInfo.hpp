// The machine's static inventory as stored in hardware.json: model, chip,
// cores, RAM, the start-up volume, the kernel version and the developer tools.
#pragma once

#include "inventory/MacDetails.hpp"
#include "base/Time.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

struct HardwareInfo {
    // Format version; every scan writes currentSchema.
    static constexpr int currentSchema = 2;

    int schema = currentSchema;
    TimePoint scannedAt = 0;
    std::string model;     // DMI product name, device-tree model, or "Linux"
    std::string modelName; // vendor and marketing name; the model when there is none
    std::string chip;
    bool appleSilicon = false; // an ARM (aarch64) processor
    int performanceCores = 0;
    int efficiencyCores = 0;
    int totalCores = 0;
    uint64_t ramBytes = 0;
    uint64_t diskBytes = 0;
    bool diskInternal = true;
    std::string diskFormat;   // file system type of "/"
    std::string macOSVersion; // kernel major.minor
    std::vector<std::string> tools;
    std::optional<int> modelYear;
    std::optional<std::string> architecture;
    std::optional<int> gpuCores;
    std::optional<std::string> memoryType; // never scanned; carried when a file holds it
    std::optional<std::string> macOSFull;  // kernel major.minor.patch
    std::optional<std::string> macOSBuild; // the whole kernel release
    std::optional<std::string> diskModel;
    std::optional<std::string> diskMedium;
    std::optional<bool> smartCapable;
    std::optional<std::vector<ToolInfo>> toolDetails;

    // RAM in whole GiB, halves away from zero (7.5 GiB gives 8).
    int ramGB() const;
    // "<modelName>, <ramGB> GB".
    std::string summary() const;

    // Every present field under its own name, absent optionals left out,
    // scannedAt as "YYYY-MM-DDTHH:MM:SSZ".
    nlohmann::json toJSON() const;
    // The 14 required keys must be present with the right types; optional keys
    // may be missing (or null); unknown keys are ignored.
    static std::optional<HardwareInfo> fromJSON(const nlohmann::json& json);

    bool operator==(const HardwareInfo&) const = default;
};

} // namespace tolvane

template <> struct std::hash<tolvane::HardwareInfo> {
    size_t operator()(const tolvane::HardwareInfo& h) const noexcept {
        return std::hash<std::string>()(h.toJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
};
