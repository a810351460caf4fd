// Painted by hand so the outline stays a hairline on the rounded corners.
#include "widgets/Card.hpp"

#include "widgets/Theme.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tolvane {

void CardStyle::paint(QPainter& p, const QRectF& rect) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor border = Theme::colour("primaryText");
    border.setAlphaF(0.07f);
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border, 1.0));
    p.setBrush(Theme::colour("cardBackground"));
    p.drawRoundedRect(r, 12, 12);
    p.restore();
}

Card::Card(int padding, QWidget* parent) : QFrame(parent), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("card"));
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(0);
    layout_->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

Card* Card::wrap(QWidget* content, int padding, QWidget* parent) {
    auto* card = new Card(padding, parent);
    card->layout()->addWidget(content);
    return card;
}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    CardStyle::paint(p, rect());
}

} // namespace tolvane
