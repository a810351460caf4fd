// Three stacked labels, 2 apart, inset 10, on the text colour at 4 %.
#include "widgets/StatBox.hpp"

#include "widgets/TintedLabel.hpp"

#include <QVBoxLayout>

namespace tolvane {

// Builds a column of labels once, in the constructor. The labels are children of the box, which
// deletes them with itself and keeps no pointer to them; their object names are the way to find
// them later.
StatBox::StatBox(const QString& label, const QString& value, const QColor& colour, const QString& subtitle,
                 QWidget* parent)
    : RoundPanel({"primaryText", 0.04}, 8, parent) {
    setObjectName(QStringLiteral("statBox"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(2);
    auto* caption = new TintedLabel(label, Theme::TextStyle::callout, "secondaryText", this);
    caption->setObjectName(QStringLiteral("statBoxLabel"));
    caption->setWordWrap(true);
    auto* figure = new TintedLabel(value, Theme::TextStyle::title3, colour, this);
    figure->setObjectName(QStringLiteral("statBoxValue"));
    // Changes only the weight on a copy of the label's font, so the size its text style gave
    // stays.
    QFont f = figure->font();
    f.setWeight(QFont::Medium);
    figure->setFont(f);
    column->addWidget(caption);
    column->addWidget(figure);
    if (!subtitle.isEmpty()) {
        auto* note = new TintedLabel(subtitle, Theme::TextStyle::callout, "secondaryText", this);
        note->setObjectName(QStringLiteral("statBoxSubtitle"));
        // Boxes share a row: a long subtitle takes a second line instead of being cut.
        note->setWordWrap(true);
        column->addWidget(note);
    }
    // Takes up spare height, so the labels stay at the top when the box is made taller than they
    // need.
    column->addStretch();
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Wrapped labels need more lines in a narrower box, so the height depends on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

} // namespace tolvane
