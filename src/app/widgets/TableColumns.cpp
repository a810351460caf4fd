// The fitting reads what Qt's own "resize to contents" reads (the header's and
// the cells' size hints, cell widgets included), so a column is as wide as
// that mode would make it; only the share-out of a short row is ours.
#include "widgets/TableColumns.hpp"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTimer>
#include <QtMath>
#include <QToolTip>

#include <algorithm>
#include <numeric>

namespace tolvane {

// Fits a table's columns to their contents, and cuts one-line labels to the width they get. Model
// signals update the cell widths kept in cells_ and widest_, then schedule() gathers them into one
// later fit(), while a viewport resize fits at once. fit() works out what each column wants and
// the least it may have, lets widths() share the room and resizes the sections. Only the model the
// table has at construction is watched, so it must be set before this object is made.
TableColumns::TableColumns(QTableView* table, int spare, QSet<int> cut, int minimum)
    : QObject(table), table_(table), spare_(spare), cut_(std::move(cut)), minimum_(minimum) {
    cut_.insert(spare_);
    QHeaderView* header = table->horizontalHeader();
    header->setStretchLastSection(false);
    // The header would otherwise hold a section at its own, larger minimum.
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), minimum_));
    // Fixed keeps the user and the header from changing widths, while resizeSection() in fit()
    // still can.
    header->setSectionResizeMode(QHeaderView::Fixed);
    table->viewport()->installEventFilter(this);
    table->installEventFilter(this);
    if (QAbstractItemModel* model = table->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &TableColumns::restart);
        connect(model, &QAbstractItemModel::layoutChanged, this, &TableColumns::restart);
        connect(model, &QAbstractItemModel::columnsInserted, this, &TableColumns::restart);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &TableColumns::restart);
        connect(model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex& parent, int first, int last, const QModelIndex& to, int row) {
                    // Measures follow rows that move within the top level; any other move starts
                    // the measuring over.
                    if (!parent.isValid() && !to.isValid()) moved(first, last, row);
                    else restart();
                    schedule();
                });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid()) unmeasured(first, last, 0, int(cells_.size()) - 1, true);
            schedule();
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid()) removed(first, last);
            schedule();
        });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    if (!topLeft.parent().isValid())
                        unmeasured(topLeft.row(), bottomRight.row(), topLeft.column(), bottomRight.column(), false);
                    schedule();
                });
        // The cells' measures stay valid here, since fit() asks the header for its size hints each
        // time.
        connect(model, &QAbstractItemModel::headerDataChanged, this, &TableColumns::schedule);
    }
    schedule();
}

// Empty vectors no longer match the table's size, which makes widestCell() set them up again with
// every cell unmeasured.
void TableColumns::restart() {
    cells_.clear();
    widest_.clear();
    schedule();
}

// Inserted rows get new entries of -1 and push later rows down; changed cells have their entries
// set back to -1. An insertion leaves widest_ alone, because new cells can only raise it and
// widestCell() does that as it measures them.
void TableColumns::unmeasured(int first, int last, int firstColumn, int lastColumn, bool inserted) {
    for (int c = std::max(firstColumn, 0); c <= lastColumn && c < int(cells_.size()); ++c) {
        std::vector<int>& column = cells_[size_t(c)];
        // An insertion past the rows held is skipped; the sizes then disagree and widestCell()
        // measures anew.
        if (first < 0 || first > last || first > int(column.size())) continue;
        if (inserted) {
            column.insert(column.begin() + first, size_t(last - first + 1), -1);
            continue;
        }
        const auto from = column.begin() + first, to = column.begin() + std::min(last + 1, int(column.size()));
        // The widest cell changing may leave the column narrower: it is looked for again.
        if (std::find(from, to, widest_[size_t(c)]) != to) widest_[size_t(c)] = -1;
        std::fill(from, to, -1);
    }
}

// Drops the rows' measures without measuring the others again. With widths 40, 90 and 60, removing
// the middle row sets the widest to -1, and the next search finds 60 among the kept numbers.
void TableColumns::removed(int first, int last) {
    for (size_t c = 0; c < cells_.size(); ++c) {
        std::vector<int>& column = cells_[c];
        if (first < 0 || last >= int(column.size())) continue;
        const auto from = column.begin() + first, to = column.begin() + last + 1;
        if (std::find(from, to, widest_[c]) != to) widest_[c] = -1;
        column.erase(from, to);
    }
}

