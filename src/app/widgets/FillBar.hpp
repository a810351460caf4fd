// The thin bar that shows a share: a faint capsule track and a capsule fill
// that runs from a lighter top to the full colour. One painter for every
// such bar (the candidate rows, the popover's figures) so they stay alike.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace tolvane::FillBar {

// The edge the fill grows from.
enum class From { leading, trailing };

// Paints the track over `bar` in `track`, then `filled` pixels of its width
// (at most all of it; nothing for a negative or NaN width) in `colour`,
// starting at `from`. Corners of 2 px, antialiased; the painter's state is
// left as it was.
void paint(QPainter& painter, const QRectF& bar, double filled, const QColor& track, const QColor& colour,
           From from = From::leading);

} // namespace tolvane::FillBar
