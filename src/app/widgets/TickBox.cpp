// The tick box's frame, fill and tick, painted over the style's metrics.
#include "widgets/TickBox.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// Paints a check box by hand, while the style still supplies the indicator's place and draws the
// label. paintEvent() takes the edge colour from frame(), which blends text into base with over()
// and raises the share until contrast(), fed by luminance(), is high enough. Blending and
// measuring ignore alpha, so colours passed in count as opaque.
double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor over(const QColor& top, const QColor& under, double alpha) {
    return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

} // namespace

TickBox::TickBox(QWidget* parent) : QCheckBox(parent) {}

double TickBox::contrast(const QColor& a, const QColor& b) {
    // The 0.05 keeps the divisor above zero: black and white give 1.05 / 0.05 = 21, equal colours
    // give 1.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TickBox::frame(const QPalette& palette) {
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // A margin over the least, so that a tinted row behind the box keeps it.
    const double wanted = leastContrast + 0.5;
    QColor out = text;
    // Black text on a white base and window gives about 2.85 at 0.40, 3.35 at 0.45 and 3.98 at
    // 0.50, so the 0.50 mix is returned.
    for (double alpha = 0.4; alpha < 1.0; alpha += 0.05) {
        const QColor c = over(text, base, alpha);
        if (contrast(c, base) >= wanted && contrast(c, window) >= wanted) return c;
        out = c;
    }
    // No share satisfied both faces, so the base alone decides now; failing that too, the text
    // colour is used with its alpha dropped.
    return contrast(out, base) >= wanted ? out : QColor(text.red(), text.green(), text.blue());
}

void TickBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    const QPalette& pal = palette();
    const bool enabled = isEnabled();

    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the one-pixel pen covers whole pixels and stays inside the
    // indicator.
    const QRectF box = QRectF(indicator).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = pal.color(QPalette::Base);
    if (isDown()) fill = over(pal.color(QPalette::Text), fill, 0.12);
    QColor edge = frame(pal);
    if (hasFocus() && (option.state & QStyle::State_KeyboardFocusChange)) edge = pal.color(QPalette::Highlight);
    // A box that cannot be ticked looks it.
    if (!enabled) edge.setAlphaF(0.4f);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 2.5, 2.5);

    if (checkState() != Qt::Unchecked) {
        QColor mark = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
        p.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QRectF in = box.adjusted(3, 3, -3, -3);
        if (checkState() == Qt::PartiallyChecked) {
            p.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
        } else {
            // In a 13 pixel indicator the inner square is 6 wide, and the tick runs (0, 3.3),
            // (2.4, 6), (6, 0) from its top left.
            QPainterPath tick;
            tick.moveTo(in.left(), in.top() + in.height() * 0.55);
            tick.lineTo(in.left() + in.width() * 0.4, in.bottom());
            tick.lineTo(in.right(), in.top());
            p.drawPath(tick);
        }
    }
    if (!text().isEmpty()) {
        // Until here the option covers the whole widget, and the label would be laid out over the
        // box.
        option.rect = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
        p.drawControl(QStyle::CE_CheckBoxLabel, option);
    }
}

} // namespace tolvane
