// The optimization profile of a RAM tier.
#include "inventory/OptimizationProfile.hpp"

#include "base/Format.hpp"

#include <algorithm>
#include <climits>

namespace tolvane {

OptimizationProfile::Tier OptimizationProfile::tierFor(uint64_t ramBytes) {
    // Both limits are inclusive and lie between the nominal sizes, so a machine with 16 GB fitted
    // that reports 15.5 GiB is still gb16. Zero bytes, an unread size, gives gb8.
    const double gib = double(ramBytes) / Format::GB;
    if (gib <= 12) return Tier::gb8;
    if (gib <= 20) return Tier::gb16;
    return Tier::gb24Plus;
}

std::string_view OptimizationProfile::rawValue(Tier tier) {
    switch (tier) {
    case Tier::gb8: return "gb8";
    case Tier::gb16: return "gb16";
    case Tier::gb24Plus: return "gb24Plus";
    }
    return "gb8";
}

// Searches through rawValue(), so the two directions cannot disagree; an unknown or differently
// cased string gives no value.
std::optional<OptimizationProfile::Tier> OptimizationProfile::fromRaw(std::string_view raw) {
    for (Tier t : allTiers)
        if (rawValue(t) == raw) return t;
    return std::nullopt;
}

OptimizationProfile OptimizationProfile::make(Tier tier, bool intel, int cores) {
    // The upper bound keeps 4 * cores below within int: INT_MAX / 4 is 536870911, and four times
    // that is 2147483644. The lower bound keeps the load limits above zero.
    cores = std::clamp(cores, 1, INT_MAX / 4);
    struct Row {
        double swapYellow, swapRed;
        int sessionsYellow, sessionsRed;
        uint64_t reserve;
        double severe, rising, scan;
    };
    // One row per tier, picked by the enum's numeric value, so the rows must stay in the order
    // gb8, gb16, gb24Plus. The columns follow the fields of Row.
    static constexpr Row rows[] = {
        {3, 6, 4, 8, Format::bytesPerGB / 2, 3000, 1000, 60},
        {4, 8, 8, 12, Format::bytesPerGB, 4000, 1500, 45},
        {6, 12, 12, 20, 2 * Format::bytesPerGB, 6000, 2000, 30},
    };
    const Row& row = rows[static_cast<int>(tier)];
    OptimizationProfile p;
    p.tier = tier;
    p.intel = intel;
    p.thresholds.swapYellowGB = row.swapYellow;
    p.thresholds.swapRedGB = row.swapRed;
    p.thresholds.diskFreeYellowGB = 40;
    p.thresholds.diskFreeRedGB = 20;
    // Load limits follow the cores and not the tier: 8 cores give yellow at 16 and red at 32.
    p.thresholds.load5Yellow = double(2 * cores);
    p.thresholds.load5Red = double(4 * cores);
    p.thresholds.sessionsYellow = row.sessionsYellow;
    p.thresholds.sessionsRed = row.sessionsRed;
    p.thresholds.idleMinutes = 30;
    p.headroomReserve = row.reserve;
    p.freezeSevereMBPerMin = row.severe;
    p.freezeRisingMBPerMin = row.rising;
    p.backgroundScanSeconds = row.scan;
    return p;
}

OptimizationProfile OptimizationProfile::forHardware(const HardwareInfo& hardware) {
    return make(tierFor(hardware.ramBytes), !hardware.appleSilicon, std::max(hardware.totalCores, 1));
}

std::string OptimizationProfile::name() const {
    std::string out = tier == Tier::gb8 ? "8 GB" : tier == Tier::gb16 ? "16 GB" : "24 GB+";
    if (intel) out += " x86";
    return out;
}

} // namespace tolvane
