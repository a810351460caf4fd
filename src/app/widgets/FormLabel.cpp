// FormLabel: title in the body font, detail in the callout font and the
// secondary colour.
#include "widgets/FormLabel.hpp"

#include "widgets/TintedLabel.hpp"

#include <QVBoxLayout>

namespace tolvane {

// Stacks a title over an optional detail line; the constructor and later changes both go through
// setDetail(), which creates, updates or removes that line.
FormLabel::FormLabel(const QString& title, const QString& detail, QWidget* parent) : QWidget(parent) {
    setObjectName("formLabel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setObjectName("formLabelTitle");
    title_->setFont(Theme::font(Theme::TextStyle::body));
    title_->setWordWrap(true);
    column->addWidget(title_);
    setDetail(detail);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FormLabel::setDetail(const QString& detail) {
    if (detail.isEmpty()) {
        // Deleting the label also takes it out of the layout. The pointer must be cleared, since
        // detail() hands it out and the next call tests it.
        delete detail_;
        detail_ = nullptr;
        return;
    }
    // An existing label is reused, so it keeps its place under the title.
    if (!detail_) {
        detail_ = new TintedLabel(detail, Theme::TextStyle::callout, "secondaryText", this);
        detail_->setObjectName("formLabelDetail");
        detail_->setWordWrap(true);
        layout()->addWidget(detail_);
    }
    detail_->setText(detail);
}

} // namespace tolvane
