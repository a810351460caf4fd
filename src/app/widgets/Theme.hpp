// The app's named colours (a light and a dark value each), the six accent
// choices with their two tones, and the text styles as font factories.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

namespace Theme {

enum class Appearance { light, dark };

// The appearance being drawn: dark when the application palette's window
// colour is dark.
Appearance current();

// A named colour ("green", "secondaryText", "cardBackground", …) for an
// appearance, or for the current one. An unknown name gives the primary text colour.
QColor colour(std::string_view name, Appearance appearance);
QColor colour(std::string_view name);
// Every colour name of the table.
std::vector<std::string_view> colourNames();

// The accent choices in picker order ("emerald", "blue", "purple", "orange",
// "pink", "graphite") and their localized names.
const std::vector<QString>& accentNames();
QString accentDisplayName(const QString& accent);
// The strong and the light tone; an unknown accent gives emerald's.
std::pair<QColor, QColor> accentTones(const QString& accent);
// The tone the app draws with: always the light one.
QColor accent(const QString& accent);

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    figure
};

// The style's font, sized from the application font (the body size); `figure`
// is the large semibold face of the figures on cards.
QFont font(TextStyle style);

} // namespace Theme

} // namespace tolvane
