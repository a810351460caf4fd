// The two-button stepper of the settings page.
#include "settings/Stepper.hpp"

#include <QHBoxLayout>
#include <QToolButton>

namespace tolvane {

// Shows two buttons and turns clicks into proposed values. StepRange::next() decides both what a
// click emits and whether a button is enabled, so the two agree.
Stepper::Stepper(StepRange range, double value, QWidget* parent)
    : QWidget(parent), range_(range), value_(value), down_(new QToolButton(this)), up_(new QToolButton(this)) {
    down_->setObjectName(QStringLiteral("stepperDown"));
    up_->setObjectName(QStringLiteral("stepperUp"));
    down_->setText(QStringLiteral("−"));
    up_->setText(QStringLiteral("+"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {down_, up_}) {
        b->setAutoRaise(false);
        b->setFixedSize(22, 20);
        b->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(b);
    }
    connect(down_, &QToolButton::clicked, this, [this] { click(-1); });
    connect(up_, &QToolButton::clicked, this, [this] { click(+1); });
    refresh();
}

void Stepper::setValue(double value) {
    value_ = value;
    refresh();
}

// Leaves value_ alone: until the owner calls setValue(), a second click proposes the same value
// again.
void Stepper::click(int direction) {
    if (const auto next = range_.next(value_, direction)) Q_EMIT stepped(*next);
}

// Must run after each change of value_; at the maximum "+" is disabled while "−" stays usable.
void Stepper::refresh() {
    down_->setEnabled(range_.next(value_, -1).has_value());
    up_->setEnabled(range_.next(value_, +1).has_value());
}

} // namespace tolvane
