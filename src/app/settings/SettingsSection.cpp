// SettingsSection: heading (headline font), a card with 16 of padding whose
// rows are 14 apart, and the note in the callout font, secondary colour.
#include "settings/SettingsSection.hpp"

#include "widgets/Card.hpp"
#include "widgets/TintedLabel.hpp"

#include <QVBoxLayout>

namespace tolvane {

// Builds the group from top to bottom: optional heading, card, optional note. The heading and note
// labels are created only for non-empty texts, so their pointers otherwise stay null. Rows added
// later through addRow() go into an inner widget on the card.
SettingsSection::SettingsSection(const QString& header, const QString& footer, QWidget* parent) : QWidget(parent) {
    setObjectName("settingsSection");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (!header.isEmpty()) {
        header_ = new QLabel(header, this);
        header_->setObjectName("settingsSectionHeader");
        header_->setFont(Theme::font(Theme::TextStyle::headline));
        column->addWidget(header_);
    }
    card_ = new Card(16, this);
    auto* inner = new QWidget(card_);
    rows_ = new QVBoxLayout(inner);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(14);
    // Uses the layout the card already has, so the card's own padding surrounds the rows.
    card_->layout()->addWidget(inner);
    column->addWidget(card_);
    if (!footer.isEmpty()) {
        footer_ = new TintedLabel(footer, Theme::TextStyle::callout, "secondaryText", this);
        footer_->setObjectName("settingsSectionFooter");
        footer_->setWordWrap(true);
        column->addWidget(footer_);
    }
}

// The layout gives the row a parent, so the section's widget tree owns it from here.
void SettingsSection::addRow(QWidget* row) { rows_->addWidget(row); }

} // namespace tolvane
