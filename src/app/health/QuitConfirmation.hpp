// The sheet in which the user confirms what is about to be quit or stopped:
// the items it was opened with (fixed for its life), a tick per item (blocked
// ones greyed with their reason), the memory the ticked ones hold, and the one
// button that hands the ticked, unblocked items to Monitor::quitAll.
#pragma once

#include "monitor/Monitor.hpp"

#include <QWidget>

#include <set>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace tolvane {

class QuitConfirmation : public QWidget {
    Q_OBJECT
  public:
    QuitConfirmation(Monitor& monitor, std::vector<QuitCandidate> items, QWidget* parent = nullptr);

    const std::set<std::string>& selection() const { return selection_; }

    // True when every item (ticked or not) is stopped as processes; true for none.
    static bool allProcesses(const std::vector<QuitCandidate>& items);
    static QString title(int count, bool allProcesses);
    static QString explanation(uint64_t bytes, bool allProcesses);
    static QString confirmText(bool allProcesses);
    // The ticked items without a blocked reason, in the items' order.
    static std::vector<QuitCandidate> toEnd(const std::vector<QuitCandidate>& items,
                                            const std::set<std::string>& selection);

  private:
    void refresh();
    void confirm();

    Monitor& monitor_;
    const std::vector<QuitCandidate> items_;
    std::set<std::string> selection_;
    QLabel* title_ = nullptr;
    QLabel* explanation_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

} // namespace tolvane
