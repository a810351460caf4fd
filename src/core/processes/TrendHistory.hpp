// A short per-key history of memory readings (one sample per minute over
// the last 35 minutes), kept by the analyzer for each agent session.
#pragma once

#include "base/Time.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tolvane {

// (time, bytes), oldest first.
using TrendSample = std::pair<TimePoint, uint64_t>;
using TrendSamples = std::vector<TrendSample>;

class TrendHistory final {
  public:
    TrendHistory() = default;

    // Records a value: within 60 s of the newest sample it replaces that
    // sample's value (keeping its time), otherwise it starts a new sample.
    // Samples older than 35 minutes are dropped.
    void add(const std::string& key, uint64_t value, TimePoint now);

    // The key's samples; empty when it has none.
    TrendSamples get(const std::string& key) const;

    // Forgets every key not in `only`.
    void keep(const std::unordered_set<std::string>& only);

    size_t size() const { return points.size(); }

  private:
    std::unordered_map<std::string, TrendSamples> points;
};

} // namespace tolvane
