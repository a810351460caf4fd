// The Linux sources of the machine inventory.
#include "platform/MachineFeeds.hpp"

#include "base/Files.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "platform/Root.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <sys/utsname.h>

namespace tolvane::platform {

namespace {

// Gathers facts about the machine from /proc and /sys: processor, firmware identity, disks, root
// mount, kernel and temperature. The parsing functions work on text alone, and the read functions
// fetch that text through a Root and pass it on or combine several files into one result.
// Single-value files go through readText, which makes a missing file and a blank one look the same
// to its callers. kernelRelease and machineName may also ask uname, but only when the Root is the
// live system. Nothing is kept between calls.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Leading decimal number of a text and the rest after it.
std::optional<long long> leadingNumber(std::string_view& text) {
    size_t n = 0;
    while (n < text.size() && isDigit(text[n])) ++n;
    if (n == 0) return std::nullopt;
    auto v = Numbers::parseInteger(text.substr(0, n));
    // The digits are consumed even if their value could not be parsed. "15-generic" gives 15 and
    // leaves "-generic" in the caller's view.
    text.remove_prefix(n);
    return v;
}

bool skippedBlockDevice(std::string_view name) {
    // These are prefixes, so "md" also covers "md127". Only the inventory listing applies them;
    // diskForDevice scans the unfiltered folder because it has to recognise "dm-" and "md"
    // devices.
    for (std::string_view prefix : {"loop", "ram", "zram", "dm-", "md", "sr", "nbd"})
        if (name.starts_with(prefix)) return true;
    return false;
}

} // namespace

bool isDmiPlaceholder(std::string_view value) {
    value = Text::trim(value);
    // The comparison is exact and case-sensitive, so a real product name that merely contains one
    // of these texts is kept.
    for (std::string_view p :
         {"", "To be filled by O.E.M.", "To Be Filled By O.E.M.", "Default string", "System Product Name",
          "System Version", "None", "Not Specified", "Not Applicable", "O.E.M.", "OEM"})
        if (value == p) return true;
    return false;
}

std::optional<std::string> cpuinfoValue(std::string_view cpuinfo, std::string_view key) {
    for (std::string_view line : Text::split(cpuinfo, '\n')) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // Padding between the key and the colon is trimmed before comparing. The split is at the
        // first colon, so a value may contain further colons.
        if (Text::trim(line.substr(0, colon)) != key) continue;
        std::string_view value = Text::trim(line.substr(colon + 1));
        // An empty value does not end the search; a later processor block may still supply one.
        if (!value.empty()) return Text::sanitizeUTF8(value);
    }
    return std::nullopt;
}

// "0-3,8" gives 0, 1, 2, 3 and 8. One bad part empties the whole result, so callers never work
// with half a list.
std::set<int> parseCpuList(std::string_view list) {
    std::set<int> out;
    list = Text::trim(list);
    if (list.empty()) return out;
    for (std::string_view part : Text::split(list, ',')) {
        part = Text::trim(part);
        const size_t dash = part.find('-');
        // Without a dash the length is npos, so the whole part is parsed and a single number
        // becomes a range of one.
        auto first = Numbers::parseInteger(part.substr(0, dash));
        auto last = dash == std::string_view::npos ? first : Numbers::parseInteger(part.substr(dash + 1));
        // A CPU list never names more than a few thousand CPUs; refuse nonsense.
        if (!first || !last || *first < 0 || *last < *first || *last > 65535) return {};
        for (long long i = *first; i <= *last; ++i) out.insert(int(i));
    }
    return out;
}

// "6.8.0-45-generic" gives 6, 8 and 0. Only the major number is required: in "6.8-rc1" the text
// after 8 is not a dot, so patch keeps its default.
std::optional<KernelVersion> parseKernelRelease(std::string_view release) {
    release = Text::trim(release);
    KernelVersion v;
    auto major = leadingNumber(release);
    if (!major) return std::nullopt;
    v.major = *major;
    if (!release.empty() && release.front() == '.') {
        release.remove_prefix(1);
        if (auto minor = leadingNumber(release)) {
            v.minor = *minor;
            if (!release.empty() && release.front() == '.') {
                release.remove_prefix(1);
                if (auto patch = leadingNumber(release)) v.patch = *patch;
            }
        }
    }
    return v;
}

