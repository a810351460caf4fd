// Draws the ring with QPainter; angles follow Qt's counter-clockwise degrees,
// so the arc's span is negative to grow clockwise.
#include "widgets/MenuBarIcon.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tolvane::MenuBarIcon {

// NaN fails both comparisons and so ends at the 0.04 floor, which is 8 of the 200 steps. A ratio
// of 0.337 makes 67.4 steps, rounded to 67, so the result is 0.335.
double shownShare(double ratio) {
    // NaN counts as nothing in use.
    const double share = ratio >= 1.0 ? 1.0 : std::max(ratio > 0 ? ratio : 0.0, 0.04);
    return std::round(share * shareSteps) / shareSteps;
}

QPixmap ring(double ratio, const QColor& colour, int size, qreal devicePixelRatio, Theme::Appearance appearance) {
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pm(QSize(size, size) * dpr);
    // Set before the painter opens, so drawing stays in device-independent units: size 16 at ratio
    // 2 has 32 pixels a side but is still drawn as 16.
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's contents are undefined until filled.
    pm.fill(Qt::transparent);

    // The pen is centred on the circle, so at size 16 the line's outer edge is 2 - 1.1 = 0.9 from
    // the border.
    const qreal unit = size / 16.0;
    const qreal inset = 2.0 * unit;
    const qreal width = 2.2 * unit;
    const QRectF r = QRectF(0, 0, size, size).adjusted(inset, inset, -inset, -inset);

    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);

    QColor track = Theme::colour("primaryText", appearance);
    track.setAlphaF(0.25f);
    p.setPen(QPen(track, width));
    p.drawEllipse(r);

    QPen arcPen(colour, width, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arcPen);
    const double share = shownShare(ratio);
    QPainterPath arc;
    // Without this move the path would begin with a line from the origin to the arc.
    arc.arcMoveTo(r, 90.0);
    arc.arcTo(r, 90.0, -360.0 * share);
    p.drawPath(arc);
    return pm;
}

QPixmap ring(double ratio, const QColor& colour, int size, qreal devicePixelRatio) {
    return ring(ratio, colour, size, devicePixelRatio, Theme::current());
}

QIcon icon(double ratio, const QColor& colour, qreal devicePixelRatio, Theme::Appearance appearance) {
    QIcon result;
    for (int size : traySizes) {
        result.addPixmap(ring(ratio, colour, size, 1.0, appearance));
        // At ratio 1 this would only repeat the pixmap just added.
        if (devicePixelRatio > 1.0) result.addPixmap(ring(ratio, colour, size, devicePixelRatio, appearance));
    }
    return result;
}

QIcon icon(double ratio, const QColor& colour, qreal devicePixelRatio) {
    return icon(ratio, colour, devicePixelRatio, Theme::current());
}

} // namespace tolvane::MenuBarIcon
