// One reading of the machine and the stateless reader that takes it.
#include "readings/SystemMetrics.hpp"

#include "base/Localization.hpp"
#include "platform/SystemFeeds.hpp"

#include <algorithm>

namespace tolvane {

// Turns the platform layer's memory, swap, pressure, load and disk figures into one snapshot, and
// holds the small conversions of the types involved. The helpers memoryFrom, swapFrom and
// pressureFrom work on an already parsed meminfo, so snapshot can parse it once and share it,
// while memory and swap each parse their own. Only a failed memory reading leaves snapshot without
// a value; the other readings fall back to zeros, normal pressure or one core. The functions keep
// no state between calls.
double Memory::usedRatio() const {
    if (total == 0) return 0;
    return std::min(1.0, double(used()) / double(total));
}

// Purgeable pages move from app to cache, so they are counted once and not as memory in use. With
// 1000 internal, 100 purgeable and 300 external pages, app gets 900 pages and cache 400.
Memory Memory::fromPageCounts(uint64_t internalPages, uint64_t purgeable, uint64_t wired, uint64_t compressor,
                              uint64_t external, uint64_t free, uint64_t pageSize, uint64_t total) {
    Memory m;
    m.total = total;
    // Purgeable pages are part of the anonymous ones; never let the difference wrap.
    m.app = internalPages > purgeable ? (internalPages - purgeable) * pageSize : 0;
    m.wired = wired * pageSize;
    m.compressed = compressor * pageSize;
    m.cache = (external + purgeable) * pageSize;
    m.free = free * pageSize;
    return m;
}

namespace MemoryPressures {

// The raw values have a gap: 3 is refused here, where a plain cast would let it through as a value
// no enumerator has.
std::optional<MemoryPressure> fromRaw(int raw) {
    switch (raw) {
    case 1: return MemoryPressure::normal;
    case 2: return MemoryPressure::warning;
    case 4: return MemoryPressure::critical;
    default: return std::nullopt;
    }
}

// Closes the gap in the raw values, so 1, 2 and 4 become 0, 1 and 2. fromOrdinal is the inverse,
// and the two must change together.
int ordinal(MemoryPressure p) {
    switch (p) {
    case MemoryPressure::normal: return 0;
    case MemoryPressure::warning: return 1;
    case MemoryPressure::critical: return 2;
    }
    return 0;
}

std::optional<MemoryPressure> fromOrdinal(int ordinal) {
    switch (ordinal) {
    case 0: return MemoryPressure::normal;
    case 1: return MemoryPressure::warning;
    case 2: return MemoryPressure::critical;
    default: return std::nullopt;
    }
}

std::string name(MemoryPressure p) {
    switch (p) {
    case MemoryPressure::warning: return translate("TolvaneCore", "Cảnh báo");
    case MemoryPressure::critical: return translate("TolvaneCore", "Nguy hiểm");
    case MemoryPressure::normal: break;
    }
    return translate("TolvaneCore", "Bình thường");
}

} // namespace MemoryPressures

double Disk::fullRatio() const {
    // The comparison keeps the unsigned subtraction from wrapping. With total 100, reserved 5 and
    // free 19, room is 95 and the ratio 0.8.
    const uint64_t room = total > reserved ? total - reserved : 0;
    if (room == 0) return 0;
    return 1.0 - double(free) / double(room);
}

namespace SystemReader {

MemoryPressure pressureFromKernelLevel(std::optional<int> level) {
    if (!level) return MemoryPressure::normal;
    if (*level == 4) return MemoryPressure::critical;
    if (*level == 2) return MemoryPressure::warning;
    return MemoryPressure::normal;
}

namespace {
uint64_t memTotalKB(const platform::Meminfo& info) {
    auto it = info.find("MemTotal");
    return it == info.end() ? 0 : it->second;
}
} // namespace

uint64_t totalRAM(const platform::Root& root) {
    const auto info = platform::readMeminfo(root);
    const uint64_t memTotal = info ? memTotalKB(*info) : 0;
    // A result of 0 counts as no installed size; MemTotal, converted from KB to bytes, is used
    // instead.
    if (uint64_t installed = platform::installedMemoryFor(memTotal, root)) return installed;
    return platform::saturatingMultiply(memTotal, 1024);
}

namespace {

// The readings below that come from /proc/meminfo, from one read of it.
std::optional<Memory> memoryFrom(const platform::Meminfo& info, const platform::Root& root) {
    const uint64_t installed = platform::installedMemoryFor(memTotalKB(info), root);
    auto pages = platform::memoryPagesFromMeminfo(info, installed, platform::readZramMemUsed(root));
    if (!pages) return std::nullopt;
    return Memory::fromPageCounts(pages->internalPages, pages->purgeable, pages->wired, pages->compressor,
                                  pages->external, pages->free, pages->pageSize, pages->total);
}

Swap swapFrom(const platform::Meminfo& info) {
    auto total = info.find("SwapTotal");
    auto free = info.find("SwapFree");
    // The amount in use needs both fields, so with either one absent the whole reading is zeros,
    // the total included.
    if (total == info.end() || free == info.end()) return {};
    // If SwapFree exceeds SwapTotal, the use is 0 instead of a huge wrapped number.
    const uint64_t usedKB = total->second > free->second ? total->second - free->second : 0;
    return Swap{platform::saturatingMultiply(total->second, 1024), platform::saturatingMultiply(usedKB, 1024)};
}

MemoryPressure pressureFrom(const platform::Meminfo& info, const platform::Root& root) {
    const auto stall = platform::readPressureStall(root);
    std::optional<uint64_t> available;
    if (auto it = info.find("MemAvailable"); it != info.end()) available = it->second;
    const uint64_t total = memTotalKB(info);
    // One source is enough: the stall reading, or MemAvailable together with a nonzero MemTotal.
    // With neither there is nothing to judge by.
    if (!stall && (!available || total == 0)) return MemoryPressure::normal;
    return pressureFromKernelLevel(platform::rawPressureLevel(stall, available, total));
}

} // namespace

std::optional<Memory> memory(const platform::Root& root) {
    const auto info = platform::readMeminfo(root);
    if (!info) return std::nullopt;
    return memoryFrom(*info, root);
}

MemoryPressure pressure(const platform::Root& root) {
    return pressureFromKernelLevel(platform::readRawPressureLevel(root));
}

Swap swap(const platform::Root& root) {
    const auto info = platform::readMeminfo(root);
    return info ? swapFrom(*info) : Swap{};
}

Disk disk(const std::string& path) {
    auto space = platform::volumeSpace(path);
    if (!space) return {};
    // The user's free space is the available figure, and what the volume has free beyond that
    // becomes reserved: 24 free with 19 available gives free 19 and reserved 5.
    return Disk{space->total, space->available, space->free > space->available ? space->free - space->available : 0};
}

LoadAverage load(const platform::Root& root) {
    auto values = platform::readLoadavg(root);
    if (!values) return {};
    return LoadAverage{(*values)[0], (*values)[1], (*values)[2]};
}

int coreCount() { return std::max(1, platform::onlineProcessors()); }

std::optional<SystemSnapshot> snapshot(std::optional<Disk> givenDisk, const platform::Root& root) {
    // One read of /proc/meminfo serves the memory, the pressure and the swap.
    const auto info = platform::readMeminfo(root);
    if (!info) return std::nullopt;
    auto mem = memoryFrom(*info, root);
    if (!mem) return std::nullopt;
    SystemSnapshot s;
    s.memory = *mem;
    s.timestamp = Time::now();
    s.pressure = pressureFrom(*info, root);
    s.swap = swapFrom(*info);
    // Only one branch is evaluated, so a given disk, even one full of zeros, means no volume query
    // here.
    s.disk = givenDisk ? *givenDisk : disk("/");
    s.load = load(root);
    s.coreCount = coreCount();
    return s;
}

} // namespace SystemReader
} // namespace tolvane
