// One named colour per category; "other" stays in the faint text colour.
#include "widgets/CategoryColours.hpp"

namespace tolvane::CategoryColours {

// Maps a work category to a named theme colour; the one-argument form goes through the same switch
// with the current appearance.
QColor colour(WorkCategory category, Theme::Appearance appearance) {
    switch (category) {
    case WorkCategory::claude: return Theme::colour("purple", appearance);
    case WorkCategory::xcode: return Theme::colour("orange", appearance);
    case WorkCategory::android: return Theme::colour("green", appearance);
    case WorkCategory::docker: return Theme::colour("blue", appearance);
    case WorkCategory::browsers: return Theme::colour("teal", appearance);
    case WorkCategory::chat: return Theme::colour("mint", appearance);
    case WorkCategory::cloudSync: return Theme::colour("cyan", appearance);
    case WorkCategory::ide: return Theme::colour("indigo", appearance);
    case WorkCategory::otherDev: return Theme::colour("brown", appearance);
    case WorkCategory::system: return Theme::colour("grey", appearance);
    case WorkCategory::other: return Theme::colour("tertiaryText", appearance);
    }
    // Reached only by a value that matches no case above. With no default in the switch, compilers
    // can warn when a new category lacks a colour.
    return Theme::colour("tertiaryText", appearance);
}

// The appearance is read at each call, so a stored result doesn't follow a later change.
QColor colour(WorkCategory category) { return colour(category, Theme::current()); }

} // namespace tolvane::CategoryColours
