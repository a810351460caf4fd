// Re-reads its colour from the theme whenever the palette changes; an elided
// label paints the cut text itself so that text() stays whole.
#include "widgets/TintedLabel.hpp"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace tolvane {

TintedLabel::TintedLabel(const QString& text, Theme::TextStyle style, const char* colourName, QWidget* parent)
    : QLabel(text, parent), colourName_(colourName) {
    setFont(Theme::font(style));
    tint();
}

TintedLabel::TintedLabel(const QString& text, Theme::TextStyle style, const QColor& colour, QWidget* parent)
    : QLabel(text, parent), fixed_(colour) {
    setFont(Theme::font(style));
    tint();
}

QColor TintedLabel::textColour() const { return fixed_ ? *fixed_ : Theme::colour(colourName_); }

void TintedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The application palette reaches a label with its own palette either way,
    // depending on where the change came from; tinting sets our own palette
    // again, which must not start another round.
    if ((event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) && !tinting_)
        tint();
}

void TintedLabel::setElideMode(Qt::TextElideMode mode) {
    elide_ = mode;
    if (mode != Qt::ElideNone) {
        setWordWrap(false);
        // The width comes from the layout, not from the text.
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    }
    update();
}

void TintedLabel::paintEvent(QPaintEvent* event) {
    if (elide_ == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect r = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), elide_, r.width());
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

void TintedLabel::tint() {
    tinting_ = true;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, textColour());
    p.setColor(QPalette::Text, textColour());
    setPalette(p);
    tinting_ = false;
}

} // namespace tolvane
