// Accent choices over the colour table of the widgets' theme.
#include "widgets/AccentChoice.hpp"

#include "services/Settings.hpp"
#include "widgets/Theme.hpp"

namespace tolvane::AccentChoices {

// Built at the first call and kept for the whole process, so the reference stays valid. A new
// choice has to be added here too, or fromStored() will not find it.
const std::vector<AccentChoice>& all() {
    static const std::vector<AccentChoice> list{AccentChoice::emerald, AccentChoice::blue, AccentChoice::purple,
                                                AccentChoice::orange,  AccentChoice::pink, AccentChoice::graphite};
    return list;
}

// The enum value is the index into the theme's names, so both must keep the same order: purple is
// 2 and takes the third name.
QString rawValue(AccentChoice choice) { return Theme::accentNames().at(size_t(choice)); }

AccentChoice fromStored(const QString& raw) {
    for (AccentChoice c : all())
        if (rawValue(c) == raw) return c;
    return AccentChoice::emerald;
}

QString name(AccentChoice choice) { return Theme::accentDisplayName(rawValue(choice)); }

std::pair<QColor, QColor> tones(AccentChoice choice) { return Theme::accentTones(rawValue(choice)); }

QColor colour(AccentChoice choice) { return tones(choice).second; }

AccentChoice current(const Settings& settings) { return fromStored(settings.accent()); }

} // namespace tolvane::AccentChoices
