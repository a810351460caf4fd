// The hardware scan and the cheap machine identity.
#include "inventory/HardwareScanner.hpp"

#include "inventory/MacDetails.hpp"
#include "base/Numbers.hpp"
#include "readings/SystemMetrics.hpp"
#include "base/Text.hpp"
#include "platform/MachineFeeds.hpp"
#include "platform/SystemFeeds.hpp"

namespace tolvane::HardwareScanner {

namespace {

// Vendors put a marketing name ("ThinkPad X1 Carbon Gen 9") in product_version,
// or a bare revision ("1.0", "A6") that names nothing.
bool looksLikeName(const std::string& value) {
    // Only ASCII letters count, and both conditions must hold: "ThinkPad X1 Carbon Gen 9" has
    // letters and spaces and passes, while "A6" has one letter and no space. A single word such as
    // "ThinkPad" fails too, so productName() moves on to the family.
    int letters = 0;
    for (char c : value)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ++letters;
    return letters >= 2 && value.find(' ') != std::string::npos;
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

// scan() stores this value and quick() recomputes it for comparison, so a change in the order of
// the sources makes needsRescan() report a different machine wherever the answer changes.
std::string model(const platform::Root& root) {
    if (auto name = platform::readDmi(root).productName) return *name;
    if (auto tree = platform::readDeviceTreeModel(root)) return *tree;
    return "Linux";
}

std::optional<std::string> productName(const platform::Root& root) {
    const platform::DmiIdentity dmi = platform::readDmi(root);
    std::optional<std::string> name;
    // The product version wins only when it reads like a name. With version "1.0" and family
    // "ThinkPad X1", the family is taken; with no family either, the plain product name is.
    if (dmi.productVersion && looksLikeName(*dmi.productVersion)) name = dmi.productVersion;
    else if (dmi.productFamily) name = dmi.productFamily;
    else name = dmi.productName;
    if (name) {
        // The vendor is added only when the name does not already start with it, ignoring case:
        // "LENOVO" and "ThinkPad X1" give "LENOVO ThinkPad X1", but "Lenovo Yoga 7" stays as it
        // is.
        if (dmi.vendor && !Text::toLower(*name).starts_with(Text::toLower(*dmi.vendor)))
            return *dmi.vendor + " " + *name;
        return name;
    }
    return platform::readDeviceTreeModel(root);
}

std::string osVersion(const platform::Root& root) {
    auto release = platform::kernelRelease(root);
    auto v = release ? platform::parseKernelRelease(*release) : std::nullopt;
    if (!v) return "0.0";
    return Numbers::formatInteger(v->major) + "." + Numbers::formatInteger(v->minor);
}

// Uses the same three functions as scan(), so that the stored record and this identity differ only
// when a reading differs.
Quick quick(const platform::Root& root) { return Quick{model(root), SystemReader::totalRAM(root), osVersion(root)}; }

bool needsRescan(const std::optional<HardwareInfo>& stored, const Quick& q) {
    if (!stored || stored->schema != HardwareInfo::currentSchema) return true;
    // Only these fields decide. A kernel going from 6.1.0 to 6.1.5 still reads "6.1", and a newly
    // installed tool changes none of them, so neither causes a scan by itself.
    return stored->model != q.model || stored->ramBytes != q.ramBytes || stored->macOSVersion != q.macOSVersion;
}

HardwareInfo scan(TimePoint now, const platform::Root& root) {
    HardwareInfo h;
    h.schema = HardwareInfo::currentSchema;
    h.scannedAt = now;
    h.model = model(root);
    // Kept as an optional because two uses treat absence differently: modelName falls back to the
    // model, while the year below is taken from a real marketing name or not at all.
    const auto name = productName(root);
    h.modelName = name.value_or(h.model);

    h.architecture = MacDetails::architecture(root);
    h.appleSilicon = h.architecture && (*h.architecture == "aarch64" || *h.architecture == "arm64");
    std::optional<std::string> chip;
    if (auto cpuinfo = platform::readCpuinfo(root)) {
        // The first key with a value wins. The assignment sits inside the condition, so chip is
        // empty again after a failed lookup and the fallback below applies when all three keys
        // fail.
        for (const char* key : {"model name", "Model", "Hardware"})
            if ((chip = platform::cpuinfoValue(*cpuinfo, key))) break;
    }
    h.chip = chip.value_or(h.appleSilicon ? "ARM" : "x86-64");

    const platform::CoreCounts cores = platform::readCoreCounts(root);
    h.totalCores = cores.total;
    h.performanceCores = cores.performance;
    h.efficiencyCores = cores.efficiency;

    h.ramBytes = SystemReader::totalRAM(root);

    if (auto space = platform::volumeSpace(root.path("/"))) h.diskBytes = space->total;
    // Each step depends on the one before: mount, then disk, then device. If any of them gives
    // nothing, diskInternal keeps its default of true.
    if (auto mount = platform::readRootMount(root)) {
        h.diskFormat = Text::sanitizeUTF8(mount->filesystemType);
        if (auto disk = platform::diskForDevice(mount->device, root))
            if (auto device = platform::readBlockDevice(*disk, root)) h.diskInternal = device->internal;
    }

    h.macOSVersion = osVersion(root);
    // Fills the plain name list from toolPaths(), while toolDetails below comes from the separate
    // table in MacDetails. The break lists a tool once even when several of its paths exist.
    for (const auto& [tool, paths] : toolPaths()) {
        for (const std::string& path : paths)
            if (platform::existsUnderRoot(path, root)) {
                h.tools.push_back(tool);
                break;
            }
    }

    h.modelYear = MacDetails::year(name.value_or(""));
    h.gpuCores = MacDetails::gpuCores();
    h.macOSFull = MacDetails::macOSFull(root);
    h.macOSBuild = platform::kernelRelease(root);
    const MacDetails::InternalDisk disk = MacDetails::internalDisk(root);
    h.diskModel = disk.model;
    h.diskMedium = disk.medium;
    h.smartCapable = disk.smart;
    h.toolDetails = MacDetails::tools(root);
    return h;
}

} // namespace tolvane::HardwareScanner
