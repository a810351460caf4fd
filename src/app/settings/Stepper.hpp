// A two-button stepper ("−" and "+") that holds no value of its own beyond
// the one it is shown: a click emits the next value computed from the stored
// one, and nothing else ever emits, so showing a stored value outside the
// range never rewrites it (as a spin box's clamping would).
#pragma once

#include "settings/ThresholdScale.hpp"

#include <QWidget>

class QToolButton;

namespace tolvane {

class Stepper : public QWidget {
    Q_OBJECT
  public:
    // Buttons are named "stepperDown" and "stepperUp".
    Stepper(StepRange range, double value, QWidget* parent = nullptr);

    double value() const { return value_; }
    // Shows a new stored value (enables or disables the buttons); emits nothing.
    void setValue(double value);

  Q_SIGNALS:
    // The user clicked; the owner stores `next` and calls setValue.
    void stepped(double next);

  private:
    void click(int direction);
    void refresh();

    StepRange range_;
    double value_;
    QToolButton* down_;
    QToolButton* up_;
};

} // namespace tolvane