std::optional<RootMount> parseRootMount(std::string_view mountinfo) {
    // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
    std::optional<RootMount> found;
    for (std::string_view line : Text::split(mountinfo, '\n')) {
        std::vector<std::string_view> fields;
        for (std::string_view f : Text::split(line, ' '))
            if (!f.empty()) fields.push_back(f);
        // Field 4 is the mount point. At least seven fields are needed for the search below to
        // start at index 6 without passing the end.
        if (fields.size() < 7 || fields[4] != "/") continue;
        // The number of optional fields before the "-" varies, so the separator has to be searched
        // for. In the example above it is at index 7, followed by the type "ext3" and the source
        // "/dev/root".
        auto dash = std::find(fields.begin() + 6, fields.end(), std::string_view("-"));
        // The separator must be followed by both the type and the source, which are read as
        // dash[1] and dash[2].
        if (dash == fields.end() || fields.end() - dash < 3) continue;
        // The last mount on "/" is the one in effect.
        found = RootMount{std::string(fields[2]), std::string(dash[1]), std::string(dash[2])};
    }
    return found;
}

std::optional<std::string> dpkgInstalledVersion(std::string_view status, std::string_view package) {
    // Stanzas are separated by blank lines.
    std::string_view name, version, state;
    const auto finish = [&]() -> std::optional<std::string> {
        // The leading space matters: "install ok installed" and "hold ok installed" match, while
        // "not-installed" does not.
        if (name == package && state.ends_with(" installed") && !version.empty()) {
            std::string_view v = version;
            // Strips the epoch and then the Debian revision, so "2:1.4.0-3ubuntu1" becomes
            // "1.4.0". The last dash is used because the upstream version may itself contain
            // dashes.
            if (size_t colon = v.find(':'); colon != std::string_view::npos) v.remove_prefix(colon + 1);
            if (size_t dash = v.rfind('-'); dash != std::string_view::npos && dash > 0) v = v.substr(0, dash);
            return Text::sanitizeUTF8(v);
        }
        return std::nullopt;
    };
    for (std::string_view line : Text::split(status, '\n')) {
        if (Text::trim(line).empty()) {
            if (auto v = finish()) return v;
            // Fields are cleared between stanzas so that a package lacking a version or state
            // cannot inherit the previous one's.
            name = version = state = {};
            continue;
        }
        if (line.starts_with("Package:")) name = Text::trim(line.substr(8));
        else if (line.starts_with("Version:")) version = Text::trim(line.substr(8));
        else if (line.starts_with("Status:")) state = Text::trim(line.substr(7));
    }
    // The last stanza may end with the text instead of a blank line, so it is checked here.
    return finish();
}

// Returns the most severe trip reached, whatever the order of the list. At 95000 with a passive
// trip at 90000 and a critical one at 105000 the level is 1. Trips at zero or below are ignored,
// and other trip types do not raise the level.
int thermalLevel(long long temperature, const std::vector<ThermalTrip>& trips) {
    int level = 0;
    for (const ThermalTrip& trip : trips) {
        if (trip.temperature <= 0 || temperature < trip.temperature) continue;
        if (trip.type == "critical") level = std::max(level, 3);
        else if (trip.type == "hot") level = std::max(level, 2);
        else if (trip.type == "passive") level = std::max(level, 1);
    }
    return level;
}

std::optional<int> parseChassisType(std::string_view text) {
    const auto value = Numbers::parseInteger(Text::trim(text));
    if (!value || *value < 1 || *value > 255) return std::nullopt;
    return int(*value);
}

ChassisForm chassisForm(int chassisType) {
    switch (chassisType) {
    case 8:  // portable
    case 9:  // laptop
    case 10: // notebook
    case 14: // sub-notebook
    case 30: // tablet
    case 31: // convertible
    case 32: // detachable
        return ChassisForm::portable;
    case 3:  // desktop
    case 4:  // low-profile desktop
    case 5:  // pizza box
    case 6:  // mini tower
    case 7:  // tower
    case 13: // all-in-one
    case 15: // space-saving
    case 16: // lunch box
    case 35: // mini PC
    case 36: // stick PC
        return ChassisForm::desktop;
    default: return ChassisForm::other;
    }
}

