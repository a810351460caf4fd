// A grid layout whose column count follows its width: as many columns of at
// least `minimum` pixels as fit with `spacing` between them (at least one),
// all of equal width, items filled row by row and aligned to the top.
#pragma once

#include <QLayout>
#include <QList>

namespace tolvane {

class AdaptiveGridLayout : public QLayout {
  public:
    AdaptiveGridLayout(int minimum, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // max(1, ⌊(width + spacing) / (minimum + spacing)⌋).
    static int columnsFor(int width, int minimum, int spacing);
    int columns() const { return columnsFor(contentsRect().width(), minimum_, spacing_); }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

  private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int minimum_;
    int spacing_;
};

} // namespace tolvane
