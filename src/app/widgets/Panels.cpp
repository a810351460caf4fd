// Colours are looked up on every paint rather than kept from construction.
#include "widgets/Panels.hpp"

#include "widgets/Theme.hpp"

#include <QPainter>

namespace tolvane {

QColor Tint::colour() const {
    if (!name) return {};
    QColor c = Theme::colour(name);
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}

RoundPanel::RoundPanel(Tint fill, Tint stroke, double radius, QWidget* parent)
    : QWidget(parent), fill_(fill), stroke_(stroke), radius_(radius) {}

void RoundPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(stroke_.name ? QPen(stroke_.colour(), 1) : QPen(Qt::NoPen));
    p.setBrush(fill_.name ? QBrush(fill_.colour()) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

Divider::Divider(int indent, QWidget* parent) : QWidget(parent), indent_(indent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(indent_, 0, std::max(0, width() - indent_), 1), Theme::colour("separator"));
}

} // namespace tolvane
