// Headline on the left, callout note on the right.
#include "widgets/SectionTitle.hpp"

#include "widgets/TintedLabel.hpp"

#include <QHBoxLayout>

namespace tolvane {

// Lays the heading and the optional note in one row without margins, both aligned on the baseline
// so that their different text styles still line up.
SectionTitle::SectionTitle(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sectionTitle"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* heading = new TintedLabel(title, Theme::TextStyle::headline, "primaryText", this);
    heading->setObjectName(QStringLiteral("sectionTitleText"));
    row->addWidget(heading, 0, Qt::AlignBaseline);
    // Takes the spare width, which pushes the note to the right end and keeps the heading left
    // when there is none.
    row->addStretch();
    if (!subtitle.isEmpty()) {
        auto* note = new TintedLabel(subtitle, Theme::TextStyle::callout, "secondaryText", this);
        note->setObjectName(QStringLiteral("sectionTitleSubtitle"));
        row->addWidget(note, 0, Qt::AlignBaseline);
    }
}

} // namespace tolvane
