// The six accent choices: raw values, names, tones, and the stored choice
// with its fallback to emerald.
#pragma once

#include <QColor>
#include <QString>

#include <utility>
#include <vector>

namespace tolvane {

class Settings;

enum class AccentChoice { emerald, blue, purple, orange, pink, graphite };

namespace AccentChoices {
const std::vector<AccentChoice>& all();
QString rawValue(AccentChoice choice);
// Any text that names no choice ("red", "") gives emerald.
AccentChoice fromStored(const QString& raw);
QString name(AccentChoice choice);
// The strong tone and the light one.
std::pair<QColor, QColor> tones(AccentChoice choice);
// The colour every view draws the accent with: the light tone.
QColor colour(AccentChoice choice);
// The stored choice, read at every call.
AccentChoice current(const Settings& settings);
} // namespace AccentChoices

} // namespace tolvane
