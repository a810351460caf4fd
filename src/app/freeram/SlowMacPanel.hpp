// The red strip that says the machine is slow and why, in one line of
// figures (swap in use, five-minute load, cores).
#pragma once

#include "monitor/Monitor.hpp"

#include "widgets/Panels.hpp"

namespace tolvane {

class SlowMacPanel : public RoundPanel {
    Q_OBJECT
  public:
    explicit SlowMacPanel(const Monitor& monitor, QWidget* parent = nullptr);
    // The figures line; empty before the first reading.
    static QString figures(const std::optional<SystemSnapshot>& system);
    // Whether the free-RAM page shows the panel.
    static bool shown(const std::map<Metric, Level>& levels);
};

} // namespace tolvane