std::optional<std::string> readText(std::string_view absolute, const Root& root) {
    auto bytes = root.read(absolute);
    if (!bytes) return std::nullopt;
    std::string_view view(*bytes);
    // Device-tree strings end in a NUL byte, which would otherwise stay in the text; anything
    // after the first one is dropped.
    if (size_t nul = view.find('\0'); nul != std::string_view::npos) view = view.substr(0, nul);
    std::string text = Text::sanitizeUTF8(Text::trim(view));
    if (text.empty()) return std::nullopt;
    return text;
}

DmiIdentity readDmi(const Root& root) {
    const auto field = [&root](const char* name) -> std::optional<std::string> {
        auto v = readText(std::string("/sys/class/dmi/id/") + name, root);
        if (!v || isDmiPlaceholder(*v)) return std::nullopt;
        return v;
    };
    // The values are matched to the fields by position, so this order must follow the declaration
    // of DmiIdentity.
    return DmiIdentity{field("product_name"), field("product_version"), field("product_family"), field("sys_vendor")};
}

std::optional<int> readChassisType(const Root& root) {
    const auto text = readText("/sys/class/dmi/id/chassis_type", root);
    if (!text) return std::nullopt;
    return parseChassisType(*text);
}

std::optional<std::string> readDeviceTreeModel(const Root& root) {
    if (auto m = readText("/proc/device-tree/model", root)) return m;
    return readText("/sys/firmware/devicetree/base/model", root);
}

std::optional<std::string> readCpuinfo(const Root& root) { return root.read("/proc/cpuinfo"); }

// Counts physical cores, not threads: if CPUs 0 and 4 both list "0,4" in the same package, they
// share one key and count once. The split into performance and efficiency cores comes from the x86
// lists if both exist, otherwise from the ARM capacities.
CoreCounts readCoreCounts(const Root& root) {
    const std::string base = "/sys/devices/system/cpu";
    // A physical core is identified by its package and the list of hardware
    // threads it runs; core_id alone repeats across the clusters of ARM chips.
    using CoreKey = std::pair<long long, std::string>;
    std::map<int, CoreKey> coreOf; // cpu → core
    std::map<int, long long> capacity;
    for (const std::string& name : Files::list(root.path(base))) {
        if (name.size() < 4 || !name.starts_with("cpu")) continue;
        // The folder also holds names such as "cpufreq" and "cpuidle"; they have no number after
        // the prefix and are skipped.
        auto index = Numbers::parseInteger(std::string_view(name).substr(3));
        if (!index || *index < 0 || *index > INT_MAX) continue;
        const std::string dir = base + "/" + name;
        auto package = readText(dir + "/topology/physical_package_id", root);
        auto p = package ? Numbers::parseInteger(*package) : std::nullopt;
        // A CPU without a readable package id is left out of the count, as happens for offline
        // CPUs, which have no topology folder.
        if (!p) continue;
        std::optional<std::string> threads = readText(dir + "/topology/core_cpus_list", root);
        // Older kernels offer the same list only under this name.
        if (!threads) threads = readText(dir + "/topology/thread_siblings_list", root);
        if (!threads) {
            auto cluster = readText(dir + "/topology/cluster_id", root);
            auto core = readText(dir + "/topology/core_id", root);
            if (!core) continue;
            // Without a thread list, the cluster is part of the key so that equal core ids in
            // different clusters stay separate cores.
            threads = "cluster " + cluster.value_or("-") + " core " + *core;
        }
        coreOf[int(*index)] = {*p, *threads};
        if (auto cap = readText(dir + "/cpu_capacity", root))
            if (auto v = Numbers::parseInteger(*cap)) capacity[int(*index)] = *v;
    }
    std::set<CoreKey> cores;
    for (const auto& [cpu, key] : coreOf) cores.insert(key);

    CoreCounts out;
    out.total = int(cores.size());
    // Every core counts as a performance core until one of the checks below finds two kinds.
    out.performance = out.total;

    // x86 hybrid processors list their two kinds of cores as separate PMUs.
    auto atomList = readText("/sys/devices/cpu_atom/cpus", root);
    auto coreList = readText("/sys/devices/cpu_core/cpus", root);
    // Once both lists are readable the result is settled here, and the capacities are not
    // consulted even if one of the sets turns out empty.
    if (atomList && coreList) {
        std::set<CoreKey> performance, efficiency;
        for (int cpu : parseCpuList(*coreList))
            if (auto it = coreOf.find(cpu); it != coreOf.end()) performance.insert(it->second);
        for (int cpu : parseCpuList(*atomList))
            if (auto it = coreOf.find(cpu); it != coreOf.end()) efficiency.insert(it->second);
        if (!efficiency.empty() && !performance.empty()) {
            out.performance = int(performance.size());
            out.efficiency = int(efficiency.size());
            out.hybrid = true;
        }
        return out;
    }

    // ARM big.LITTLE: a core well below the largest capacity (under three
    // quarters of it) is an efficiency core; mid-size cores count as performance.
    if (capacity.size() == coreOf.size() && !capacity.empty()) {
        std::map<CoreKey, long long> coreCapacity;
        // A new key starts at 0, so max works from the first thread on, and a core takes the
        // highest capacity among its threads.
        for (const auto& [cpu, key] : coreOf) coreCapacity[key] = std::max(coreCapacity[key], capacity[cpu]);
        long long largest = 0;
        for (const auto& [key, cap] : coreCapacity) largest = std::max(largest, cap);
        int efficiency = 0;
        // Multiplying both sides avoids rounding. With a largest capacity of 1024 the right side
        // is 3072: a core of 446 gives 1784 and is an efficiency core, while one of 768 gives
        // exactly 3072 and is not.
        for (const auto& [key, cap] : coreCapacity)
            if (cap * 4 < largest * 3) ++efficiency;
        if (efficiency > 0 && efficiency < out.total) {
            out.efficiency = efficiency;
            out.performance = out.total - efficiency;
            out.hybrid = true;
        }
    }
    return out;
}

