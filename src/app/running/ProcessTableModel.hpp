// The processes page's table: the latest snapshot's rows filtered by the
// search text, stably sorted by the clicked column and cut to the first 400.
// A plain table model (not a proxy) so that the cap applies after the sort.
// While held (the pointer is over the table), a new reading only updates the
// values of the rows in place: the row a user aims at stays where it is, a
// process that ended stays as a dimmed row that cannot be selected, and new
// processes wait. The order catches up when the hold ends. An empty table
// holds nothing: there is no row to aim at, so a reading fills it at once.
#pragma once

#include "processes/ProcessSnapshot.hpp"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

class ProcessTableModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { name = 0, group, ram, cpu, pid, columnCount_ };
    static constexpr int cap = 400;

    explicit ProcessTableModel(QObject* parent = nullptr);

    // The sort keys of a row.
    static uint64_t ramSort(const ProcessRow& row) { return row.footprint.value_or(0); }
    static int64_t pidSort(const ProcessRow& row) { return row.pid; }
    static QString groupName(const ProcessRow& row);

    // The rows shown for `rows` (snapshot order): filter, stable sort, first 400.
    static std::vector<ProcessRow> shown(const std::vector<ProcessRow>& rows, const QString& search, Column column,
                                         Qt::SortOrder order);
    static bool matches(const ProcessRow& row, const QString& search);

    // Replaces the snapshot's rows; the view state (search, sort) stays.
    void setRows(std::vector<ProcessRow> rows);
    // Holding keeps the shown rows and their order across setRows, once there
    // are rows; releasing re-sorts when a reading came in meanwhile. A search
    // or a sort is the user's own doing and applies at once, held or not.
    void setHeld(bool held);
    bool held() const { return held_; }
    // A row kept in place while held whose process has left the snapshot.
    bool ended(int row) const;
    // Marks the shown row of `id` as ended before a reading says so (a quit
    // reported it gone); the next reading that reorders drops it.
    void setEnded(const std::string& id);
    void setSearch(const QString& search);
    const QString& search() const { return search_; }
    Column sortColumn() const { return column_; }
    Qt::SortOrder sortOrder() const { return order_; }
    const std::vector<ProcessRow>& rows() const { return shown_; }
    // -1 when the id is not among the rows shown.
    int rowOf(const std::string& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

  private:
    // A search or a sort starts the rows afresh. A reading follows each
    // process: rows of processes that left go, rows that changed place move,
    // new ones come in where they belong, and only cells whose texts changed
    // are said to, so a still machine repaints nothing and a process that
    // starts or ends touches no other row.
    void refresh();
    void replace();
    void updateInPlace();
    static constexpr uint8_t allCells = (1 << columnCount_) - 1;
    // The columns (a bit each) whose texts read differently for the two rows.
    static uint8_t differingCells(const ProcessRow& a, const ProcessRow& b);
    // One dataChanged per changed cell, `cells` a column mask per row.
    void changed(const std::vector<uint8_t>& cells);
    void removeGone(const std::vector<bool>& gone);
    // Puts the rows in the order of `rank` (each row's place among them) with
    // as few moves as there are rows out of order.
    void reorder(std::vector<size_t> rank);
    void moveRow(std::vector<size_t>& rank, size_t from, size_t to);

    std::vector<ProcessRow> all_;
    std::vector<ProcessRow> shown_;
    std::vector<bool> ended_; // parallel to shown_
    bool held_ = false;
    bool stale_ = false; // a reading came in while held
    QString search_;
    Column column_ = ram;
    Qt::SortOrder order_ = Qt::DescendingOrder;
};

} // namespace tolvane
