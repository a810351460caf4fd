// Facts about the machine that the plain kernel counters do not give: the
// internal disk, the model year in the marketing name, the architecture, the
// full kernel version, the installed developer tools and the thermal state.
#pragma once

#include "platform/Root.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

// One installed developer tool.
struct ToolInfo {
    std::string name;
    std::optional<std::string> version; // absent when no file states it
    std::string path;                   // as in the tool table, never prefixed by a search root

    // {"name", "version" (left out when absent), "path"}.
    nlohmann::json toJSON() const;
    // "name" and "path" required; no value otherwise.
    static std::optional<ToolInfo> fromJSON(const nlohmann::json& json);

    bool operator==(const ToolInfo&) const = default;
};

// The thermal states the machine page shows, by raw value.
enum class ThermalState { nominal = 0, fair = 1, serious = 2, critical = 3 };

namespace MacDetails {

struct InternalDisk {
    std::optional<std::string> model;
    std::optional<std::string> medium; // "Solid State" or "Rotational"
    std::optional<bool> smart;         // NVMe drives always keep a SMART log
    bool operator==(const InternalDisk&) const = default;
};

// The first internal disk with a model decides all three values; an internal
// disk without one leaves model absent but its medium and SMART stand.
InternalDisk internalDisk(const platform::Root& root = platform::Root());

// The last number from 2000 to 2100 in the name ("… (14-inch, 2023)" → 2023).
std::optional<int> year(std::string_view modelName);

// The kernel's machine type ("x86_64", "aarch64"); absent when unknown.
std::optional<std::string> architecture(const platform::Root& root = platform::Root());

// Graphics cores: no source on Linux, always absent.
std::optional<int> gpuCores();

// Kernel version as major.minor.patch ("6.1.0"); patch 0 when the release has none.
std::string macOSFull(const platform::Root& root = platform::Root());

// One tool table entry: display name, candidate paths in order of preference,
// and where its version is written down (package names in the dpkg database,
// or a JSON file with a "version" key relative to the found path).
struct ToolApp {
    std::string name;
    std::vector<std::string> paths;
    std::vector<std::string> packages;
    std::string versionFile;
};
const std::vector<ToolApp>& toolApps();

// The build tools, checked after the table.
inline constexpr const char* buildToolsName = "Build Tools";
inline constexpr const char* buildToolsPath = "/usr/bin/cc";

// Installed tools in table order, the build tools last. Existence checks,
// version files and the dpkg database are read under `root`.
std::vector<ToolInfo> tools(const platform::Root& root = platform::Root());

// "nominal", "fair", "serious", "critical"; anything else (no reading) "unknown".
std::string thermalName(std::optional<int> rawState);
std::string thermalName(ThermalState state);
// The hottest thermal zone against its trip points; absent without zones.
std::optional<ThermalState> thermalState(const platform::Root& root = platform::Root());

} // namespace MacDetails
} // namespace tolvane

template <> struct std::hash<tolvane::ToolInfo> {
    size_t operator()(const tolvane::ToolInfo& t) const noexcept {
        std::hash<std::string> h;
        return h(t.name) * 31 + (t.version ? h(*t.version) : 7) * 17 + h(t.path);
    }
};
