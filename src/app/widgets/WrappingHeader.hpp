// Column headers whose labels of several words may go onto two lines, each
// word whole, when a table is short of room. Wrapping or not, a section
// narrower than its label draws it on two lines, and the header grows a line
// taller while one does.
#pragma once

#include <QFontMetrics>
#include <QHeaderView>

namespace tolvane {

class WrappingHeader final : public QHeaderView {
    Q_OBJECT
  public:
    explicit WrappingHeader(QWidget* parent = nullptr);

    // Whether each section asks for no more than its label on two lines
    // (what TableColumns then keeps as the column's least width), rather
    // than its label on one.
    void setWrapping(bool wrapping);
    bool wrapping() const { return wrapping_; }

    // The least width that shows `text` on two lines broken at a space: its
    // whole width when it has no space.
    static int twoLineWidth(const QFontMetrics& metrics, const QString& text);

    QSize sizeHint() const override;

  protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;

  private:
    QString label(int logicalIndex) const;
    // Whether the label of `logicalIndex` goes onto two lines at its section's width.
    bool wraps(int logicalIndex) const;
    bool wrapping_ = false;
};

} // namespace tolvane