std::optional<std::string> kernelRelease(const Root& root) {
    if (auto r = readText("/proc/sys/kernel/osrelease", root)) return r;
    // The running kernel's release must not be mixed into the data of a fixture tree.
    if (!root.isSystem()) return std::nullopt;
    struct utsname u {};
    if (::uname(&u) != 0) return std::nullopt;
    // strnlen keeps the read within the array even if the field has no terminator.
    std::string r = Text::sanitizeUTF8(std::string_view(u.release, strnlen(u.release, sizeof u.release)));
    if (r.empty()) return std::nullopt;
    return r;
}

std::optional<std::string> machineName(const Root& root) {
    if (auto a = readText("/proc/sys/kernel/arch", root)) return a;
    if (!root.isSystem()) return std::nullopt; // a fixture tree without the file: no live fallback
    struct utsname u {};
    if (::uname(&u) != 0) return std::nullopt;
    std::string m = Text::sanitizeUTF8(std::string_view(u.machine, strnlen(u.machine, sizeof u.machine)));
    if (m.empty()) return std::nullopt;
    return m;
}

std::optional<BlockDevice> readBlockDevice(const std::string& name, const Root& root) {
    const std::string dir = "/sys/block/" + name;
    if (!Files::isDirectory(root.path(dir))) return std::nullopt;
    BlockDevice d;
    d.name = name;
    d.nvme = name.starts_with("nvme");
    // A missing removable file counts as not removable.
    const bool removable = readText(dir + "/removable", root).value_or("0") == "1";
    // An external USB disk reports itself as not removable; its sysfs path says where it hangs.
    bool usb = false;
    // Given a null buffer, realpath allocates the result, which must be released with free. If it
    // fails, the disk is taken as not USB.
    if (char* resolved = ::realpath(root.path(dir).c_str(), nullptr)) {
        usb = std::string_view(resolved).find("/usb") != std::string_view::npos;
        std::free(resolved);
    }
    d.internal = !removable && !usb;
    // Any other content, or no file, leaves rotational unset, so unknown stays distinct from a
    // solid-state disk.
    if (auto r = readText(dir + "/queue/rotational", root)) {
        if (*r == "1") d.rotational = true;
        else if (*r == "0") d.rotational = false;
    }
    for (const char* file : {"/device/model", "/device/name"}) {
        if (auto m = readText(dir + file, root)) {
            d.model = std::string(Text::trim(*m));
            break;
        }
    }
    if (!d.model && d.nvme) {
        // nvme0n1 → controller nvme0
        const size_t n = name.find('n', 4);
        // The search starts at index 4 because the prefix "nvme" itself begins with an n. In
        // "nvme0n1" it finds index 5, and the first five characters are "nvme0".
        if (n != std::string::npos)
            if (auto m = readText("/sys/class/nvme/" + name.substr(0, n) + "/model", root)) d.model = *m;
    }
    return d;
}

