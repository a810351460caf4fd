// The Linux sources of the system readings: /proc/meminfo, the memory pressure
// stall file, zram, memory blocks, statvfs, /proc/loadavg, /proc/vmstat.
// Parsing and arithmetic are pure functions; the read* functions go through
// a root folder so tests can hand in a fixture tree.
#pragma once

#include "platform/Root.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tolvane::platform {

// "Key:   value kB" lines of /proc/meminfo; values as written (kB for sizes).
using Meminfo = std::unordered_map<std::string, uint64_t>;
Meminfo parseMeminfo(std::string_view text);

// Page counts in the shape of the kernel statistics the memory arithmetic
// takes. With meminfo the "page" is one kB.
struct MemoryPages {
    uint64_t internalPages = 0;
    uint64_t purgeable = 0;
    uint64_t wired = 0;
    uint64_t compressor = 0;
    uint64_t external = 0;
    uint64_t free = 0;
    uint64_t pageSize = 1024;
    uint64_t total = 0; // bytes
    bool operator==(const MemoryPages&) const = default;
};

// No value without MemTotal. `installedBytes` is the online memory (0 when
// unknown: MemTotal stands in); memory the kernel reserved at boot (installed
// minus MemTotal) counts as wired. `zramBytes` is the memory zram devices use.
std::optional<MemoryPages> memoryPagesFromMeminfo(const Meminfo& info, uint64_t installedBytes, uint64_t zramBytes);

// "some"/"full" avg10 of /proc/pressure/memory.
struct PressureStall {
    double someAvg10 = 0;
    double fullAvg10 = 0;
    bool operator==(const PressureStall&) const = default;
};
std::optional<PressureStall> parsePressureStall(std::string_view text);

// The raw level 1, 2 or 4 from the stall figures and MemAvailable/MemTotal (kB).
// Without stall figures only the MemAvailable rules apply; without
// MemAvailable only the stall rules.
int rawPressureLevel(std::optional<PressureStall> stall, std::optional<uint64_t> memAvailable, uint64_t memTotal);

// Online memory blocks × block size from "block_size_bytes" (hex) and the count
// of online blocks.
uint64_t installedMemory(std::string_view blockSizeHex, uint64_t onlineBlocks);

// Third field (mem_used_total, bytes) of a zram device's mm_stat.
std::optional<uint64_t> parseZramMemUsed(std::string_view mmStat);

// The three load averages of /proc/loadavg; no value unless all three parse.
std::optional<std::array<double, 3>> parseLoadavg(std::string_view text);

// Size × count with overflow saturated at the largest value.
uint64_t saturatingMultiply(uint64_t a, uint64_t b);

// Named counters of /proc/vmstat.
std::unordered_map<std::string, uint64_t> parseVmstat(std::string_view text);

// --- readings under a root ---

std::optional<Meminfo> readMeminfo(const Root& root = Root());
// Online memory blocks × block size; 0 when the memory block folder is missing.
uint64_t readInstalledMemory(const Root& root = Root());
// Same, but the block walk (a few hundred small files) is only repeated when
// MemTotal or the root changed: memory hot-plug always changes MemTotal.
uint64_t installedMemoryFor(uint64_t memTotalKB, const Root& root = Root());
// Sum of mem_used_total of every /sys/block/zram*.
uint64_t readZramMemUsed(const Root& root = Root());
std::optional<PressureStall> readPressureStall(const Root& root = Root());
// No value when neither the stall file nor meminfo can be read.
std::optional<int> readRawPressureLevel(const Root& root = Root());
std::optional<std::array<double, 3>> readLoadavg(const Root& root = Root());
std::optional<std::unordered_map<std::string, uint64_t>> readVmstat(const Root& root = Root());

// statvfs of a real path (not under the root): total, available and free bytes.
struct VolumeSpace {
    uint64_t total = 0;
    uint64_t available = 0; // free to an ordinary user
    uint64_t free = 0;      // free blocks, those only the superuser may use included
};
std::optional<VolumeSpace> volumeSpace(const std::string& path);

int onlineProcessors();
uint64_t pageSize();

} // namespace tolvane::platform
