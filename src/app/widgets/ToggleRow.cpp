// ToggleRow: a LabeledRow around a SwitchButton.
#include "widgets/ToggleRow.hpp"

#include "widgets/SwitchButton.hpp"

#include <QSignalBlocker>

namespace tolvane {

// Wraps a new SwitchButton in a LabeledRow, reads and writes the on state directly on that switch,
// and passes its clicks on as toggled.
ToggleRow::ToggleRow(QWidget* label, bool on, QWidget* parent)
    : LabeledRow(label, new SwitchButton, parent), switch_(static_cast<SwitchButton*>(content())) {
    setObjectName("toggleRow");
    switch_->setChecked(on);
    if (auto* title = label->findChild<QWidget*>("formLabelTitle"))
        switch_->setAccessibleName(title->property("text").toString());
    connect(switch_, &SwitchButton::clicked, this, [this](bool checked) { Q_EMIT toggled(checked); });
}

bool ToggleRow::isOn() const { return switch_->isChecked(); }

void ToggleRow::setOn(bool on) {
    // Silences the switch itself until return, so whoever connected through switchButton() doesn't
    // hear this change either.
    const QSignalBlocker block(switch_);
    switch_->setChecked(on);
}

} // namespace tolvane
