// Wraps a chart whose series is still too short to mean anything: while
// active the chart is dimmed to 35 % and "Đang thu thập" stands over its centre.
#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;

namespace tolvane {

class Collecting : public QWidget {
    Q_OBJECT
  public:
    // Takes `chart` as its child.
    Collecting(QWidget* chart, bool active, QWidget* parent = nullptr);

    // A series of this many points or fewer is still being collected.
    static bool activeFor(size_t count) { return count <= 5; }

    void setActive(bool active);
    bool isActive() const { return active_; }
    QWidget* chart() const { return chart_; }

  private:
    QWidget* chart_;
    QGraphicsOpacityEffect* dim_;
    QLabel* note_;
    bool active_ = false;
};

} // namespace tolvane
