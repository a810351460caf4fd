// The settings page's thresholds tab: a coloured scale with a yellow and a
// red stepper for swap, free disk, load and Claude Code sessions, the idle
// time, and a button putting the machine profile's limits back. Showing the
// tab never writes: only a step or the reset replaces the monitor's limits.
#pragma once

#include "settings/ThresholdScale.hpp"

#include <QWidget>

#include <optional>

class QLabel;

namespace tolvane {

class Monitor;
class Stepper;

// The bar of one scale: green, yellow and red zones and the present value's marker.
class ScaleBar : public QWidget {
    Q_OBJECT
  public:
    ScaleBar(const ThresholdScale& scale, QWidget* parent = nullptr);
    void setState(double yellow, double red, std::optional<double> current);
    QSize sizeHint() const override { return {200, 16}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const ThresholdScale& scale_;
    double yellow_ = 0;
    double red_ = 0;
    std::optional<double> current_;
};

// One scale: title, present value, the two limit steppers, the bar, a note.
class ScaleRow : public QWidget {
    Q_OBJECT
  public:
    ScaleRow(Monitor& monitor, const ThresholdScale& scale, QWidget* parent = nullptr);
    void refresh();

  private:
    Monitor& monitor_;
    const ThresholdScale& scale_;
    QLabel* current_;
    QLabel* yellowValue_;
    QLabel* redValue_;
    Stepper* yellow_;
    Stepper* red_;
    ScaleBar* bar_;
    QLabel* note_ = nullptr;
};

class ThresholdsTab : public QWidget {
    Q_OBJECT
  public:
    explicit ThresholdsTab(Monitor& monitor, QWidget* parent = nullptr);
};

} // namespace tolvane
