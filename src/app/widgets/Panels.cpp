// Colours are looked up on every paint rather than kept from construction.
#include "widgets/Panels.hpp"

#include "widgets/Theme.hpp"

#include <QPainter>

namespace tolvane {

QColor Tint::colour() const {
    // An invalid colour is how paint() is told to leave out the fill or the outline.
    if (name.empty()) return {};
    QColor c = Theme::colour(name);
    // Replaces the theme colour's alpha; without an opacity that alpha stays.
    if (opacity) c.setAlphaF(float(*opacity));
    return c;
}

RoundPanel::RoundPanel(Tint fill, double radius, QWidget* parent) : RoundPanel(std::move(fill), {}, radius, parent) {}

RoundPanel::RoundPanel(Tint fill, Tint stroke, double radius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), stroke_(std::move(stroke)), radius_(radius) {}

void RoundPanel::paint(QPainter& p, const QRectF& rect, const QColor& fill, const QColor& stroke, double radius) {
    // The painter belongs to the caller, so its pen, brush and hints are put back afterwards.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(stroke.isValid() ? QPen(stroke, 1) : QPen(Qt::NoPen));
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    // The outline is 1 wide and centred on its path. Moving the path in by half keeps it inside: a
    // width of 100 is traced from 0.5 to 99.5 and covers 0 to 100.
    p.drawRoundedRect(stroke.isValid() ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect, radius, radius);
    p.restore();
}

void RoundPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), fill_.colour(), stroke_.colour(), radius_);
}

Divider::Divider(int indent, QWidget* parent) : QWidget(parent), indent_(indent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // With an indent wider than the widget, such as 16 in 10, the width becomes 0 and nothing is
    // drawn.
    p.fillRect(QRect(indent_, 0, std::max(0, width() - indent_), 1), Theme::colour("separator"));
}

} // namespace tolvane
