// The share bar's painter.
#include "widgets/FillBar.hpp"

#include <QLinearGradient>

#include <algorithm>

namespace tolvane::FillBar {

// Draws the track first and then the fill over it, clamped to the track's width.
void paint(QPainter& painter, const QRectF& bar, double filled, const QColor& track, const QColor& colour, From from) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(bar, 2, 2);
    // A comparison with NaN is false, so NaN ends up as 0 here too.
    const double width = filled > 0 ? std::min(filled, bar.width()) : 0.0;
    // For a bar from 10 to 110, 30 filled pixels from the trailing edge start at 80.
    const QRectF part(from == From::trailing ? bar.right() - width : bar.left(), bar.top(), width, bar.height());
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    gradient.setColorAt(0, colour.lighter(115));
    gradient.setColorAt(1, colour);
    painter.setBrush(gradient);
    painter.drawRoundedRect(part, 2, 2);
    painter.restore();
}

} // namespace tolvane::FillBar
