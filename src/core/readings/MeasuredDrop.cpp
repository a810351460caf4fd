// Memory readings around a quit and the drop they show.
#include "readings/MeasuredDrop.hpp"

#include "base/JSONReader.hpp"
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
    return JSONReader::decode(json, [](const JSONReader& r) {
        return MeasuredDrop{r.required<int64_t>("ram"), r.required<int64_t>("swap")};
    });
}

} // namespace tolvane
