// The two colours fixed by the app itself rather than the theme's named hues:
// free memory (`headroom`) and the two-colour band of a health score.
#pragma once

#include "widgets/Theme.hpp"

#include <QColor>

#include <array>

namespace tolvane::Palette {

// Free memory in before-and-after bars and result cards.
QColor headroom(Theme::Appearance appearance);
QColor headroom();

// First and second colour of a score's band: 85 and above mint→green, 65–84
// green→yellow, 40–64 yellow→orange, below 40 orange→red.
std::array<QColor, 2> scoreGradient(int score, Theme::Appearance appearance);
std::array<QColor, 2> scoreGradient(int score);

} // namespace tolvane::Palette
