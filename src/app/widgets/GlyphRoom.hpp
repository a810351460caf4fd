// Room in every text label for the whole height of its letters. Some fonts
// (DejaVu Sans among them) draw the stacked marks of Vietnamese capitals
// (Ổ, Ẫ, Ể…) above their ascent, while a label is only as tall as its font's
// line: the top of those letters was cut off at the label's edge. Each label
// showing text gets, on top of its own contents margins (for rich or
// selectable text: around its document), the room its font's tallest letters
// need above the line and its deepest below it. A font's room
// is the same whatever the text, so labels of one font side by side keep one
// baseline whichever letters they show.
#pragma once

#include <QFont>
#include <QMargins>
#include <QString>

namespace tolvane::GlyphRoom {

// How far the letters of `font` that this app shows (Latin with the marks of
// Vietnamese and the other Latin-script languages, digits, punctuation) reach
// above its ascent (top) and below its descent (bottom), in whole pixels.
QMargins of(const QFont& font);

// A style sheet's padding that gives a flat text button in `font` (no
// border, no padding of its own) the same room above and below its text.
QString padding(const QFont& font);

// From now on, every label of the application that shows text has its
// font's room, kept when its font or content changes (a label showing a
// picture has none). Further calls do nothing.
void install();

} // namespace tolvane::GlyphRoom
