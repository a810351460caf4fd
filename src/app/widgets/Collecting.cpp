// The note is a sibling laid over the chart, so the dimming leaves it at full
// opacity.
#include "widgets/Collecting.hpp"

#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>

namespace tolvane {

Collecting::Collecting(QWidget* chart, bool active, QWidget* parent)
    : QWidget(parent), chart_(chart), dim_(new QGraphicsOpacityEffect) {
    setObjectName(QStringLiteral("collecting"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(chart, 0, 0);
    note_ = new TintedLabel(QCoreApplication::translate("Tolvane", "Đang thu thập"), Theme::TextStyle::callout,
                            "secondaryText", this);
    note_->setObjectName(QStringLiteral("collectingNote"));
    grid->addWidget(note_, 0, 0, Qt::AlignCenter);
    // The chart owns the effect.
    dim_->setOpacity(0.35);
    chart->setGraphicsEffect(dim_);
    setActive(active);
}

void Collecting::setActive(bool active) {
    active_ = active;
    dim_->setEnabled(active);
    note_->setVisible(active);
    note_->raise();
}

} // namespace tolvane
