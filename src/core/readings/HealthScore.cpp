// The health score and its verdict.
#include "readings/HealthScore.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"

#include <algorithm>
#include <cmath>

namespace tolvane::HealthScore {

namespace {
// Starts from a base set by memory pressure, subtracts up to 25 points for swap traffic, 25 for
// load and 10 for short disk space, and words the result as a verdict. clamp01 holds each penalty
// between zero and its full weight, and turns NaN into no penalty.
double clamp01(double x) {
    if (std::isnan(x)) return 0;
    return std::clamp(x, 0.0, 1.0);
}
} // namespace

int compute(const SystemSnapshot& snapshot, const Thresholds& thresholds, std::optional<double> swapIO) {
    double score = 100;
    if (snapshot.pressure == MemoryPressure::warning) score = 80;
    else if (snapshot.pressure == MemoryPressure::critical) score = 60;

    if (swapIO) score -= 25 * clamp01((*swapIO - swapIOStart) / (swapIOFull - swapIOStart));

    const double low = 0.5 * thresholds.load5Yellow;
    const double high = 1.5 * thresholds.load5Red;
    const double m5 = snapshot.load.m5;
    // With limits 16 and 32 the ramp runs from 8 to 48, so a load of 28 costs 12.5 points. Without
    // a rising ramp it becomes a step, which avoids dividing by zero.
    const double f = high > low ? clamp01((m5 - low) / (high - low)) : (m5 >= high ? 1.0 : 0.0);
    score -= 25 * f;

    const double free = double(snapshot.disk.free) / Format::GB;
    const double span = thresholds.diskFreeYellowGB - 0.5 * thresholds.diskFreeRedGB;
    const double shortfall = thresholds.diskFreeYellowGB - free;
    // With limits 40 and 20 the span is 30, so 25 GB free costs 5 points.
    const double g = span > 0 ? clamp01(shortfall / span) : (shortfall >= span ? 1.0 : 0.0);
    score -= 10 * g;

    // NaN limits from a hand-edited settings file must not reach the integer conversion.
    if (std::isnan(score) || score < 0) return 0;
    if (score >= 100) return 100;
    return int(std::round(score));
}

std::string summary(int score) {
    if (score >= 85) return translate("TolvaneCore", "Máy đang mượt");
    if (score >= 65) return translate("TolvaneCore", "Máy hơi nặng");
    if (score >= 40) return translate("TolvaneCore", "Máy đang chậm");
    return translate("TolvaneCore", "Máy đang quá tải");
}

} // namespace tolvane::HealthScore
