// Short texts of a table that go onto a second line, broken at a space,
// before they are cut: column headers (while the table is short of room), a
// label that needs no less than its two lines, and item cells.
#pragma once

#include "widgets/TintedLabel.hpp"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace tolvane {

// The least width that shows `text` on two lines broken at a space: its
// whole width when it has no space.
int twoLineWidth(const QFontMetrics& metrics, const QString& text);

// Column headers whose labels of several words may go onto two lines, each
// word whole. Wrapping or not, a section narrower than its label draws it on
// two lines, and the header grows a line taller while one does.
class WrappingHeader final : public QHeaderView {
    Q_OBJECT
  public:
    explicit WrappingHeader(QWidget* parent = nullptr);

    // Whether each section asks for no more than its label on two lines
    // (what TableColumns then keeps as the column's least width), rather
    // than its label on one.
    void setWrapping(bool wrapping);
    bool wrapping() const { return wrapping_; }

    QSize sizeHint() const override;

  protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;

  private:
    QString label(int logicalIndex) const;
    // Whether the label of `logicalIndex` goes onto two lines at its section's width.
    bool wraps(int logicalIndex) const;
    bool wrapping_ = false;
};

// A cell's text, inset as an item's: on one line where it has room, else
// broken at a space onto two. It needs no less than those two lines, so it
// is never cut within a word.
class TwoLineLabel final : public TintedLabel {
    Q_OBJECT
  public:
    TwoLineLabel(const QString& text, Theme::TextStyle style, const char* colourName, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// Item texts that go onto a second line, at a space, before they are cut;
// what the second line cannot hold ends in an ellipsis. They still ask for
// one line.
class TwoLineItems final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tolvane
