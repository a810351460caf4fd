// Padded 8 left and right, 3 top and bottom; the capsule is a full rounding.
#include "widgets/StatusPill.hpp"

#include "widgets/Theme.hpp"

#include <QPainter>

namespace tolvane {

// Paints a centred text on a rounded capsule and asks for a fixed size that follows from the text.
// sizeHint() and paintEvent() both use textFont(), so the room measured matches the text drawn.
StatusPill::StatusPill(const QString& text, const QColor& colour, QWidget* parent)
    : QWidget(parent), text_(text), colour_(colour) {
    setObjectName(QStringLiteral("statusPill"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QColor StatusPill::capsule(const QColor& colour) {
    QColor c = colour == Theme::colour("secondaryText") ? Theme::colour("primaryText") : colour;
    // Replaces the alpha instead of scaling it, so a translucent colour ends at the same strength.
    c.setAlphaF(0.12f);
    return c;
}

QFont StatusPill::textFont() const {
    QFont f = Theme::font(Theme::TextStyle::callout);
    f.setWeight(QFont::Medium);
    return f;
}

QSize StatusPill::sizeHint() const {
    const QFontMetrics fm(textFont());
    // A text 40 wide and 14 high gives 56 × 20, which paintEvent() rounds with a radius of 10.
    return QSize(fm.horizontalAdvance(text_) + 16, fm.height() + 6);
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(capsule(colour_));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(colour_);
    p.setFont(textFont());
    p.drawText(r, Qt::AlignCenter, text_);
}

} // namespace tolvane
