// Threshold first, then the area and the line, the end dot on top.
#include "widgets/AreaChart.hpp"

#include "widgets/Theme.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tolvane {

// Keeps its own copy of the series and turns it into a picture each time it paints. paintEvent()
// hands the stored values and the current size to layout(), which does the arithmetic without a
// painter, and then draws the points and threshold height it gets back. No geometry is kept
// between paints, so a resize needs no extra step.
AreaChart::AreaChart(std::vector<double> values, std::optional<double> threshold, const QColor& colour, int high,
                     std::optional<double> ceiling, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), threshold_(threshold), colour_(colour), ceiling_(ceiling) {
    setObjectName(QStringLiteral("areaChart"));
    setFixedHeight(high);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(40);
}

AreaChart::Geometry AreaChart::layout(const std::vector<double>& values, std::optional<double> threshold,
                                      std::optional<double> ceiling, QSizeF size) {
    Geometry g;
    const double W = size.width(), H = size.height();
    if (ceiling) {
        g.top = *ceiling;
    } else {
        // An empty series has no largest element to dereference, so 1.0 stands in for it.
        double m = values.empty() ? 1.0 : *std::max_element(values.begin(), values.end());
        if (threshold && *threshold > m) m = *threshold;
        // The headroom keeps the peak off the upper edge: a largest value of 2 with a threshold of
        // 3 gives a top of 3.45. The floor of 0.1 keeps an all-zero series from dividing by zero
        // below.
        g.top = 1.15 * std::max(0.1, m);
    }
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i) {
        // A single value goes to the right edge, where the newest point sits, since n - 1 would be
        // zero. Five values across 200 pixels land at 0, 50, 100, 150 and 200.
        const double x = n == 1 ? W : double(i) / double(n - 1) * W;
        g.points.emplace_back(x, H - std::min(values[i], g.top) / g.top * H);
    }
    if (threshold && g.top > *threshold) g.thresholdY = H - *threshold / g.top * H;
    return g;
}

void AreaChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double W = width(), H = height();
    const Geometry g = layout(values_, threshold_, ceiling_, QSizeF(W, H));

    if (g.thresholdY) {
        QColor c = Theme::colour("secondaryText");
        // Scales the alpha the theme colour already has instead of replacing it.
        c.setAlphaF(c.alphaF() * 0.35f);
        QPen dash(c, 1.0);
        dash.setDashPattern({3.0, 3.0});
        p.setPen(dash);
        p.drawLine(QPointF(0, *g.thresholdY), QPointF(W, *g.thresholdY));
    }
    if (g.points.size() >= 2) {
        QPainterPath line;
        line.moveTo(g.points.front());
        for (size_t i = 1; i < g.points.size(); ++i) line.lineTo(g.points[i]);
        // The area starts as a copy, so the edges that close it along the bottom are filled but
        // never stroked with the line.
        QPainterPath area = line;
        area.lineTo(g.points.back().x(), H);
        area.lineTo(g.points.front().x(), H);
        area.closeSubpath();
        QLinearGradient fill(0, 0, 0, H);
        QColor top = colour_, bottom = colour_;
        top.setAlphaF(0.35f);
        bottom.setAlphaF(0.02f);
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        p.setPen(Qt::NoPen);
        p.fillPath(area, fill);
        p.setPen(QPen(colour_, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
    }
    if (!g.points.empty()) {
        p.setPen(QPen(Theme::colour("cardBackground"), 2.0));
        p.setBrush(colour_);
        p.drawEllipse(g.points.back(), 3.5, 3.5);
    }
}

} // namespace tolvane
