// The settings chosen from the size of the machine's memory: default alert
// thresholds, the memory kept free for more agent sessions, the swap rates
// that count as a freeze risk and the background scan interval.
#pragma once

#include "inventory/HardwareInfo.hpp"
#include "readings/Thresholds.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

struct OptimizationProfile {
    enum class Tier { gb8, gb16, gb24Plus };
    static constexpr std::array<Tier, 3> allTiers = {Tier::gb8, Tier::gb16, Tier::gb24Plus};

    Tier tier = Tier::gb8;
    bool intel = false; // not an ARM (aarch64) processor
    Thresholds thresholds;
    uint64_t headroomReserve = 0;    // bytes
    double freezeSevereMBPerMin = 0; // MiB of swap-in + swap-out per minute
    double freezeRisingMBPerMin = 0; // MiB of swap-in + swap-out per minute
    double backgroundScanSeconds = 0;

    // Up to 12 GiB gb8, up to 20 GiB gb16, above gb24Plus.
    static Tier tierFor(uint64_t ramBytes);
    static std::string_view rawValue(Tier tier); // "gb8", "gb16", "gb24Plus"
    static std::optional<Tier> fromRaw(std::string_view raw);

    // `cores` is clamped to 1 … INT_MAX / 4 so the load limits stay meaningful.
    static OptimizationProfile make(Tier tier, bool intel, int cores);
    // Tier from ramBytes, intel unless appleSilicon, at least one core.
    static OptimizationProfile forHardware(const HardwareInfo& hardware);

    // "8 GB", "16 GB", "24 GB+", with " x86" added for a machine that is not ARM.
    std::string name() const;

    bool operator==(const OptimizationProfile&) const = default;
};

} // namespace tolvane
