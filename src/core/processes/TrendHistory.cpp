// A short per-key history of memory readings.
#include "processes/TrendHistory.hpp"

#include <algorithm>

namespace tolvane {

// Keeps one time-stamped sample list per key: add creates and trims a list, get hands out a copy,
// and keep removes whole keys.
void TrendHistory::add(const std::string& key, uint64_t value, TimePoint now) {
    auto& samples = points[key];
    // Readings at 0, 30 and 59 s share one sample stamped 0; one at 60 s opens the next.
    if (!samples.empty() && now - samples.back().first < 60) samples.back().second = value;
    else samples.emplace_back(now, value);
    std::erase_if(samples, [now](const TrendSample& s) { return now - s.first > 2100; });
}

TrendSamples TrendHistory::get(const std::string& key) const {
    auto it = points.find(key);
    return it == points.end() ? TrendSamples{} : it->second;
}

void TrendHistory::keep(const std::unordered_set<std::string>& only) {
    std::erase_if(points, [&](const auto& entry) { return !only.contains(entry.first); });
}

} // namespace tolvane
