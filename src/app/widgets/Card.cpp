// Painted by hand so the outline stays a hairline on the rounded corners.
#include "widgets/Card.hpp"

#include "widgets/Panels.hpp"

#include <QPainter>

namespace tolvane {

// Draws the card background as a free function, so a widget that isn't a Card can paint the same
// look; Card calls it over its whole rectangle.
void CardStyle::paint(QPainter& p, const QRectF& rect) {
    RoundPanel::paint(p, rect, Tint{"cardBackground"}.colour(), Tint{"primaryText", 0.07}.colour(), 12);
}

Card::Card(int padding, QWidget* parent) : QFrame(parent), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("card"));
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(0);
    // Keeps the content at the top when the card is taller than it needs.
    layout_->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

Card* Card::wrap(QWidget* content, int padding, QWidget* parent) {
    auto* card = new Card(padding, parent);
    // Adding the content to the layout makes it a child of the card, which then deletes it.
    card->layout()->addWidget(content);
    return card;
}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    CardStyle::paint(p, rect());
}

} // namespace tolvane
