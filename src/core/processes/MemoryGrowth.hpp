// The verdict on a session's memory history (too large, or rising in each
// of the last three 10-minute windows) and the same window test for the
// machine's wired memory.
#pragma once

#include "base/Format.hpp"
#include "processes/TrendHistory.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tolvane {

struct GrowthKind {
    // The newest footprint is at least MemoryGrowth::largeLimit.
    struct Large {
        bool operator==(const Large&) const = default;
    };
    // Each window's average rose by at least MemoryGrowth::minStep; the
    // payload is the average rise per 10-minute window, in bytes.
    struct Growing {
        uint64_t perTenMinutes = 0;
        bool operator==(const Growing&) const = default;
    };

    std::variant<Large, Growing> value;

    static GrowthKind large() { return {Large{}}; }
    static GrowthKind growing(uint64_t perTenMinutes) { return {Growing{perTenMinutes}}; }
    bool isLarge() const { return std::holds_alternative<Large>(value); }
    // The rise per ten minutes of a `growing` verdict.
    std::optional<uint64_t> perTenMinutes() const {
        if (auto g = std::get_if<Growing>(&value)) return g->perTenMinutes;
        return std::nullopt;
    }
    bool operator==(const GrowthKind&) const = default;
};

struct SessionMemoryWarning {
    std::string sessionID;
    std::string agent;
    std::optional<std::string> projectName;
    uint64_t footprint = 0;
    GrowthKind kind;
    bool operator==(const SessionMemoryWarning&) const = default;
};

namespace MemoryGrowth {

inline constexpr uint64_t largeLimit = 2 * Format::bytesPerGB;
inline constexpr uint64_t minStep = 100 * Format::bytesPerMB;
inline constexpr uint64_t wiredStep = 200 * Format::bytesPerMB;

// The averages of the three 10-minute windows before `now`, oldest first;
// no value unless the history reaches back at least 28 minutes and every
// window holds a sample.
std::optional<std::array<uint64_t, 3>> windows(const TrendSamples& samples, TimePoint now);

std::optional<GrowthKind> check(const TrendSamples& samples, TimePoint now);

// The rise of the window averages when each window rose by wiredStep.
std::optional<uint64_t> wiredRise(const TrendSamples& samples, TimePoint now);

} // namespace MemoryGrowth
} // namespace tolvane
