// The processes page's table view. The page keeps the selection, rows the
// table does not show included: a right-click leaves it to the page's menu,
// and a click or key that starts the selection anew says so first.
#pragma once

#include <QTableView>

#include <functional>

namespace tolvane {

class ProcessTableView final : public QTableView {
  public:
    ProcessTableView(std::function<void()> startsAnew, QWidget* parent);

    // A row that comes, goes or moves repaints the rows it shifts, not the
    // whole view: the table's own answer to a new row count or a moved row
    // lays out and repaints all of itself, at nearly every reading, though
    // most processes that start, end or change place do so far below the rows
    // in view. Called once the model is set.
    void repaintOnlyShiftedRows();

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

  private:
    // Repaints the rows from `first` up to `end` (not included), and below
    // the last row when `end` is past it.
    void repaintRows(int first, int end);
    std::function<void()> startsAnew_;
    bool geometriesPending_ = false;
};

} // namespace tolvane
