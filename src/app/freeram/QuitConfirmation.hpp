// The sheet in which the user confirms what is about to be quit or stopped:
// the items it was opened with (fixed for its life), a tick per item (blocked
// ones greyed with their reason, kept ones unticked and marked kept), the
// memory the ticked ones hold, and the one button that hands the ticked,
// unblocked items to Monitor::quitAll. An item whose processes end while the
// sheet is open greys and says so, found at each of the monitor's readings
// and again on confirm. An item whose name another candidate shares says
// which process it is, and its line in the action log says the same.
#pragma once

#include "freeram/FreeRAMModel.hpp"
#include "monitor/Monitor.hpp"

#include <QPointer>
#include <QWidget>

#include <map>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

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
    // For the items whose name another item or one of `others` shares, what
    // tells them apart.
    static std::map<std::string, FreeRAMModel::Distinction> apart(const std::vector<QuitCandidate>& items,
                                                                  const std::vector<QuitCandidate>& others);
    // The ids of the items the user keeps: kept themselves, or naming a
    // process of a kept candidate (a process-table row of a kept server).
    static std::set<std::string> kept(const std::vector<QuitCandidate>& items, const std::set<std::string>& keptIDs,
                                      const std::vector<QuitCandidate>& candidates);
    // The ticked items without a blocked reason, in the items' order.
    static std::vector<QuitCandidate> toEnd(const std::vector<QuitCandidate>& items,
                                            const std::set<std::string>& selection);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What an item's row changes when its processes are found ended.
    struct RowParts {
        QWidget* row = nullptr;
        QCheckBox* check = nullptr;
        QLabel* name = nullptr;
        QVBoxLayout* texts = nullptr;
        QWidget* line = nullptr;
    };

    // The scrolling list of rows; sets `list_` and `listWanted_`.
    QWidget* itemList();
    QWidget* itemRow(const QuitCandidate& item, QWidget* rows);
    QWidget* keptMark(QWidget* row);
    QHBoxLayout* buttonRow();
    void refresh();
    // Greys the items whose processes have ended since; true when one of
    // them was ticked.
    bool recheck();
    void showEnded(RowParts& parts);
    void confirm();
    // The list's height: its rows' where there is room, else what the window
    // leaves beside the title, the estimate and the buttons.
    void fitList();

    Monitor& monitor_;
    const std::vector<QuitCandidate> items_;
    const std::map<std::string, FreeRAMModel::Distinction> apart_;
    const std::set<std::string> kept_;
    std::set<std::string> selection_;
    std::set<std::string> ended_;
    std::map<std::string, RowParts> rows_;
    QLabel* title_ = nullptr;
    QLabel* explanation_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QScrollArea* list_ = nullptr;
    int listWanted_ = 0;
    // The window whose height the list follows, once shown in one.
    QPointer<QWidget> host_;
};

} // namespace tolvane
