// Where the RAM goes: the budget bar against physical memory, four boxes of
// the kernel's figures, and the table of work categories whose groups open to
// show their items with RAM, CPU and a short status, each item followed by its
// processes (largest first). Reads only; its one control opens or closes a
// group (Claude open at first, for the page's life). While the pointer is over
// the table (and a moment after it leaves) the groups and their items keep the
// order they are shown in, so that a click opens the group the user aimed at;
// their figures still change, and new ones join at the end.
#pragma once

#include "monitor/Monitor.hpp"
#include "widgets/Layouts.hpp"
#include "widgets/PageContainer.hpp"
#include "widgets/PointerHold.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tolvane {

class MemoryPage : public PageContainer {
    Q_OBJECT
  public:
    // Processes listed under one item before the rest is summed up in one line.
    static constexpr size_t processesPerItem = 8;
    // How long the order stays held after the pointer leaves the table.
    static constexpr int holdAfterLeave = PointerHold::afterLeave;
    // The status column's width at most; a longer status takes more lines.
    static constexpr int statusWidth = 130;

    explicit MemoryPage(Monitor& monitor, QWidget* parent = nullptr);

    struct Cell {
        QString text;
        std::string colour; // a Theme colour name
        bool operator==(const Cell&) const = default;
    };
    // The status column of one item.
    static Cell status(const ItemUsage& item, bool isClaudeCode, const std::vector<ClaudeCodeSession>& sessions,
                       double idleMinutes, TimePoint monitoringStart, TimePoint now);
    static bool isClaudeCode(const ItemUsage& item);

    const std::set<WorkCategory>& expanded() const { return expanded_; }
    void toggle(WorkCategory group);
    bool held() const { return hold_->held(); }

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void scheduleRebuild();
    void rebuild();
    // The groups, and the items of the open ones, in the order to show them:
    // as shown last while held. Remembered as shown.
    struct Shown {
        std::vector<const GroupUsage*> groups;
        std::map<WorkCategory, std::vector<const ItemUsage*>> items;
    };
    Shown shownOrder();
    // The table and its rows.
    QWidget* groupTable();
    void measureStatusColumn(const std::map<const ItemUsage*, Cell>& statuses);
    QWidget* tableHeader(QWidget* table);
    QWidget* groupRow(const GroupUsage& group, QWidget* table);
    QWidget* itemRow(const ItemUsage& item, const Cell& shown, size_t sessions, QWidget* table);
    void addProcessRows(QVBoxLayout* layout, QWidget* table, WorkCategory group, const std::string& item);
    // A cell of the status column, as wide as the column.
    QWidget* statusCell(QLabel* cell);
    // Sets the status column's width for the table's width.
    void fitStatusColumn();

    Monitor& monitor_;
    std::set<WorkCategory> expanded_{WorkCategory::claude};
    QWidget* content_ = nullptr;
    QWidget* summary_ = nullptr; // the budget and the boxes, or the spinner
    QWidget* groups_ = nullptr;  // holds the table, rebuilt inside it, so the pointer stays over it
    PointerHold* hold_ = nullptr;
    // The order shown last, kept while held.
    std::vector<WorkCategory> shownGroups_;
    std::map<WorkCategory, std::vector<std::string>> shownItems_;
    // The status column: its cells, the widths it wants and needs at least,
    // its width now, and the rows whose names share the width with it.
    std::vector<QWidget*> statusCells_;
    int wantedStatus_ = statusWidth;
    int leastStatus_ = statusWidth;
    int statusColumn_ = statusWidth;
    std::vector<QWidget*> namedRows_;
    RebuildLater rebuildLater_{this, [this] { rebuild(); }};
};

} // namespace tolvane
