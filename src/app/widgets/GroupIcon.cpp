// The symbol is 0.55 of the side; the corner radius 0.27 of it.
#include "widgets/GroupIcon.hpp"

#include "widgets/CategoryColours.hpp"
#include "widgets/Symbol.hpp"

#include <QPainter>

#include <cmath>

namespace tolvane {

GroupIcon::GroupIcon(WorkCategory group, int size, QWidget* parent) : QWidget(parent), group_(group), size_(size) {
    setObjectName(QStringLiteral("groupIcon"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void GroupIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = CategoryColours::colour(group_);
    QColor tile = colour;
    // The theme colour's own transparency is multiplied, not replaced: a colour at alpha 0.5 gives
    // a tile at 0.075.
    tile.setAlphaF(colour.alphaF() * 0.15f);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(0, 0, size_, size_), 0.27 * size_, 0.27 * size_);
    // Rounded to whole pixels, and at least 1 so that a tile of size 0 still asks for a real
    // pixmap. A tile of 20 gets a symbol of 11, drawn 4.5 in from the left and top.
    const int glyph = std::max(1, int(std::lround(0.55 * size_)));
    const QPixmap pm = Symbol::pixmap(WorkCategories::symbol(group_), colour, glyph, devicePixelRatioF());
    p.drawPixmap(QPointF((size_ - glyph) / 2.0, (size_ - glyph) / 2.0), pm);
}

} // namespace tolvane
