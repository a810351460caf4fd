// Row-by-row placement with equal column widths and top-aligned items.
#include "widgets/AdaptiveGridLayout.hpp"

#include <QWidget>

#include <algorithm>

namespace tolvane {

AdaptiveGridLayout::AdaptiveGridLayout(int minimum, int spacing, QWidget* parent)
    : QLayout(parent), minimum_(std::max(1, minimum)), spacing_(std::max(0, spacing)) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

int AdaptiveGridLayout::columnsFor(int width, int minimum, int spacing) {
    return std::max(1, (width + spacing) / std::max(1, minimum + spacing));
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize AdaptiveGridLayout::sizeHint() const { return {minimum_, heightForWidth(minimum_)}; }

// The height at the minimum width would be a floor for every width: a scroll
// area takes the content's minimum height as such and would keep a wide page
// as tall as its narrowest one. The real height comes from heightForWidth;
// the floor is only the tallest item, as in one row at any width.
QSize AdaptiveGridLayout::minimumSize() const {
    int height = 0;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) height = std::max(height, item->minimumSize().height());
    return {minimum_, height};
}

int AdaptiveGridLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) visible.append(item);
    if (visible.isEmpty()) return 0;
    const int columns = columnsFor(rect.width(), minimum_, spacing_);
    const int cell = std::max(1, (rect.width() - (columns - 1) * spacing_) / columns);
    int y = rect.y();
    for (int start = 0; start < visible.size(); start += columns) {
        int rowHeight = 0;
        for (int c = 0; c < columns && start + c < visible.size(); ++c) {
            QLayoutItem* item = visible[start + c];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(cell) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
            if (apply) item->setGeometry(QRect(rect.x() + c * (cell + spacing_), y, cell, h));
        }
        y += rowHeight + spacing_;
    }
    return y - spacing_ - rect.y();
}

} // namespace tolvane
