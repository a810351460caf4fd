// The hardware scan and the cheap machine identity.
#include "inventory/HardwareScanner.hpp"

#include "inventory/MacDetails.hpp"
#include "base/Numbers.hpp"
#include "readings/SystemMetrics.hpp"
#include "base/Text.hpp"
#include "platform/MachineFeeds.hpp"
#include "platform/Root.hpp"
#include "platform/SystemFeeds.hpp"

namespace tolvane::HardwareScanner {

namespace {

// Vendors put a marketing name ("ThinkPad X1 Carbon Gen 9") in product_version,
// or a bare revision ("1.0", "A6") that names nothing.
bool looksLikeName(const std::string& value) {
    int letters = 0;
    for (char c : value)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ++letters;
    return letters >= 2 && value.find(' ') != std::string::npos;
}

std::string searchRoot() {
    const std::string& r = platform::root();
    return r == "/" ? std::string() : r;
}

} // namespace

const std::vector<std::pair<std::string, std::vector<std::string>>>& toolPaths() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"Docker", {"/usr/bin/docker", "/usr/local/bin/docker", "/snap/bin/docker"}},
        {"Podman", {"/usr/bin/podman", "/usr/local/bin/podman"}},
        {"Android Studio", {"/opt/android-studio", "/usr/local/android-studio", "/snap/android-studio/current"}},
    };
    return table;
}

std::string model() {
    if (auto name = platform::readDmi().productName) return *name;
    if (auto tree = platform::readDeviceTreeModel()) return *tree;
    return "Linux";
}

std::optional<std::string> productName() {
    const platform::DmiIdentity dmi = platform::readDmi();
    std::optional<std::string> name;
    if (dmi.productVersion && looksLikeName(*dmi.productVersion)) name = dmi.productVersion;
    else if (dmi.productFamily) name = dmi.productFamily;
    else name = dmi.productName;
    if (name) {
        if (dmi.vendor && !Text::toLower(*name).starts_with(Text::toLower(*dmi.vendor)))
            return *dmi.vendor + " " + *name;
        return name;
    }
    return platform::readDeviceTreeModel();
}

std::string osVersion() {
    auto release = platform::kernelRelease();
    auto v = release ? platform::parseKernelRelease(*release) : std::nullopt;
    if (!v) return "0.0";
    return Numbers::formatInteger(v->major) + "." + Numbers::formatInteger(v->minor);
}

Quick quick() { return Quick{model(), SystemReader::totalRAM(), osVersion()}; }

bool needsRescan(const std::optional<HardwareInfo>& stored, const Quick& q) {
    if (!stored || stored->schema != HardwareInfo::currentSchema) return true;
    return stored->model != q.model || stored->ramBytes != q.ramBytes || stored->macOSVersion != q.macOSVersion;
}

HardwareInfo scan(TimePoint now) {
    HardwareInfo h;
    h.schema = HardwareInfo::currentSchema;
    h.scannedAt = now;
    h.model = model();
    const auto name = productName();
    h.modelName = name.value_or(h.model);

    h.architecture = MacDetails::architecture();
    h.appleSilicon = h.architecture && (*h.architecture == "aarch64" || *h.architecture == "arm64");
    std::optional<std::string> chip;
    if (auto cpuinfo = platform::readCpuinfo()) {
        for (const char* key : {"model name", "Model", "Hardware"})
            if ((chip = platform::cpuinfoValue(*cpuinfo, key))) break;
    }
    h.chip = chip.value_or(h.appleSilicon ? "ARM" : "x86-64");

    const platform::CoreCounts cores = platform::readCoreCounts();
    h.totalCores = cores.total;
    h.performanceCores = cores.performance;
    h.efficiencyCores = cores.efficiency;

    h.ramBytes = SystemReader::totalRAM();

    if (auto space = platform::volumeSpace(platform::hostPath("/"))) h.diskBytes = space->total;
    if (auto mount = platform::readRootMount()) {
        h.diskFormat = Text::sanitizeUTF8(mount->filesystemType);
        if (auto disk = platform::diskForDevice(mount->device))
            if (auto device = platform::readBlockDevice(*disk)) h.diskInternal = device->internal;
    }

    h.macOSVersion = osVersion();
    for (const auto& [tool, paths] : toolPaths()) {
        for (const std::string& path : paths)
            if (platform::existsUnderRoot(path)) {
                h.tools.push_back(tool);
                break;
            }
    }

    h.modelYear = MacDetails::year(name.value_or(""));
    h.gpuCores = MacDetails::gpuCores();
    h.macOSFull = MacDetails::macOSFull();
    h.macOSBuild = platform::kernelRelease();
    const MacDetails::InternalDisk disk = MacDetails::internalDisk();
    h.diskModel = disk.model;
    h.diskMedium = disk.medium;
    h.smartCapable = disk.smart;
    h.toolDetails = MacDetails::tools(searchRoot());
    return h;
}

} // namespace tolvane::HardwareScanner
