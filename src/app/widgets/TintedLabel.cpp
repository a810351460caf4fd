// Re-reads its colour from the theme whenever the palette changes.
#include "widgets/TintedLabel.hpp"

#include <QEvent>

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

void TintedLabel::tint() {
    tinting_ = true;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, textColour());
    p.setColor(QPalette::Text, textColour());
    setPalette(p);
    tinting_ = false;
}

} // namespace tolvane
