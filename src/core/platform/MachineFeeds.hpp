// The Linux sources of the machine inventory: DMI and device-tree names,
// /proc/cpuinfo, CPU topology, block devices, the mount of "/", the kernel
// release, thermal zones and installed package versions. Parsing is pure;
// readers take a root folder so tests can use fixture trees.
#pragma once

#include "platform/Root.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform {

// --- pure parsing ---

// DMI fields that firmware leaves at a placeholder ("To be filled by O.E.M.",
// "Default string", "System Product Name", "None", "" …) carry no name.
bool isDmiPlaceholder(std::string_view value);

// The first value of `key` in /proc/cpuinfo ("model name", "Hardware", …).
std::optional<std::string> cpuinfoValue(std::string_view cpuinfo, std::string_view key);

// A kernel CPU list such as "0-3,8-11" → {0,1,2,3,8,9,10,11}; empty when malformed.
std::set<int> parseCpuList(std::string_view list);

// Major, minor and patch of a kernel release ("6.1.0-18-amd64" → 6, 1, 0);
// missing parts are 0. No value unless it starts with a number.
struct KernelVersion {
    long long major = 0;
    long long minor = 0;
    long long patch = 0;
    bool operator==(const KernelVersion&) const = default;
};
std::optional<KernelVersion> parseKernelRelease(std::string_view release);

// The mount of "/" in /proc/self/mountinfo.
struct RootMount {
    std::string device;         // "major:minor"
    std::string filesystemType; // "ext4", "btrfs", "overlay", …
    std::string source;         // "/dev/nvme0n1p2"
    bool operator==(const RootMount&) const = default;
};
std::optional<RootMount> parseRootMount(std::string_view mountinfo);

// Upstream version of an installed package in a dpkg status file: epoch and
// Debian revision removed ("5:24.0.7-1~debian.12" → "24.0.7").
std::optional<std::string> dpkgInstalledVersion(std::string_view status, std::string_view package);

// Thermal level of one zone against its trip points: 3 at or above a
// "critical" trip, 2 at or above a "hot" one, 1 at or above a "passive" one,
// else 0. Trips at or below 0 (disabled) are ignored. Millidegrees.
struct ThermalTrip {
    std::string type;
    long long temperature = 0;
};
int thermalLevel(long long temperature, const std::vector<ThermalTrip>& trips);

// The SMBIOS chassis type of /sys/class/dmi/id/chassis_type: a number from
// 1 to 255 ("10\n" → 10); no value for anything else.
std::optional<int> parseChassisType(std::string_view text);

// The form of a machine by its chassis type: portable (portable, laptop,
// notebook, sub-notebook, convertible, detachable, tablet), desktop (desktop,
// low-profile, pizza box, mini tower, tower, all-in-one, space-saving, lunch box, mini
// PC, stick PC), else other (servers, blades, "other", "unknown" …).
enum class ChassisForm { portable, desktop, other };
ChassisForm chassisForm(int chassisType);

// --- readings under a root ---

// Text of a small sysfs/procfs file, cut at the first NUL byte, valid UTF-8,
// surrounding whitespace removed; no value when missing or empty.
std::optional<std::string> readText(std::string_view absolute, const Root& root = Root());

// DMI identity fields (placeholders already dropped).
struct DmiIdentity {
    std::optional<std::string> productName;
    std::optional<std::string> productVersion;
    std::optional<std::string> productFamily;
    std::optional<std::string> vendor;
};
DmiIdentity readDmi(const Root& root = Root());
// The chassis type the firmware states; no value without DMI (ARM boards,
// some virtual machines) or for an unreadable file.
std::optional<int> readChassisType(const Root& root = Root());
std::optional<std::string> readDeviceTreeModel(const Root& root = Root());
std::optional<std::string> readCpuinfo(const Root& root = Root());

// Physical cores: distinct (package, core) pairs, and the split into
// performance and efficiency cores when the processor has both kinds.
struct CoreCounts {
    int total = 0;
    int performance = 0;
    int efficiency = 0;
    bool hybrid = false;
    bool operator==(const CoreCounts&) const = default;
};
CoreCounts readCoreCounts(const Root& root = Root());

// The kernel release ("6.1.0-18-amd64") and machine ("x86_64", "aarch64");
// uname answers when the files are missing, but only under the system's own root.
std::optional<std::string> kernelRelease(const Root& root = Root());
std::optional<std::string> machineName(const Root& root = Root());

// One block device worth reporting (loop, ram, zram, dm-, md, sr, nbd skipped).
struct BlockDevice {
    std::string name;
    bool internal = true; // not removable and not attached over USB
    std::optional<std::string> model;
    std::optional<bool> rotational;
    bool nvme = false;
};
// In name order.
std::vector<BlockDevice> readBlockDevices(const Root& root = Root());

// The whole disk behind a device number "major:minor" (a partition's parent;
// through device-mapper and md layers to the first underlying disk).
std::optional<std::string> diskForDevice(const std::string& majorMinor, const Root& root = Root());
std::optional<RootMount> readRootMount(const Root& root = Root());
std::optional<BlockDevice> readBlockDevice(const std::string& name, const Root& root = Root());

// Hottest thermal state over /sys/class/thermal/thermal_zone*: 0 nominal,
// 1 fair (a passive trip reached), 2 serious (hot), 3 critical; no value
// when there are no zones with a temperature.
std::optional<int> readThermalLevel(const Root& root = Root());

// Whether a path exists under the root.
bool existsUnderRoot(std::string_view absolute, const Root& root = Root());

} // namespace tolvane::platform