// The same cells remain in the column, so its widest stays valid. `before` counts rows as they
// were before the move, as rowsMoved gives it.
void TableColumns::moved(int first, int last, int before) {
    for (std::vector<int>& column : cells_) {
        if (first < 0 || last >= int(column.size()) || before > int(column.size())) continue;
        const auto at = [&](int row) { return column.begin() + row; };
        // Moving rows 1 to 2 before row 4 turns 0 1 2 3 4 into 0 3 1 2 4; the other branch is the
        // same rotation upwards.
        if (before > last) std::rotate(at(first), at(last + 1), at(before));
        else if (before < first) std::rotate(at(before), at(first), at(last + 1));
    }
}

int TableColumns::widestCell(int column, int rows, bool cellWidgets) {
    // What the header's own measure gives when it measures every row, from
    // the item cells measured since they last changed and the widest of them
    // while it stays; cell widgets are asked each time. More rows than the
    // header measures are measured its way.
    const QHeaderView* header = table_->horizontalHeader();
    const int precision = header->resizeContentsPrecision();
    // A precision of -1 means all rows, and a positive one is a limit on rows: with 1000, a table
    // of 400 rows uses the kept measures and one of 5000 goes to the view.
    const bool everyRow = precision == -1 || (precision > 0 && rows <= precision);
    if (!everyRow) {
        cells_.clear();
        widest_.clear();
        return wantedWidth(table_, column);
    }
    const int columns = table_->model()->columnCount(table_->rootIndex());
    // Catches the first fit, a restart and any change of size the signals did not carry over.
    if (int(cells_.size()) != columns || (columns > 0 && int(cells_.front().size()) != rows)) {
        cells_.assign(size_t(columns), std::vector<int>(size_t(rows), -1));
        widest_.assign(size_t(columns), -1);
    }
    std::vector<int>& cells = cells_[size_t(column)];
    // Hidden rows and cell widgets are looked at row by row; the widest kept is of every row.
    const bool everyCell = cellWidgets || table_->verticalHeader()->hiddenSectionCount() > 0;
    // A reference, so the assignments below update widest_ itself.
    int& kept = widest_[size_t(column)];
    // With a known widest, the loop only measures cells at -1 and raises it where needed: from 90,
    // a cell measured at 70 changes nothing and one at 120 makes it 120.
    int widest = everyCell ? 0 : std::max(kept, 0);
    for (int r = 0; r < rows; ++r) {
        // A hidden row is passed over before measuring, so its entry may stay at -1 until it is
        // shown.
        if (everyCell && table_->isRowHidden(r)) continue;
        if (cells[size_t(r)] < 0) {
            cells[size_t(r)] = table_->sizeHintForIndex(table_->model()->index(r, column, table_->rootIndex())).width();
            if (kept >= 0) kept = std::max(kept, cells[size_t(r)]);
        }
        if (everyCell || kept < 0) widest = std::max(widest, cells[size_t(r)]);
        const QModelIndex index = cellWidgets ? table_->model()->index(r, column, table_->rootIndex()) : QModelIndex();
        // The widget's hint is capped by its maximum, then raised to its minimum: a hint of 200
        // with a maximum of 150 counts as 150.
        if (const QWidget* cell = cellWidgets ? table_->indexWidget(index) : nullptr)
            widest = std::max(widest, std::max(cell->minimumSize().width(),
                                               std::min(cell->sizeHint().width(), cell->maximumSize().width())));
    }
    // A search that skipped hidden rows or included widgets is not stored, as it is not the widest
    // of all item cells.
    if (kept < 0 && !everyCell) kept = widest;
    else if (!everyCell) widest = kept;
    // The extra pixel is for the grid line; it is added after storing, so toggling the grid leaves
    // the kept width right.
    return table_->showGrid() ? widest + 1 : widest;
}

int TableColumns::wantedWidth(const QTableView* table, int column) {
    // Public where the view declares it, not where the table does.
    return static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column);
}

