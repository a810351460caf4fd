// What quitting apps really freed: a reading of memory and swap in use before
// and after, and their difference.
#pragma once

#include "platform/Root.hpp"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace tolvane {

struct MemoryReading {
    uint64_t used = 0; // app + wired + compressed
    uint64_t swap = 0; // swap in use

    // No reading when the memory statistics can't be read; swap counts as 0 when it can't.
    static std::optional<MemoryReading> now(const platform::Root& root = platform::Root());

    bool operator==(const MemoryReading&) const = default;
};

struct MeasuredDrop {
    int64_t ram = 0;  // negative when memory in use grew
    int64_t swap = 0; // negative when swap in use grew

    // Seconds to wait after quitting before the second reading.
    static constexpr double delay = 10;

    static MeasuredDrop between(const MemoryReading& before, const MemoryReading& after);

    // {"ram": …, "swap": …}; both keys are required when reading.
    nlohmann::json toJSON() const;
    static std::optional<MeasuredDrop> fromJSON(const nlohmann::json& json);

    bool operator==(const MeasuredDrop&) const = default;
};

} // namespace tolvane

template <> struct std::hash<tolvane::MeasuredDrop> {
    size_t operator()(const tolvane::MeasuredDrop& d) const noexcept {
        return std::hash<int64_t>()(d.ram) * 31 + std::hash<int64_t>()(d.swap);
    }
};
