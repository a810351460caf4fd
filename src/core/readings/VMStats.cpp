// Virtual-memory counters from /proc/vmstat and their rates.
#include "readings/VMStats.hpp"

#include "platform/SystemFeeds.hpp"

namespace tolvane {

// Two readings taken some time apart become per-second rates: read turns the kernel's table into
// counters through fromVmstat, and between divides their differences by the elapsed seconds.
VMCounters VMCounters::fromVmstat(const std::unordered_map<std::string, uint64_t>& vmstat, uint64_t pageSize) {
    const auto get = [&](const char* key) -> uint64_t {
        auto it = vmstat.find(key);
        return it == vmstat.end() ? 0 : it->second;
    };
    return VMCounters{get("pswpin"), get("pswpout"), get("zswpout"), get("zswpin"), get("nr_vmscan_write"), pageSize};
}

std::optional<VMCounters> VMCounters::read(const platform::Root& root) {
    auto vmstat = platform::readVmstat(root);
    if (!vmstat || vmstat->empty()) return std::nullopt;
    return fromVmstat(*vmstat, platform::pageSize());
}

std::optional<VMRates> VMRates::between(const VMCounters& e, const VMCounters& l, double seconds) {
    // Written as a negated test so that a NaN interval is refused too.
    if (!(seconds > 0)) return std::nullopt;
    // This also keeps the unsigned subtractions below from wrapping to huge values.
    if (l.swapIns < e.swapIns || l.swapOuts < e.swapOuts || l.compressions < e.compressions ||
        l.decompressions < e.decompressions || l.pageouts < e.pageouts)
        return std::nullopt;
    const double page = double(l.pageSize);
    // 200 more pages swapped in over 2 seconds at 4096 bytes each give 409600 bytes per second;
    // compressions stay in pages.
    return VMRates{double(l.swapIns - e.swapIns) * page / seconds, double(l.swapOuts - e.swapOuts) * page / seconds,
                   double(l.compressions - e.compressions) / seconds,
                   double(l.decompressions - e.decompressions) / seconds,
                   double(l.pageouts - e.pageouts) * page / seconds};
}

} // namespace tolvane
