// The processes table's view: selection commands and partial repaints.
#include "running/ProcessTableView.hpp"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tolvane {

// Tells its owner when a click or key is about to start the selection anew, and repaints only the
// band of rows that a change shifts. selectionCommand() calls startsAnew_ before Qt applies a
// clearing command. repaintOnlyShiftedRows() swaps Qt's reactions to row changes for its own,
// which go through repaintRows(); it uses model(), so the model must be set first.
ProcessTableView::ProcessTableView(std::function<void()> startsAnew, QWidget* parent)
    : QTableView(parent), startsAnew_(std::move(startsAnew)) {}

QItemSelectionModel::SelectionFlags ProcessTableView::selectionCommand(const QModelIndex& index,
                                                                       const QEvent* event) const {
    if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                  event->type() == QEvent::MouseMove)) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // A move event has no button() of its own, so a drag with the right button shows only in
        // buttons().
        if (mouse->button() == Qt::RightButton || (mouse->buttons() & Qt::RightButton))
            return QItemSelectionModel::NoUpdate;
    }
    // A plain click gives a command with the Clear bit; a Ctrl click toggles without it, so the
    // callback stays silent.
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    // A press on a row that cannot be selected (a process that ended) changes nothing.
    if ((command & QItemSelectionModel::Clear) && (!index.isValid() || (index.flags() & Qt::ItemIsEnabled)))
        startsAnew_();
    return command;
}

void ProcessTableView::repaintOnlyShiftedRows() {
    // The view's own connections go; where one cannot be found, its own way stays.
    const bool counted =
        disconnect(verticalHeader(), SIGNAL(sectionCountChanged(int, int)), this, SLOT(rowCountChanged(int, int))) ||
        disconnect(verticalHeader(), &QHeaderView::sectionCountChanged, this, &ProcessTableView::rowCountChanged);
    if (counted) {
        // Once for the whole of a reading, however many runs of rows it inserts and removes.
        connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, [this] {
            // The first signal sets the flag and starts the timer; further ones before it fires
            // return here.
            if (std::exchange(geometriesPending_, true)) return;
            QTimer::singleShot(0, this, [this] {
                // Cleared first, so that a count change during the update can schedule another.
                geometriesPending_ = false;
                updateGeometries();
            });
        });
        // Every row from `first` down shifts. Ending at rowCount() also repaints the space that
        // removed rows leave below the last one.
        const auto from = [this](const QModelIndex& parent, int first) {
            if (!parent.isValid()) repaintRows(first, model()->rowCount());
        };
        connect(model(), &QAbstractItemModel::rowsInserted, this, from);
        connect(model(), &QAbstractItemModel::rowsRemoved, this, from);
    }
    if (disconnect(model(), SIGNAL(rowsMoved(QModelIndex, int, int, QModelIndex, int)), this,
                   SLOT(_q_rowsMoved(QModelIndex, int, int, QModelIndex, int))))
        connect(model(), &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex& parent, int first, int last, const QModelIndex&, int before) {
                    // Covers the old and the new place: row 5 moved before row 1 repaints rows 1
                    // to 5.
                    if (!parent.isValid()) repaintRows(std::min(first, before), std::max(last + 1, before));
                });
}

// Rows out of view cost nothing: with 24-pixel rows and a 240-pixel viewport scrolled to the top,
// row 20 starts at 480, below the bottom, so no update is asked for.
void ProcessTableView::repaintRows(int first, int end) {
    const int rows = model()->rowCount();
    const auto topOf = [&](int row) {
        if (row < rows) return rowViewportPosition(row);
        return rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    };
    QWidget* view = viewport();
    const int top = std::max(topOf(first), 0);
    const int bottom = end >= rows ? view->height() : std::min(topOf(end), view->height());
    if (top < bottom) view->update(QRect(0, top, view->width(), bottom - top));
}

} // namespace tolvane