// Works on numbers alone; the three vectors must have the same length. The result can still exceed
// `room` when the floors and the uncut columns together need more.
std::vector<int> TableColumns::widths(const std::vector<int>& wanted, const std::vector<int>& floor,
                                      const std::vector<bool>& cut, int spare, int room) {
    const size_t n = wanted.size();
    std::vector<int> out = wanted;
    const int total = std::accumulate(wanted.begin(), wanted.end(), 0);
    if (total <= room) {
        // Without a valid spare column the remaining width stays unused.
        if (spare >= 0 && size_t(spare) < n) out[size_t(spare)] += room - total;
        return out;
    }
    // Too narrow: the cut columns are capped at one level, the highest that
    // fits, so the widest give way first and the short ones stay whole.
    const auto at = [&](int level) {
        int sum = 0;
        for (size_t i = 0; i < n; ++i) sum += cut[i] ? std::max(floor[i], std::min(wanted[i], level)) : wanted[i];
        return sum;
    };
    // at() never falls as the level rises, so a binary search works. With 100, 60 and 40 wanted,
    // all cut, floors of 20 and a room of 151, level 55 needs 150 and 56 needs 152, so 55 is
    // taken. Where even level 0 is too wide, the cut columns end at their floors.
    int low = 0, high = *std::max_element(wanted.begin(), wanted.end());
    while (low < high) {
        // Rounded up, since low = mid would otherwise repeat forever once high is low + 1.
        const int mid = (low + high + 1) / 2;
        if (at(mid) <= room) low = mid;
        else high = mid - 1;
    }
    for (size_t i = 0; i < n; ++i)
        if (cut[i]) out[i] = std::max(floor[i], std::min(wanted[i], low));
    // The pixels the level leaves over go to the spare column, then the others still cut.
    int left = room - std::accumulate(out.begin(), out.end(), 0);
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    // Brings the spare column to the front and keeps the order of the rest: spare 2 of four gives
    // 2 0 1 3.
    if (spare >= 0 && size_t(spare) < n) std::rotate(order.begin(), order.begin() + spare, order.begin() + spare + 1);
    for (size_t i : order) {
        if (left <= 0) break;
        // No column grows past what it wanted, so uncut ones get nothing here. In the example
        // above, the one pixel left makes a spare first column 56.
        const int more = std::min(left, wanted[i] - out[i]);
        if (more > 0) {
            out[i] += more;
            left -= more;
        }
    }
    return out;
}

// The cast checks the object's type at run time and gives null once its QTableView part is
// destroyed. Going through QObject* matters, as the stored pointer's own type would say nothing
// about that.
QTableView* TableColumns::live() const { return qobject_cast<QTableView*>(static_cast<QObject*>(table_)); }

void TableColumns::schedule() {
    if (pending_) return;
    pending_ = true;
    // Runs once control is back in the event loop, so a burst of model signals costs one fit. A
    // direct fit() in between clears pending_, and the timer then does nothing.
    QTimer::singleShot(0, this, [this] {
        if (pending_) fit();
    });
}

void TableColumns::fit() {
    pending_ = false;
    if (!live() || !table_->model()) return;
    QHeaderView* header = table_->horizontalHeader();
    const int columns = table_->model()->columnCount(table_->rootIndex());
    const int rows = table_->model()->rowCount(table_->rootIndex());
    std::vector<int> wanted(size_t(columns), 0), floor(size_t(columns), 0);
    std::vector<bool> cut(size_t(columns), false);
    // Cell widgets are children of the viewport: a table with none (the
    // process list, refitted at every reading) skips the look at every cell.
    const bool cellWidgets = table_->viewport()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Applies the style's font and settings first, since the size hints read below depend on them.
    table_->ensurePolished();
    for (int c = 0; c < columns; ++c) {
        // Hidden columns keep a wanted width of 0 and so take no share of the room.
        if (header->isSectionHidden(c)) continue;
        // A header is never cut; nor is a cell widget below its own minimum.
        int least = std::max(header->sectionSizeHint(c), minimum_);
        for (int r = 0; cellWidgets && r < rows; ++r)
            if (const QWidget* cell = table_->indexWidget(table_->model()->index(r, c, table_->rootIndex())))
                least = std::max(least, cell->minimumSizeHint().width());
        const size_t i = size_t(c);
        // Never less than `least`, which keeps each floor at or below the wanted width as widths()
        // expects.
        wanted[i] = std::max(least, widestCell(c, rows, cellWidgets));
        cut[i] = cut_.contains(c);
        floor[i] = cut[i] ? least : wanted[i];
    }
    const std::vector<int> out = widths(wanted, floor, cut, spare_, table_->viewport()->width());
    // Sections already at their width are left alone, so a fit that changes nothing causes no
    // resizing.
    for (int c = 0; c < columns; ++c)
        if (!header->isSectionHidden(c) && header->sectionSize(c) != out[size_t(c)])
            header->resizeSection(c, out[size_t(c)]);
}

