// Ranges, texts and colours of the threshold scales.
#include "settings/ThresholdScale.hpp"

#include "base/Format.hpp"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace tolvane {

// Holds the arithmetic and rules behind the threshold steppers and bars. A ThresholdScale is a
// constant description whose kind selects the matching fields of Thresholds and of the snapshots,
// so callers treat all four alike. Changing a limit returns a new Thresholds and stores nothing.
std::optional<double> StepRange::next(double stored, int direction) const {
    // A click towards an end the value already reached (or passed) does nothing.
    if (direction > 0 ? stored >= maximum : stored <= minimum) return std::nullopt;
    // With the load range of 2 to 48 by 2, a click up from 47 gives 48, not 49. A stored 60 can't
    // go up, and a click down computes 58, which the clamp brings to 48.
    return std::clamp(stored + (direction > 0 ? step : -step), minimum, maximum);
}

const char* colourName(ScaleColour colour) {
    switch (colour) {
    case ScaleColour::green: return "green";
    case ScaleColour::orange: return "orange";
    case ScaleColour::red: return "red";
    }
    return "green";
}

const std::array<ThresholdScale, 4>& ThresholdScale::all() {
    // The order must follow the Kind enum, because of() uses the kind as an index. The titles are
    // only marked for translation here; the caller translates them when showing them.
    static const std::array<ThresholdScale, 4> scales = {{
        {Kind::swap, QT_TRANSLATE_NOOP("Tolvane", "Swap"), QStringLiteral("GB"), true, 16, 1},
        {Kind::diskFree, QT_TRANSLATE_NOOP("Tolvane", "Ổ trống"), QStringLiteral("GB"), false, 200, 5},
        {Kind::load5, QT_TRANSLATE_NOOP("Tolvane", "Tải CPU 5 phút"), QString(), true, 48, 2},
        {Kind::sessions, QT_TRANSLATE_NOOP("Tolvane", "Phiên Claude Code"), QString(), true, 30, 1},
    }};
    return scales;
}

const ThresholdScale& ThresholdScale::of(Kind kind) { return all()[size_t(kind)]; }

StepRange ThresholdScale::idleRange() { return {5, 240, 5}; }

QString ThresholdScale::value(double x) const {
    const bool whole = std::round(x) == x; // std::round rounds half away from zero
    // 2.5 is shown with one decimal, while 3 and 12.5 are formatted with none.
    const int digits = !whole && x < 10 ? 1 : 0;
    QString text = QString::fromStdString(Format::number(x, digits));
    if (!unit.isEmpty()) text += QLatin1Char(' ') + unit;
    return text;
}

// Reaching a limit counts as passing it. With swap limits of 4 and 8, a reading of 4 is orange and
// 8 is red; with free-disk limits of 50 and 20, 50 is orange and 20 is red.
ScaleColour ThresholdScale::levelColor(double x, const Thresholds& limits) const {
    const double y = yellow(limits), r = red(limits);
    // Red first, so a value past both limits is red even when they cross.
    if (higherIsWorse) {
        if (r <= x) return ScaleColour::red;
        if (y <= x) return ScaleColour::orange;
    } else {
        if (r >= x) return ScaleColour::red;
        if (y >= x) return ScaleColour::orange;
    }
    return ScaleColour::green;
}

double ThresholdScale::yellow(const Thresholds& t) const {
    switch (kind) {
    case Kind::swap: return t.swapYellowGB;
    case Kind::diskFree: return t.diskFreeYellowGB;
    case Kind::load5: return t.load5Yellow;
    case Kind::sessions: return double(t.sessionsYellow);
    }
    return 0;
}

double ThresholdScale::red(const Thresholds& t) const {
    switch (kind) {
    case Kind::swap: return t.swapRedGB;
    case Kind::diskFree: return t.diskFreeRedGB;
    case Kind::load5: return t.load5Red;
    case Kind::sessions: return double(t.sessionsRed);
    }
    return 0;
}

// Works on its by-value copy, so the caller's limits stay unchanged and the other fields are
// carried over.
Thresholds ThresholdScale::withYellow(Thresholds t, double v) const {
    switch (kind) {
    case Kind::swap: t.swapYellowGB = v; break;
    case Kind::diskFree: t.diskFreeYellowGB = v; break;
    case Kind::load5: t.load5Yellow = v; break;
    // The field is an int, so 7.9 is stored as 7.
    case Kind::sessions: t.sessionsYellow = int(std::trunc(v)); break;
    }
    return t;
}

Thresholds ThresholdScale::withRed(Thresholds t, double v) const {
    switch (kind) {
    case Kind::swap: t.swapRedGB = v; break;
    case Kind::diskFree: t.diskFreeRedGB = v; break;
    case Kind::load5: t.load5Red = v; break;
    case Kind::sessions: t.sessionsRed = int(std::trunc(v)); break;
    }
    return t;
}

std::optional<double> ThresholdScale::current(const std::optional<SystemSnapshot>& system,
                                              const ProcessSnapshot& processes) const {
    constexpr double gib = 1024.0 * 1024.0 * 1024.0;
    // Answered before the system check because the session count comes from the process snapshot
    // alone.
    if (kind == Kind::sessions) return double(processes.sessions.size());
    if (!system) return std::nullopt;
    switch (kind) {
    // Bytes to GiB: 8589934592 bytes read as 8.
    case Kind::swap: return double(system->swap.used) / gib;
    case Kind::diskFree: return double(system->disk.free) / gib;
    case Kind::load5: return system->load.m5;
    case Kind::sessions: break;
    }
    return std::nullopt;
}

int noteCoreCount(const std::optional<SystemSnapshot>& system) { return system ? system->coreCount : 8; }

} // namespace tolvane
