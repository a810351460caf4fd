// The bar is painted by hand; the legend flows into as many columns of at
// least 150 as fit, through a small height-for-width layout.
#include "widgets/BudgetBar.hpp"

#include "base/Format.hpp"
#include "widgets/CategoryColours.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// Builds the bar, its scale row and its legend from a copy of the budget held by the widget. The
// labels and legend items are made once in the constructor, while the strip reads the budget back
// through its owner on every paint and asks BudgetBar::layout() where the segments go at its
// present width. The legend's own layout works out how many columns fit and reports the height
// that results, so a narrower bar gets a taller legend.
QString bytesText(uint64_t bytes, int digits) { return QString::fromStdString(Format::bytes(bytes, digits)); }

// The owner is also the strip's parent, so the plain pointer stays good for as long as the strip
// can be painted.
class BarStrip : public QWidget {
  public:
    BarStrip(const BudgetBar* owner, int high, QWidget* parent) : QWidget(parent), owner_(owner) {
        setObjectName(QStringLiteral("budgetBarStrip"));
        setFixedHeight(high);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(40);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width(), h = height();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, w, h), 4, 4);
        // The segments are plain rectangles; the clip gives the two ends of the strip their
        // rounded corners.
        p.setClipPath(clip);
        p.setPen(Qt::NoPen);
        const RAMBudget& b = owner_->budget();
        const BudgetBar::Geometry g = BudgetBar::layout(b, w);
        for (size_t i = 0; i < g.segmentX.size(); ++i) {
            // Segment 0 is wired memory, so segment i belongs to group i - 1. This relies on the
            // order in which layout() pushes the parts.
            p.setBrush(i == 0 ? BudgetBar::wiredColour() : CategoryColours::colour(b.groups[i - 1].group));
            p.drawRect(QRectF(g.segmentX[i], 0, g.segmentWidth[i], h));
        }
        p.setBrush(Theme::colour("primaryText"));
        // Drawn last so that it lies over the segments. The clip cuts off the 3 pixels at either
        // end, leaving a marker of the strip's full height.
        p.drawRect(QRectF(g.markerX, -3, 2, h + 6));
    }

  private:
    const BudgetBar* owner_;
};

class Swatch : public QWidget {
  public:
    Swatch(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedSize(10, 10); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawRoundedRect(QRectF(0, 0, 10, 10), 2, 2);
    }

  private:
    QColor colour_;
};

// Columns of at least `minimum` (and the widest item) wide, `columnGap` apart, rows `rowGap` apart.
class ColumnFlow : public QLayout {
  public:
    ColumnFlow(QWidget* parent, int minimum, int columnGap, int rowGap)
        : QLayout(parent), minimum_(minimum), columnGap_(columnGap), rowGap_(rowGap) {
        // arrange() uses the whole rectangle it is given and takes no account of margins, so they
        // have to be zero.
        setContentsMargins(0, 0, 0, 0);
    }
    // The layout owns its items and must delete them itself. The widgets they stand for belong to
    // their parent widget.
    ~ColumnFlow() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    // Gives null for an index out of range, which is how Qt's walks over a layout find its end.
    QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    // The caller owns the item it takes. The null returned once the list is empty ends the loop in
    // the destructor.
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of the same code that places the items, so the height promised and the height used
    // agree.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // Exactly one column fits at this width, so the height is that of all items stacked.
    QSize sizeHint() const override { return QSize(columnMinimum(), heightForWidth(columnMinimum())); }
    QSize minimumSize() const override { return QSize(columnMinimum(), heightForWidth(columnMinimum())); }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        arrange(r, true);
    }

  private:
    // A column is never narrower than the widest item, so no name is cut.
    int columnMinimum() const {
        int widest = minimum_;
        for (const QLayoutItem* item : items_) widest = std::max(widest, item->sizeHint().width());
        return widest;
    }
    // Lays the items out row by row and returns the total height; with `place` false it only
    // measures. Both uses must share this code, or the legend would be given a height that doesn't
    // match its rows.
    int arrange(const QRect& r, bool place) const {
        if (items_.isEmpty()) return 0;
        const int least = columnMinimum();
        // n columns need only n - 1 gaps, so one gap is added to the width before dividing. With a
        // width of 480, a least width of 150 and a gap of 12, 492 / 162 gives 3 columns, each (480
        // - 24) / 3 = 152 wide. A width too small for one column still gets one, at the least
        // width.
        const int cols = std::max(1, (r.width() + columnGap_) / (least + columnGap_));
        const int colWidth = std::max(least, (r.width() - columnGap_ * (cols - 1)) / cols);
        int y = r.y(), rowHeight = 0;
        for (int i = 0; i < items_.size(); ++i) {
            const int col = i % cols;
            // A new row starts below the tallest item of the last one. The gap is added only here,
            // so none follows the final row.
            if (col == 0 && i > 0) {
                y += rowHeight + rowGap_;
                rowHeight = 0;
            }
            const QSize hint = items_[i]->sizeHint();
            rowHeight = std::max(rowHeight, hint.height());
            if (place)
                items_[i]->setGeometry(QRect(r.x() + col * (colWidth + columnGap_), y,
                                             std::min(colWidth, std::max(hint.width(), colWidth)), hint.height()));
        }
        // Taking off the starting y makes this a height, wherever the rectangle lies.
        return y + rowHeight - r.y();
    }
    QList<QLayoutItem*> items_;
    int minimum_, columnGap_, rowGap_;
};

