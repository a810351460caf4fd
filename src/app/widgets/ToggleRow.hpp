// A settings row whose control is an on/off switch. The row keeps no value
// of its own: the caller shows the current value with setOn and hears the
// user's change through `toggled` at once.
#pragma once

#include "widgets/LabeledRow.hpp"

namespace tolvane {

class SwitchButton;

class ToggleRow : public LabeledRow {
    Q_OBJECT
  public:
    ToggleRow(QWidget* label, bool on, QWidget* parent = nullptr);

    bool isOn() const;
    // Shows `on` without emitting `toggled`.
    void setOn(bool on);
    SwitchButton* switchButton() const { return switch_; }

  Q_SIGNALS:
    // The user turned the switch.
    void toggled(bool on);

  private:
    SwitchButton* switch_;
};

} // namespace tolvane
