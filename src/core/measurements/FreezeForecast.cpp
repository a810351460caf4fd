// Early warning of a freeze from the swap-rate trend.
#include "measurements/FreezeForecast.hpp"

namespace tolvane {

// Warns of a freeze from two means of the swap rate, one recent and one from two to three minutes
// ago. check calls averages and sets lastWarning only when it returns a rate, so a refused check
// never starts the cooldown.
std::optional<std::pair<double, double>> FreezeForecast::averages(const std::vector<BlackBoxSample>& samples,
                                                                  TimePoint now) {
    double recentSum = 0, earlierSum = 0;
    int recentCount = 0, earlierCount = 0;
    for (const auto& s : samples) {
        const double age = now - s.time;
        if (age <= 60) {
            recentSum += s.swapMBPerMin;
            ++recentCount;
        } else if (age >= 120 && age <= 180) {
            earlierSum += s.swapMBPerMin;
            ++earlierCount;
        }
    }
    if (recentCount < 3) return std::nullopt;
    return std::pair{recentSum / recentCount, earlierCount ? earlierSum / earlierCount : 0.0};
}

std::optional<double> FreezeForecast::check(const std::vector<BlackBoxSample>& samples, TimePoint now) {
    if (lastWarning && now - *lastWarning < cooldown) return std::nullopt;
    const auto avg = averages(samples, now);
    if (!avg) return std::nullopt;
    const auto [recent, earlier] = *avg;
    // An earlier mean of 600 asks for 1200 now. At 1 or less, including the 0 for no samples, 2 is
    // enough, so missing history counts as a rise.
    const bool doubled = earlier > 1 ? recent >= 2 * earlier : recent >= 2;
    const bool due =
        recent >= severe || (recent >= rising && doubled && !samples.empty() && samples.back().pressure > 0);
    if (!due) return std::nullopt;
    lastWarning = now;
    return recent;
}

} // namespace tolvane
