// The settings page's thresholds tab: a coloured scale with a yellow and a
// red stepper for swap, free disk, load and Claude Code sessions, the idle
// time, and a button putting the machine profile's limits back. Showing the
// tab never writes: only a step or the reset stores new limits.
#pragma once

#include "settings/ThresholdScale.hpp"

#include <QVariantAnimation>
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
    // A change of either limit after the first state slides the zone edges
    // there over 0.2 s (ease-out); the marker moves at once.
    void setState(double yellow, double red, std::optional<double> current);
    QSize sizeHint() const override { return {200, 16}; }
    // The limits as drawn at this moment (mid-slide while animating).
    double shownYellow() const { return shownYellow_; }
    double shownRed() const { return shownRed_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const ThresholdScale& scale_;
    double yellow_ = 0;
    double red_ = 0;
    double shownYellow_ = 0;
    double shownRed_ = 0;
    double fromYellow_ = 0;
    double fromRed_ = 0;
    bool hasState_ = false;
    std::optional<double> current_;
    QVariantAnimation* slide_;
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