QWidget* legendItem(const QColor& colour, const QString& name, uint64_t bytes, QWidget* parent) {
    auto* item = new QWidget(parent);
    item->setObjectName(QStringLiteral("budgetLegendItem"));
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Swatch(colour, item));
    auto* label = new TintedLabel(name, Theme::TextStyle::callout, "primaryText", item);
    label->setObjectName(QStringLiteral("budgetLegendName"));
    row->addWidget(label);
    auto* amount = new TintedLabel(bytesText(bytes, 1), Theme::TextStyle::callout, "secondaryText", item);
    amount->setObjectName(QStringLiteral("budgetLegendBytes"));
    row->addWidget(amount);
    // Takes up the spare column width, so the swatch, name and amount stay together at the left.
    row->addStretch();
    return item;
}

} // namespace

QColor BudgetBar::wiredColour() {
    QColor c = Theme::colour("primaryText");
    c.setAlphaF(0.45f);
    return c;
}

BudgetBar::Geometry BudgetBar::layout(const RAMBudget& budget, double width) {
    Geometry g;
    // The larger of demand and RAM fills the width, so nothing runs off the bar when demand
    // exceeds RAM. The floor of 1 avoids a division by zero for an empty budget.
    g.scale = std::max(1.0, double(std::max(budget.demand(), budget.totalRAM)));
    std::vector<uint64_t> parts{budget.wired};
    for (const auto& group : budget.groups) parts.push_back(group.footprint);
    double x = 0;
    for (uint64_t bytes : parts) {
        // Each part gives up one pixel of its share as the gap: a quarter of a 400 wide bar is
        // drawn 99 wide and the next part starts at 100. A share under one pixel is drawn with no
        // width but still moves x on by 1.
        const double w = std::max(0.0, double(bytes) * width / g.scale - 1.0);
        g.segmentX.push_back(x);
        g.segmentWidth.push_back(w);
        x += w + 1.0;
    }
    // When demand is within RAM the marker would start at the right edge, so it is pulled back by
    // its own width. With 16 GiB of RAM, a demand of 20 GiB and a width of 400, it stands at 320.
    g.markerX = std::min(double(budget.totalRAM) * width / g.scale, width - 2.0);
    return g;
}

BudgetBar::BudgetBar(const RAMBudget& budget, int high, QWidget* parent) : QWidget(parent), budget_(budget) {
    setObjectName(QStringLiteral("budgetBar"));
    // Puts into words the two figures that the strip only shows as a drawing.
    setAccessibleName(QCoreApplication::translate("Tolvane", "Các app cần %1, máy có %2")
                          .arg(bytesText(budget.demand(), 1), bytesText(budget.totalRAM, 1)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    column->addWidget(new BarStrip(this, high, this));

    auto* scaleRow = new QHBoxLayout;
    scaleRow->setSpacing(8);
    scaleRow->addWidget(new TintedLabel(QStringLiteral("0"), Theme::TextStyle::callout, "secondaryText", this));
    scaleRow->addStretch();
    // Kept until the scale row is in the column, because the order of adding decides that this
    // label comes below it.
    QLabel* overflowLabel = nullptr;
    if (const uint64_t overflow = budget.overflow(); overflow > 0) {
        auto* over = new TintedLabel(
            QCoreApplication::translate("Tolvane", "Vượt %1, phải nén hoặc đẩy xuống swap").arg(bytesText(overflow, 1)),
            Theme::TextStyle::callout, "red", this);
        over->setObjectName(QStringLiteral("budgetOverflow"));
        // On its own line under the scale: it wraps there without crowding the scale's ends.
        over->setWordWrap(true);
        overflowLabel = over;
    }
    auto* ram = new TintedLabel(
        QCoreApplication::translate("Tolvane", "Vạch dọc: RAM máy %1").arg(bytesText(budget.totalRAM, 0)),
        Theme::TextStyle::callout, "secondaryText", this);
    ram->setObjectName(QStringLiteral("budgetRAM"));
    scaleRow->addWidget(ram);
    column->addLayout(scaleRow);
    if (overflowLabel) column->addWidget(overflowLabel);

    auto* legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("budgetLegend"));
    auto* flow = new ColumnFlow(legend, 150, 12, 6);
    flow->addWidget(legendItem(wiredColour(), QCoreApplication::translate("Tolvane", "Wired (hệ thống giữ)"),
                               budget.wired, legend));
    // Groups under the minimum are left out of the legend only; the strip still draws their
    // segments. Wired memory is listed whatever its size.
    for (const auto& g : budget.groups)
        if (g.footprint >= legendMinimum)
            flow->addWidget(legendItem(CategoryColours::colour(g.group),
                                       QString::fromStdString(WorkCategories::name(g.group)), g.footprint, legend));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells the enclosing layout that the legend's height depends on its width.
    policy.setHeightForWidth(true);
    legend->setSizePolicy(policy);
    column->addSpacing(4);
    column->addWidget(legend);
}

} // namespace tolvane
