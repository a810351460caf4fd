// Where the RAM goes: the budget bar against physical memory, four boxes of
// the kernel's figures, and the table of work categories whose groups open to
// show their items with RAM, CPU and a short status, each item followed by its
// processes (largest first). Reads only; its one control opens or closes a
// group (Claude open at first, for the page's life).
#pragma once

#include "monitor/Monitor.hpp"
#include "widgets/Layouts.hpp"
#include "widgets/PageContainer.hpp"

#include <set>
#include <string>

class QVBoxLayout;

namespace tolvane {

class MemoryPage : public PageContainer {
    Q_OBJECT
  public:
    // Processes listed under one item before the rest is summed up in one line.
    static constexpr size_t processesPerItem = 8;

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

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void scheduleRebuild();
    void rebuild();
    QWidget* groupTable();
    void addProcessRows(QVBoxLayout* layout, QWidget* table, WorkCategory group, const std::string& item);

    Monitor& monitor_;
    std::set<WorkCategory> expanded_{WorkCategory::claude};
    QWidget* content_ = nullptr;
    RebuildLater rebuildLater_{this, [this] { rebuild(); }};
};

} // namespace tolvane
