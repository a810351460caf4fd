// The red strip that says the machine is slow and why, in one line of
// figures (swap in use, five-minute load, cores).
#pragma once

#include "monitor/Monitor.hpp"

#include <QWidget>

namespace tolvane {

class SlowMacPanel : public QWidget {
    Q_OBJECT
  public:
    explicit SlowMacPanel(const Monitor& monitor, QWidget* parent = nullptr);
    // The figures line; empty before the first reading.
    static QString figures(const std::optional<SystemSnapshot>& system);
    // Whether the free-RAM page shows the panel.
    static bool shown(const std::map<Metric, Level>& levels);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tolvane
