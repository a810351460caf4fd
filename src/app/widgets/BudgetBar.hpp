// The RAM budget bar: wired memory and each category's footprint as stacked
// segments against the machine's RAM (a vertical marker), a scale line that
// names any overflow, and a legend of the parts of 50 MiB or more.
#pragma once

#include "processes/RAMBudget.hpp"

#include <QWidget>

#include <cstdint>
#include <vector>

namespace tolvane {

class BudgetBar : public QWidget {
    Q_OBJECT
  public:
    // `high`: the bar's height (the memory page uses 14).
    BudgetBar(const RAMBudget& budget, int high, QWidget* parent = nullptr);

    // Where the bar's parts go for a bar `width` wide. The width stands for
    // max(1, demand, totalRAM) bytes; segments (wired first, then the groups
    // in order) are bytes × width / scale − 1 wide (never below 0), 1 apart.
    struct Geometry {
        double scale = 1;
        std::vector<double> segmentX;
        std::vector<double> segmentWidth;
        double markerX = 0; // left edge of the 2-wide RAM marker
    };
    static Geometry layout(const RAMBudget& budget, double width);
    // A group gets a legend item from this footprint on (50 MiB).
    static constexpr uint64_t legendMinimum = 52428800;
    // Wired memory: the text colour at 45 %.
    static QColor wiredColour();

    const RAMBudget& budget() const { return budget_; }

  private:
    RAMBudget budget_;
};

} // namespace tolvane
