// Memory readings around a quit and the drop they show.
#include "readings/MeasuredDrop.hpp"

#include "readings/SystemMetrics.hpp"

#include <limits>

namespace tolvane {

std::optional<MemoryReading> MemoryReading::now(const platform::Root& root) {
    auto memory = SystemReader::memory(root);
    if (!memory) return std::nullopt;
    return MemoryReading{memory->used(), SystemReader::swap(root).used};
}

namespace {
int64_t signedBytes(uint64_t v) {
    constexpr auto largest = uint64_t(std::numeric_limits<int64_t>::max());
    return v > largest ? std::numeric_limits<int64_t>::max() : int64_t(v);
}
// The difference of two non-negative values always fits; no overflow possible.
} // namespace

MeasuredDrop MeasuredDrop::between(const MemoryReading& before, const MemoryReading& after) {
    return MeasuredDrop{signedBytes(before.used) - signedBytes(after.used),
                        signedBytes(before.swap) - signedBytes(after.swap)};
}

nlohmann::json MeasuredDrop::toJSON() const { return nlohmann::json{{"ram", ram}, {"swap", swap}}; }

std::optional<MeasuredDrop> MeasuredDrop::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    auto ram = json.find("ram");
    auto swap = json.find("swap");
    if (ram == json.end() || swap == json.end()) return std::nullopt;
    const auto value = [](const nlohmann::json& j) -> std::optional<int64_t> {
        if (j.is_number_unsigned()) {
            const auto v = j.get<uint64_t>();
            if (v > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
            return int64_t(v);
        }
        if (j.is_number_integer()) return j.get<int64_t>();
        return std::nullopt;
    };
    auto r = value(*ram);
    auto s = value(*swap);
    if (!r || !s) return std::nullopt;
    return MeasuredDrop{*r, *s};
}

} // namespace tolvane
