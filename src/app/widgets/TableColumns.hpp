// Column widths for the app's tables: every column as wide as its header and
// its cells ask for, the spare width to one column (the name), and where the
// row is too narrow, only the columns that may be cut give way, widest first
// and never below their header. A cut cell shows its whole text as a tooltip.
#pragma once

#include "widgets/TintedLabel.hpp"

#include <QObject>
#include <QSet>
#include <QTableView>

#include <functional>
#include <vector>

namespace tolvane {

class TableColumns final : public QObject {
    Q_OBJECT
  public:
    // What a column that keeps its width needs from the fitting: `spare`
    // takes what the row has left; the `cut` columns (and `spare`) may be
    // narrower than their cells. Fits again whenever the rows, the headers
    // or the table's width change.
    TableColumns(QTableView* table, int spare, QSet<int> cut, int minimum = 48);

    // Fits now, rather than once the event loop comes round.
    void fit();

    // The widths for `wanted` columns in `room` (see the header); `floor` is
    // the least each may have, `cut` says which may go down to it.
    static std::vector<int> widths(const std::vector<int>& wanted, const std::vector<int>& floor,
                                   const std::vector<bool>& cut, int spare, int room);

    // What the header's "resize to contents" would make the column: its
    // widest cell among the rows in view (cell widgets included).
    static int wantedWidth(const QTableView* table, int column);

    // Whether the text of an item cell is drawn cut.
    bool elided(const QModelIndex& index) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void schedule();
    // Measures every cell again (the rows reset or laid out anew, another font).
    void restart();
    // Rows `first` to `last` were inserted (in every column), or the texts
    // of their cells from `firstColumn` to `lastColumn` changed.
    void unmeasured(int first, int last, int firstColumn, int lastColumn, bool inserted);
    void removed(int first, int last);
    // Rows `first` to `last` went to before row `before`.
    void moved(int first, int last, int before);
    // The widest cell of `column` among `rows` rows.
    int widestCell(int column, int rows, bool cellWidgets);
    // The table, while it is one: events still reach the filter while it is
    // being destroyed.
    QTableView* live() const;
    QTableView* table_; // our parent
    int spare_;
    QSet<int> cut_;
    int minimum_;
    bool pending_ = false;
    // The width each item cell asked for, [column][row], -1 until measured:
    // a reading that changes a few rows measures only those.
    std::vector<std::vector<int>> cells_;
    // The widest of each column's cells, -1 when it has to be looked for.
    std::vector<int> widest_;
};

// One line that never widens its row: the whole text where it fits, else the
// part that fits with an ellipsis and the whole text as its tooltip.
class ElidedLabel final : public TintedLabel {
    Q_OBJECT
  public:
    // What to show of the whole text in `room` pixels; by default its start.
    // Whatever it gives that is still too long is cut at its end.
    using Fit = std::function<QString(const QFontMetrics& metrics, int room)>;

    ElidedLabel(const QString& text, Theme::TextStyle style, const char* colourName, QWidget* parent = nullptr,
                Fit fit = {});

    QString wholeText() const { return whole_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void elide();
    QString whole_;
    Fit fit_;
};

} // namespace tolvane
