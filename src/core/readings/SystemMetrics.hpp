// One reading of the machine: memory, memory pressure, swap, free disk space,
// load average and core count, and the stateless reader that takes it.
#pragma once

#include "base/Time.hpp"
#include "platform/Root.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tolvane {

// Byte counts of one memory reading. Memory in use is app + wired + compressed.
struct Memory {
    uint64_t total = 0;      // physical memory
    uint64_t app = 0;        // anonymous memory that can't be dropped
    uint64_t wired = 0;      // memory the kernel keeps resident
    uint64_t compressed = 0; // memory held compressed (zswap, zram)
    uint64_t cache = 0;      // file-backed and purgeable memory
    uint64_t free = 0;

    uint64_t used() const { return app + wired + compressed; }
    // used / total, capped at 1.0; 0 when total is 0.
    double usedRatio() const;

    // The page-count arithmetic of a memory reading, without the kernel.
    static Memory fromPageCounts(uint64_t internalPages, uint64_t purgeable, uint64_t wired, uint64_t compressor,
                                 uint64_t external, uint64_t free, uint64_t pageSize, uint64_t total);

    bool operator==(const Memory&) const = default;
};

// The kernel's pressure levels; ordering follows the raw values 1 < 2 < 4.
enum class MemoryPressure { normal = 1, warning = 2, critical = 4 };

namespace MemoryPressures {
// Accepts only 1, 2 and 4.
std::optional<MemoryPressure> fromRaw(int raw);
inline int rawValue(MemoryPressure p) { return static_cast<int>(p); }
// 0, 1, 2: the index other components store and compare (health score, files).
int ordinal(MemoryPressure p);
// The ordinal back to a level; no value outside 0…2.
std::optional<MemoryPressure> fromOrdinal(int ordinal);
// Localized display name ("Bình thường", "Cảnh báo", "Nguy hiểm").
std::string name(MemoryPressure p);
} // namespace MemoryPressures

struct Swap {
    uint64_t total = 0;
    uint64_t used = 0;
    bool operator==(const Swap&) const = default;
};

struct Disk {
    uint64_t total = 0;
    uint64_t free = 0;     // available to the user
    uint64_t reserved = 0; // free, but kept for the superuser (ext4 keeps 5 % by default)
    // The share in use as df counts it: used ÷ (used + free), with used =
    // total − reserved − free, so reserved room counts neither as used nor as
    // free. 0 when total − reserved is 0; not clamped (free beyond it gives a
    // negative ratio).
    double fullRatio() const;
    bool operator==(const Disk&) const = default;
};

struct LoadAverage {
    double m1 = 0;
    double m5 = 0;
    double m15 = 0;
    bool operator==(const LoadAverage&) const = default;
};

struct SystemSnapshot {
    TimePoint timestamp = 0;
    Memory memory;
    MemoryPressure pressure = MemoryPressure::normal;
    Swap swap;
    Disk disk;
    LoadAverage load;
    int coreCount = 1; // at least 1
};

// Stateless readings; every function may run on any thread and never throws.
// The kernel's files are read under `root` (the machine's own by default).
namespace SystemReader {

// No value when memory() fails. A given disk is used unchanged (the monitor
// refreshes it separately because the disk query can block); without one the
// volume of "/" is read.
std::optional<SystemSnapshot> snapshot(std::optional<Disk> disk = std::nullopt,
                                       const platform::Root& root = platform::Root());

// Installed physical memory in bytes; 0 when it can't be read.
uint64_t totalRAM(const platform::Root& root = platform::Root());
// No value when the kernel's memory statistics can't be read.
std::optional<Memory> memory(const platform::Root& root = platform::Root());
// normal when the pressure can't be read.
MemoryPressure pressure(const platform::Root& root = platform::Root());
// Zeros when swap can't be read.
Swap swap(const platform::Root& root = platform::Root());
// The volume that holds `path`; zeros when it can't be queried.
Disk disk(const std::string& path);
// Zeros when the load can't be read.
LoadAverage load(const platform::Root& root = platform::Root());
// Online processors, at least 1.
int coreCount();

// The kernel's raw pressure value to a level: 4 critical, 2 warning, anything
// else (a failed reading included) normal.
MemoryPressure pressureFromKernelLevel(std::optional<int> level);

} // namespace SystemReader
} // namespace tolvane
