// The four limit pairs of the thresholds tab (swap, free disk, five-minute
// load, Claude Code sessions) and the idle time: their ranges and steps, how
// a value reads, its colour against the limits, and the value one stepper
// click leads to. No widgets here, so the rules can be checked on their own.
#pragma once

#include "processes/ProcessSnapshot.hpp"
#include "readings/SystemMetrics.hpp"
#include "readings/Thresholds.hpp"

#include <QString>

#include <array>
#include <optional>

namespace tolvane {

// The bounds and increment of one stepper.
struct StepRange {
    double minimum;
    double maximum;
    double step;

    // The value after one click (+1 or −1) from `stored`, clamped to the
    // range; no value when the click can't move it (the button is disabled).
    // Only a click clamps: a stored value outside the range stays as it is
    // until the user steps.
    std::optional<double> next(double stored, int direction) const;
};

enum class ScaleColour { green, orange, red };

// Theme colour name of a scale colour ("green", "orange", "red").
const char* colourName(ScaleColour colour);

struct ThresholdScale {
    enum class Kind { swap, diskFree, load5, sessions };

    Kind kind;
    const char* title; // untranslated key, context "Tolvane"
    QString unit;      // "GB" or empty
    bool higherIsWorse;
    double maximum;
    double step; // also the lower bound of both limits

    // The four scales in the order the tab shows them.
    static const std::array<ThresholdScale, 4>& all();
    static const ThresholdScale& of(Kind kind);
    // The idle-time stepper: 5 to 240 minutes by 5.
    static StepRange idleRange();

    StepRange range() const { return {step, maximum, step}; }

    // The number as shown: one decimal for a fraction below 10, else whole;
    // the unit after a space.
    QString value(double x) const;
    ScaleColour levelColor(double x, const Thresholds& limits) const;

    double yellow(const Thresholds& limits) const;
    double red(const Thresholds& limits) const;
    // `limits` with this scale's yellow or red limit replaced (session
    // limits are whole numbers: truncated toward zero).
    Thresholds withYellow(Thresholds limits, double value) const;
    Thresholds withRed(Thresholds limits, double value) const;

    // The machine's present value: GiB of swap in use, GiB of free disk, the
    // five-minute load (none without a system snapshot), or the session count
    // (always present).
    std::optional<double> current(const std::optional<SystemSnapshot>& system, const ProcessSnapshot& processes) const;
};

// The core count the load note names: the snapshot's, or 8 before the first one.
int noteCoreCount(const std::optional<SystemSnapshot>& system);

} // namespace tolvane
