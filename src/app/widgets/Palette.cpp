// Score bands are tested from the top down, as everywhere a score is coloured.
#include "widgets/Palette.hpp"

namespace tolvane::Palette {

QColor headroom(Theme::Appearance appearance) { return Theme::colour("headroom", appearance); }
QColor headroom() { return headroom(Theme::current()); }

std::array<QColor, 2> scoreGradient(int score, Theme::Appearance a) {
    auto c = [a](const char* name) { return Theme::colour(name, a); };
    if (score >= 85) return {c("mint"), c("green")};
    if (score > 64) return {c("green"), c("yellow")};
    if (score < 40) return {c("orange"), c("red")};
    return {c("yellow"), c("orange")};
}

std::array<QColor, 2> scoreGradient(int score) { return scoreGradient(score, Theme::current()); }

} // namespace tolvane::Palette
