// The ring image of the tray item and of the settings preview: a faint full
// circle with the share of RAM in use as a coloured arc from twelve o'clock.
#pragma once

#include "widgets/Theme.hpp"

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace tolvane::MenuBarIcon {

// The sizes a tray asks for; the ring is drawn at each, never as a mask.
inline constexpr int traySizes[] = {16, 22, 24, 32};

// The arc is drawn in whole steps of a turn, each finer than a pixel of the
// largest ring at twice the scale: readings that differ by less draw the same
// ring.
inline constexpr int shareSteps = 200;
// The share of a turn the arc covers for `ratio`, in those steps.
double shownShare(double ratio);

// The ring in a `size` × `size` device-independent square for `devicePixelRatio`.
// The 16-pixel drawing (2 inset, 2.2 line) scales with `size`. `ratio` is the
// share in use: below 0.04 it still shows 4 % of a turn, from 1 on a full circle.
// The track is the text colour of `appearance` at alpha 0.25.
QPixmap ring(double ratio, const QColor& colour, int size, qreal devicePixelRatio, Theme::Appearance appearance);
QPixmap ring(double ratio, const QColor& colour, int size, qreal devicePixelRatio);

// An icon holding the ring at every tray size, at ratio 1 and at `devicePixelRatio`.
QIcon icon(double ratio, const QColor& colour, qreal devicePixelRatio, Theme::Appearance appearance);
QIcon icon(double ratio, const QColor& colour, qreal devicePixelRatio);

} // namespace tolvane::MenuBarIcon