// Compares the width the delegate asks for with the column's. Cells holding a widget or no text
// count as whole.
bool TableColumns::elided(const QModelIndex& index) const {
    if (!live() || !index.isValid() || table_->indexWidget(index)) return false;
    if (index.data(Qt::DisplayRole).toString().isEmpty()) return false;
    // Set up with the view's font and icon size, because the delegate's hint depends on both.
    QStyleOptionViewItem option;
    option.initFrom(table_->viewport());
    option.font = table_->font();
    option.fontMetrics = QFontMetrics(option.font);
    const int icon = table_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, table_);
    option.decorationSize = table_->iconSize().isValid() ? table_->iconSize() : QSize(icon, icon);
    option.rect = table_->visualRect(index);
    QAbstractItemDelegate* delegate = table_->itemDelegateForIndex(index);
    return delegate && delegate->sizeHint(option, index).width() > table_->columnWidth(index.column());
}

bool TableColumns::eventFilter(QObject* watched, QEvent* event) {
    if (!live()) return false;
    // Fitted at once, not scheduled, so the columns follow the new width without waiting for the
    // event loop.
    if (watched == table_->viewport() && event->type() == QEvent::Resize) fit();
    // Either change can alter every cell's width, so none of the kept measures hold.
    if (watched == table_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) restart();
    if (watched == table_->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = table_->indexAt(help->pos());
        if (elided(index)) {
            QString tip = index.data(Qt::DisplayRole).toString();
            const QString own = index.data(Qt::ToolTipRole).toString();
            // The cell's own tooltip goes on a line below the text, unless it is empty or says the
            // same.
            if (!own.isEmpty() && own != tip) tip += '\n' + own;
            QToolTip::showText(help->globalPos(), tip, table_->viewport(), table_->visualRect(index));
            // Stops the view from handling the event too; for a cell that is not cut it passes on,
            // and the view shows its usual tooltip.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// whole_ keeps the full text, as the label's own text() may hold a cut one. Plain text keeps any
// markup in it from being interpreted, which would upset the measured widths.
ElidedLabel::ElidedLabel(const QString& text, Theme::TextStyle style, const char* colourName, QWidget* parent, Fit fit)
    : TintedLabel(text, style, colourName, parent), whole_(text), fit_(std::move(fit)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

// Measures whole_ rather than the text shown; a label once cut would otherwise ask only for its
// cut width and not grow back.
QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    // Rounded up: elidedText() measures in fractions and would cut a text
    // given its rounded-down width.
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(whole_)) + m.left() + m.right() + 2 * margin(),
            TintedLabel::sizeHint().height()};
}

// Room for a single ellipsis, so a layout can shrink the label almost to nothing.
QSize ElidedLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(QChar(0x2026)) + m.left() + m.right() + 2 * margin(),
            TintedLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    TintedLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    TintedLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The new font changes both size hints, so the layout has to ask for them again.
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide() {
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width() - 2 * margin();
    QString shown = whole_;
    // The caller's Fit is asked only when the whole text is too wide. elidedText() then cuts
    // whatever is still too long and leaves a fitting text as it is.
    if (fit_ && metrics.horizontalAdvance(whole_) > room) shown = fit_(metrics, room);
    shown = metrics.elidedText(shown, Qt::ElideRight, room);
    // Setting a label's text makes its layout look at it again, so an unchanged text is not set.
    if (shown != text()) setText(shown);
    // The empty tooltip clears an earlier one once the whole text fits again.
    setToolTip(shown == whole_ ? QString() : whole_);
}

} // namespace tolvane