std::vector<BlockDevice> readBlockDevices(const Root& root) {
    std::vector<std::string> names = Files::list(root.path("/sys/block"));
    // Sorted because directory order is arbitrary and the inventory should list disks the same way
    // each time.
    std::sort(names.begin(), names.end());
    std::vector<BlockDevice> out;
    for (const std::string& name : names) {
        if (skippedBlockDevice(name)) continue;
        if (auto d = readBlockDevice(name, root)) out.push_back(std::move(*d));
    }
    return out;
}

// Takes a number such as "8:2" and compares it with the dev file of each disk and of its
// partitions. If it belongs to "sda2", the answer is "sda".
std::optional<std::string> diskForDevice(const std::string& majorMinor, const Root& root) {
    std::vector<std::string> disks = Files::list(root.path("/sys/block"));
    std::sort(disks.begin(), disks.end());
    for (const std::string& disk : disks) {
        const std::string dir = "/sys/block/" + disk;
        // readText returns an optional, and an empty one never equals the number, so a missing dev
        // file is simply no match.
        bool match = readText(dir + "/dev", root) == majorMinor;
        if (!match) {
            for (const std::string& part : Files::list(root.path(dir)))
                if (part.starts_with(disk) && readText(dir + "/" + part + "/dev", root) == majorMinor) {
                    match = true;
                    break;
                }
        }
        if (!match) continue;
        if (!disk.starts_with("dm-") && !disk.starts_with("md")) return disk;
        // Encrypted or logical volumes: follow the first underlying device.
        std::vector<std::string> slaves = Files::list(root.path(dir + "/slaves"));
        std::sort(slaves.begin(), slaves.end());
        for (const std::string& slave : slaves) {
            // A slave is a disk or a partition ("nvme0n1p3"); find the disk that holds it.
            for (const std::string& candidate : disks) {
                if (candidate == slave) return candidate;
                // The name prefix alone is not enough: "sdaa1" also starts with "sda", but only
                // "sdaa" has a folder of that name inside it.
                if (slave.starts_with(candidate) &&
                    Files::isDirectory(root.path("/sys/block/" + candidate + "/" + slave)))
                    return candidate;
            }
            if (auto dev = readText("/sys/class/block/" + slave + "/dev", root); dev && *dev != majorMinor) {
                if (auto nested = diskForDevice(*dev, root)) return nested;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<RootMount> readRootMount(const Root& root) {
    auto text = root.read("/proc/self/mountinfo");
    if (!text) return std::nullopt;
    return parseRootMount(*text);
}

// No value means that no zone gave a reading, while 0 means that at least one did and none reached
// a trip that counts.
std::optional<int> readThermalLevel(const Root& root) {
    std::optional<int> worst;
    for (const std::string& zone : Files::list(root.path("/sys/class/thermal"))) {
        if (!zone.starts_with("thermal_zone")) continue;
        const std::string dir = "/sys/class/thermal/" + zone;
        auto temp = readText(dir + "/temp", root);
        auto value = temp ? Numbers::parseInteger(*temp) : std::nullopt;
        if (!value) continue;
        std::vector<ThermalTrip> trips;
        for (int i = 0; i < 64; ++i) {
            const std::string prefix = dir + "/trip_point_" + std::to_string(i);
            auto type = readText(prefix + "_type", root);
            auto t = readText(prefix + "_temp", root);
            // Trip points are numbered without gaps, so the first missing one ends the list. One
            // whose temperature is not a number is skipped and the loop goes on.
            if (!type || !t) break;
            if (auto v = Numbers::parseInteger(*t)) trips.push_back({*type, *v});
        }
        // value_or(0) is what turns "no reading" into level 0 at the first readable zone.
        worst = std::max(worst.value_or(0), thermalLevel(*value, trips));
    }
    return worst;
}

bool existsUnderRoot(std::string_view absolute, const Root& root) {
    struct stat st {};
    // stat follows links, so a dangling link counts as absent.
    return ::stat(root.path(absolute).c_str(), &st) == 0;
}

} // namespace tolvane::platform
