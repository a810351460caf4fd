// A one-line summary of this machine ("<model>, <RAM> GB") with a button that
// switches the main window to the machine page; shown on the About page.
#pragma once

#include "widgets/Panels.hpp"

class QLabel;

namespace tolvane {

class Monitor;

class MachineSummaryRow : public RoundPanel {
    Q_OBJECT
  public:
    explicit MachineSummaryRow(Monitor& monitor, QWidget* parent = nullptr);

  private:
    Monitor& monitor_;
    QLabel* summary_ = nullptr;
};

} // namespace tolvane
