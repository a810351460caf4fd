// SegmentedControl: flat tool buttons side by side in a rounded frame; the
// chosen one is filled with the palette's button colour.
#include "widgets/SegmentedControl.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace tolvane {

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    setObjectName("segmentedControl");
    group_->setExclusive(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT activated(id); });
    setStyleSheet("#segmentedControl { border-radius: 7px; background: palette(midlight); }"
                  "QToolButton { border: none; border-radius: 5px; padding: 3px 10px; background: transparent; }"
                  "QToolButton:checked { background: palette(base); }");
    setAttribute(Qt::WA_StyledBackground);
}

void SegmentedControl::setItems(const QStringList& texts) {
    for (auto* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("segment%1").arg(i));
        b->setText(texts[i]);
        b->setCheckable(true);
        b->setAutoRaise(true);
        group_->addButton(b, i);
        layout()->addWidget(b);
    }
}

int SegmentedControl::count() const { return int(group_->buttons().size()); }

QAbstractButton* SegmentedControl::segment(int index) const { return group_->button(index); }

int SegmentedControl::currentIndex() const { return group_->checkedId(); }

void SegmentedControl::setCurrentIndex(int index) {
    const QSignalBlocker block(group_);
    if (auto* b = group_->button(index)) {
        b->setChecked(true);
    } else if (auto* checked = group_->checkedButton()) {
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

} // namespace tolvane
