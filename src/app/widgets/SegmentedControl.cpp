// SegmentedControl: flat buttons side by side in a rounded track of the
// palette's midlight; the chosen one is a pill of the palette's base colour.
// Painted rather than styled: a style sheet's palette() colours are fixed when
// the sheet is applied and stay behind when the appearance changes.
#include "widgets/SegmentedControl.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>

namespace tolvane {

namespace {

// Draws a track with one button per item on it and leaves the choosing to an exclusive button
// group. setItems gives each button its position as its group id, and the lookups, the current
// index and the activated signal all use that id. A click goes from the button through the group
// to activated, while setCurrentIndex changes the checked button without that signal.
constexpr int trackRadius = 7;
// The track's radius less the inset, 7 - 2 = 5, so the pill's corners run parallel to the track's.
constexpr int pillRadius = 5;
constexpr int inset = 2;

class Segment final : public QAbstractButton {
  public:
    Segment(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setCheckable(true);
        // Tab reaches a segment, but a click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint the button as the pointer enters and leaves; the hover fill in
        // paintEvent depends on it.
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override {
        const QFontMetrics fm = fontMetrics();
        // Leaves 10 pixels at each side and 4 above and below: text 40 wide and 16 high gives 60
        // by 24.
        return {fm.horizontalAdvance(text()) + 20, fm.height() + 8};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal.color(QPalette::Base));
            p.drawRoundedRect(r, pillRadius, pillRadius);
        } else if (underMouse() && isEnabled()) {
            QColor hover = pal.color(QPalette::Base);
            hover.setAlphaF(0.45);
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawRoundedRect(r, pillRadius, pillRadius);
        }
        // As the style draws focus: once the keyboard has moved it in this window.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            // The 1.5 pen is centred on its path, so insetting by half of it, 0.75, keeps the ring
            // within r.
            p.setPen(QPen(pal.color(QPalette::Highlight), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), pillRadius, pillRadius);
        }
        // Names the Active group for an enabled button, so the text keeps its colour when the
        // window is inactive.
        p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
};

} // namespace

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    setObjectName("segmentedControl");
    group_->setExclusive(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(2);
    // idClicked comes from clicks, not from setChecked, so only a click is passed on.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT activated(id); });
}

void SegmentedControl::setItems(const QStringList& texts) {
    // buttons() returns a copy of the list, so removing from the group does not disturb the loop.
    // Deleting a button also takes it out of the layout.
    for (auto* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new Segment(texts[i], this);
        b->setObjectName(QStringLiteral("segment%1").arg(i));
        // The id must equal the position, since callers pass and receive positions.
        group_->addButton(b, i);
        layout()->addWidget(b);
    }
}

int SegmentedControl::count() const { return int(group_->buttons().size()); }

QAbstractButton* SegmentedControl::segment(int index) const { return group_->button(index); }

int SegmentedControl::currentIndex() const { return group_->checkedId(); }

void SegmentedControl::setCurrentIndex(int index) {
    const QSignalBlocker block(group_);
    if (auto* b = group_->button(index)) {
        b->setChecked(true);
    } else if (auto* checked = group_->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // that one step. This path is taken for -1 or another index with no button.
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Midlight));
    p.drawRoundedRect(QRectF(rect()), trackRadius, trackRadius);
}

} // namespace tolvane
