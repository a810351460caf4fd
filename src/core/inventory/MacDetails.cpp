// Machine facts beyond the kernel counters, and the installed developer tools.
#include "inventory/MacDetails.hpp"

#include "base/Files.hpp"
#include "base/JSONReader.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "platform/InstalledFiles.hpp"
#include "platform/MachineFeeds.hpp"

namespace tolvane {

nlohmann::json ToolInfo::toJSON() const {
    nlohmann::json j{{"name", name}, {"path", path}};
    if (version) j["version"] = *version;
    return j;
}

std::optional<ToolInfo> ToolInfo::fromJSON(const nlohmann::json& json) {
    // The initialiser follows the order of the fields in ToolInfo (name, version, path), so
    // reordering the fields means reordering these values.
    return JSONReader::decode(json, [](const JSONReader& r) {
        return ToolInfo{r.required<std::string>("name"), r.optional<std::string>("version"),
                        r.required<std::string>("path")};
    });
}

namespace MacDetails {

namespace {

// Characters with a numeric value (decimal digits of every script, superscripts,
// fractions, Roman numerals, circled numbers …), so that "2023½" or Arabic-Indic
// digits form one run that does not parse as a plain year.
bool isNumeric(char32_t c) {
    // Both ends of a range are included, and a single character is written as a range with equal
    // ends. The last entries are not in ascending order (0x4E8C stands before 0x4E09), so the
    // lookup has to be linear; a binary search would miss some.
    static constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x30, 0x39},     {0xB2, 0xB3},     {0xB9, 0xB9},     {0xBC, 0xBE},       {0x660, 0x669},   {0x6F0, 0x6F9},
        {0x7C0, 0x7C9},   {0x966, 0x96F},   {0x9E6, 0x9EF},   {0xA66, 0xA6F},     {0xAE6, 0xAEF},   {0xB66, 0xB6F},
        {0xBE6, 0xBF2},   {0xC66, 0xC6F},   {0xCE6, 0xCEF},   {0xD66, 0xD78},     {0xE50, 0xE59},   {0xED0, 0xED9},
        {0xF20, 0xF33},   {0x1040, 0x1049}, {0x17E0, 0x17E9}, {0x1810, 0x1819},   {0x2070, 0x2070}, {0x2074, 0x2079},
        {0x2080, 0x2089}, {0x2150, 0x2189}, {0x2460, 0x249B}, {0x24EA, 0x24FF},   {0x2776, 0x2793}, {0x3007, 0x3007},
        {0x3021, 0x3029}, {0x3038, 0x303A}, {0x3192, 0x3195}, {0x3220, 0x3229},   {0x3248, 0x324F}, {0x3251, 0x325F},
        {0x3280, 0x3289}, {0x32B1, 0x32BF}, {0xFF10, 0xFF19}, {0x1D7CE, 0x1D7FF}, {0x4E00, 0x4E00}, {0x4E8C, 0x4E8C},
        {0x4E09, 0x4E09}, {0x56DB, 0x56DB}, {0x4E94, 0x4E94}, {0x516D, 0x516D},   {0x4E03, 0x4E03}, {0x516B, 0x516B},
        {0x4E5D, 0x4E5D}, {0x5341, 0x5341},
    };
    for (const auto& [first, last] : ranges)
        if (c >= first && c <= last) return true;
    return false;
}

} // namespace

InternalDisk internalDisk(const platform::Root& root) {
    InternalDisk out;
    // Every internal disk overwrites all three values, so they describe one disk and are never
    // mixed. The loop stops at the first disk with a model; if no internal disk has one, the last
    // internal disk's medium and SMART value remain.
    for (const platform::BlockDevice& d : platform::readBlockDevices(root)) {
        if (!d.internal) continue;
        out.model = d.model;
        out.medium =
            d.rotational ? std::optional<std::string>(*d.rotational ? "Rotational" : "Solid State") : std::nullopt;
        // Absent rather than false for other drives: not being NVMe does not show that a drive
        // lacks SMART.
        out.smart = d.nvme ? std::optional<bool>(true) : std::nullopt;
        if (out.model) break;
    }
    return out;
}

// Splits the name into runs of numeric characters and keeps the last run that is a year in range.
// In "(14-inch, 2023)" the run "14" is out of range and "2023" is kept; with both 2019 and 2021 in
// a name, 2021 wins.
std::optional<int> year(std::string_view modelName) {
    std::optional<int> last;
    size_t i = 0;
    while (i < modelName.size()) {
        size_t start = i;
        // decodeUTF8 moves `i` past the character it reads, which is why `start` is saved first
        // and why the loop has no increment of its own.
        char32_t c = Text::decodeUTF8(modelName, i);
        if (!isNumeric(c)) continue;
        bool plain = c >= '0' && c <= '9';
        // `end` marks the byte after the last numeric character, so the substring below covers the
        // run and nothing behind it.
        size_t end = i;
        while (i < modelName.size()) {
            size_t before = i;
            char32_t d = Text::decodeUTF8(modelName, i);
            if (!isNumeric(d)) {
                // Steps back over the character that ended the run, leaving it for the outer loop
                // to read.
                i = before;
                break;
            }
            plain = plain && d >= '0' && d <= '9';
            end = i;
        }
        if (!plain) continue; // digits of other scripts, fractions … do not parse
        auto value = Numbers::parseInteger(modelName.substr(start, end - start));
        // The whole run is the value, so "12023" is rejected as 12023 and not read as 2023. The
        // range check comes before the cast, so the value fits an int.
        if (value && *value >= 2000 && *value <= 2100) last = int(*value);
    }
    return last;
}

