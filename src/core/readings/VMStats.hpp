// The kernel's cumulative swap, compression and page-out counters, and their
// per-second rates between two readings: strain shows in how fast they move.
#pragma once

#include "platform/Root.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace tolvane {

struct VMCounters {
    uint64_t swapIns = 0;        // pages swapped in since boot
    uint64_t swapOuts = 0;       // pages swapped out since boot
    uint64_t compressions = 0;   // pages compressed (zswap stores) since boot
    uint64_t decompressions = 0; // pages decompressed (zswap loads) since boot
    uint64_t pageouts = 0;       // pages written out by reclaim since boot
    uint64_t pageSize = 0;       // bytes per page at the time of the reading

    // One reading of /proc/vmstat; no value when it can't be read.
    static std::optional<VMCounters> read(const platform::Root& root = platform::Root());

    // The counters of a parsed /proc/vmstat: pswpin, pswpout, zswpout, zswpin,
    // nr_vmscan_write (0 when a counter is absent, as without zswap).
    static VMCounters fromVmstat(const std::unordered_map<std::string, uint64_t>& vmstat, uint64_t pageSize);

    bool operator==(const VMCounters&) const = default;
};

struct VMRates {
    double swapInBytes = 0;    // bytes per second
    double swapOutBytes = 0;   // bytes per second
    double compressions = 0;   // pages per second
    double decompressions = 0; // pages per second
    double pageoutBytes = 0;   // bytes per second

    double swapIOBytes() const { return swapInBytes + swapOutBytes; }

    // From the earlier to the later reading over `seconds`; no value for a
    // non-positive interval or when any counter went backwards (a reboot, a
    // counter reset): nothing is clamped to zero. The later page size counts.
    static std::optional<VMRates> between(const VMCounters& earlier, const VMCounters& later, double seconds);

    bool operator==(const VMRates&) const = default;
};

} // namespace tolvane

template <> struct std::hash<tolvane::VMCounters> {
    size_t operator()(const tolvane::VMCounters& c) const noexcept {
        size_t h = 0;
        for (uint64_t v : {c.swapIns, c.swapOuts, c.compressions, c.decompressions, c.pageouts, c.pageSize})
            h = h * 1000003u ^ std::hash<uint64_t>()(v);
        return h;
    }
};

template <> struct std::hash<tolvane::VMRates> {
    size_t operator()(const tolvane::VMRates& r) const noexcept {
        size_t h = 0;
        for (double v : {r.swapInBytes, r.swapOutBytes, r.compressions, r.decompressions, r.pageoutBytes})
            h = h * 1000003u ^ std::hash<double>()(v);
        return h;
    }
};
