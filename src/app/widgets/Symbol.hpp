// The design's symbol names drawn with the embedded bootstrap icons: one table
// (resources/symbols.txt) maps each name to an SVG file, tinted on request.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

namespace Symbol {

// Every symbol name of the table, in table order.
const std::vector<std::string>& names();

// The embedded SVG resource of a name, or an empty text for an unknown name.
QString file(std::string_view name);

// True when the name is in the table and its file is embedded.
bool resolves(std::string_view name);

// The symbol drawn in `colour` (its `currentColor`) at `size` × `size` device-
// independent pixels for `devicePixelRatio`; an unknown name draws a neutral
// square. Cached per name, colour, size and ratio. GUI thread only.
QPixmap pixmap(std::string_view name, const QColor& colour, int size, qreal devicePixelRatio);

// An icon holding the pixmap for ratio 1 and for the application's ratio.
QIcon icon(std::string_view name, const QColor& colour, int size);

// Drops every cached pixmap (those still shown stay shared with their users):
// what the closed main window's pages drew is not kept for a window that may
// never open again. GUI thread only.
void clearCache();

} // namespace Symbol

} // namespace tolvane