std::optional<std::string> architecture(const platform::Root& root) { return platform::machineName(root); }

std::optional<int> gpuCores() { return std::nullopt; }

std::string macOSFull(const platform::Root& root) {
    auto release = platform::kernelRelease(root);
    auto v = release ? platform::parseKernelRelease(*release) : std::nullopt;
    // A release that is missing or does not parse gives a placeholder, so the scan's macOSFull is
    // always filled in.
    if (!v) return "0.0.0";
    return Numbers::formatInteger(v->major) + "." + Numbers::formatInteger(v->minor) + "." +
           Numbers::formatInteger(v->patch);
}

const std::vector<ToolApp>& toolApps() {
    // Names and paths repeat those in HardwareScanner::toolPaths(). scan() takes `tools` from that
    // table and `toolDetails` from this one, so a tool added to only one of them appears in only
    // one of the two lists.
    static const std::vector<ToolApp> table = {
        {"Docker", {"/usr/bin/docker", "/usr/local/bin/docker", "/snap/bin/docker"}, {"docker-ce", "docker.io"}, ""},
        {"Podman", {"/usr/bin/podman", "/usr/local/bin/podman"}, {"podman"}, ""},
        {"Android Studio",
         {"/opt/android-studio", "/usr/local/android-studio", "/snap/android-studio/current"},
         {},
         "/product-info.json"},
    };
    return table;
}

std::vector<ToolInfo> tools(const platform::Root& root) {
    std::vector<ToolInfo> out;
    std::optional<std::string> dpkgStatus;
    // Kept apart from dpkgStatus so that a failed read, which leaves the optional empty, is not
    // tried again for the next tool. The database is read only once a tool that has package names
    // is found.
    bool dpkgRead = false;
    for (const ToolApp& app : toolApps()) {
        for (const std::string& candidate : app.paths) {
            // Paths are tried in order and the break at the end of the loop body stops at the
            // first that exists, giving one entry per tool even when it is installed twice.
            if (!platform::existsUnder(root.folder(), candidate)) continue;
            ToolInfo info{app.name, std::nullopt, candidate};
            if (!app.versionFile.empty()) {
                // The version file name is appended to the path that was found, for example
                // "/opt/android-studio" + "/product-info.json". A file that is missing, malformed
                // or without a string "version" leaves the version absent, and the tool is still
                // listed.
                if (auto text = Files::read(platform::pathUnder(root.folder(), candidate + app.versionFile))) {
                    const auto json = JSONReader::parse(*text);
                    if (json && json->is_object())
                        if (auto v = json->find("version"); v != json->end() && v->is_string())
                            info.version = Text::sanitizeUTF8(v->get<std::string>());
                }
            }
            // This lookup assigns info.version even when it finds nothing. No table entry has both
            // a version file and packages; one that did would lose the file's version here
            // whenever the dpkg status could be read.
            if (!app.packages.empty()) {
                if (!dpkgRead) {
                    dpkgStatus = platform::readDpkgStatus(root.folder());
                    dpkgRead = true;
                }
                // Packages are tried in table order, so for Docker "docker-ce" is asked before
                // "docker.io". With no match the version stays absent, as for a binary installed
                // outside dpkg.
                if (dpkgStatus)
                    for (const std::string& package : app.packages)
                        if ((info.version = platform::dpkgInstalledVersion(*dpkgStatus, package))) break;
            }
            out.push_back(std::move(info));
            break;
        }
    }
    if (platform::existsUnder(root.folder(), buildToolsPath))
        out.push_back(ToolInfo{buildToolsName, std::nullopt, buildToolsPath});
    return out;
}

std::string thermalName(std::optional<int> rawState) {
    if (!rawState) return "unknown";
    switch (*rawState) {
    case 0: return "nominal";
    case 1: return "fair";
    case 2: return "serious";
    case 3: return "critical";
    default: return "unknown";
    }
}

// The cast to int selects the optional<int> overload, since an int does not convert implicitly to
// the scoped enum; without the cast this function would call itself.
std::string thermalName(ThermalState state) { return thermalName(static_cast<int>(state)); }

std::optional<ThermalState> thermalState(const platform::Root& root) {
    auto level = platform::readThermalLevel(root);
    // Checked before the cast because the enum names only 0 to 3. A level of 4 gives no value,
    // which MacLive::read() turns into "unknown".
    if (!level || *level < 0 || *level > 3) return std::nullopt;
    return static_cast<ThermalState>(*level);
}

} // namespace MacDetails
} // namespace tolvane
