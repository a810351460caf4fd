// The sheet is a QDialog so that accept, reject, finished and default buttons
// keep their meaning, but it is made a plain child of the window: a separate
// top-level dialog has no frame under some window managers, sits wherever the
// manager puts it, and is missing from the window's own pictures.
#include "widgets/Sheet.hpp"

#include "widgets/Theme.hpp"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

constexpr qreal radius = 10;
constexpr int shadowSpread = 14;
constexpr int shadowDrop = 4;

// The panel's face and edge.
class Panel final : public QWidget {
  public:
    explicit Panel(QWidget* parent) : QWidget(parent) { setObjectName("sheetPanel"); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Sheet::paintPanel(p, rect());
    }
};

bool takesTab(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

} // namespace

Sheet::Sheet(QWidget* window) : QDialog(window) {
    setWindowFlags(Qt::Widget);
    setAutoFillBackground(false);
    panel_ = new Panel(this);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(panel_);
    scroll_->setObjectName("sheetScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    layout->addWidget(scroll_);
    if (window) window->installEventFilter(this);
}

void Sheet::setContent(QWidget* content) {
    content_ = content;
    scroll_->setWidget(content);
    // The scroll area fills its widget; the panel's face shows through instead.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    place();
}

void Sheet::setAnchor(QWidget* anchor) {
    if (anchor_) anchor_->removeEventFilter(this);
    anchor_ = anchor;
    if (anchor_) anchor_->installEventFilter(this);
    place();
}

void Sheet::setPreferredWidth(int width) {
    preferred_ = width;
    place();
}

int Sheet::minimumPanelWidth() const {
    if (!content_) return 0;
    return std::max(content_->minimumWidth(), content_->minimumSizeHint().width());
}

void Sheet::place() {
    QWidget* window = parentWidget();
    if (!window || !content_) return;
    setGeometry(window->rect());
    const QRect area = rect().adjusted(margin, margin, -margin, -margin);
    const QRect anchor = anchor_ ? QRect(anchor_->mapTo(window, QPoint(0, 0)), anchor_->size()) : rect();

    const int least = minimumPanelWidth();
    const int wanted = std::max(least, preferred_ > 0 ? preferred_ : content_->sizeHint().width());
    // Within the anchor where it has room, else as narrow as the content allows.
    int width = std::min(wanted, std::max(least, anchor.width() - 2 * margin));
    width = std::min(width, area.width());
    const auto heightAt = [this](int w) {
        const int forWidth =
            content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
        return std::max({forWidth, content_->minimumHeight(), content_->minimumSizeHint().height()});
    };
    int height = heightAt(width);
    const bool scrolls = height > area.height();
    if (scrolls) {
        // Too short a window: the content scrolls, beside a scroll bar of its
        // own width, taken from the content where the anchor has no more room.
        const int bar = scroll_->verticalScrollBar()->sizeHint().width();
        width = std::min({width + bar, std::max(least + bar, anchor.width() - 2 * margin), area.width()});
        height = area.height();
    }
    // Decided here, not by the scroll area: a bar it showed while not yet laid
    // out would narrow the content and keep itself needed.
    scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int x = std::clamp(anchor.x() + (anchor.width() - width) / 2, area.left(), area.right() + 1 - width);
    const int y = std::clamp(anchor.y() + (anchor.height() - height) / 2, area.top(), area.bottom() + 1 - height);
    panel_->setGeometry(x, y, width, height);
    update();
}

void Sheet::paintPanel(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::colour("sheetBorder"), 1));
    painter.setBrush(Theme::colour("cardBackground"));
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

void Sheet::paintShadow(QPainter& painter, const QRectF& rect) {
    // Rings that grow fainter away from the panel, slightly dropped: together
    // they reach the shadow colour at the panel's edge.
    const QColor shadow = Theme::colour("sheetShadow");
    QColor ring = shadow;
    ring.setAlphaF(float(1.0 - std::pow(1.0 - shadow.alphaF(), 1.0 / shadowSpread)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring);
    const QRectF face = rect.translated(0, shadowDrop);
    for (int i = shadowSpread; i >= 1; --i)
        painter.drawRoundedRect(face.adjusted(-i, -i, i, i), radius + i, radius + i);
    painter.restore();
}

void Sheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::colour("sheetBackdrop"));
    paintShadow(p, panel_->geometry());
}

void Sheet::setVisible(bool visible) {
    if (visible && !isVisible()) {
        QWidget* focus = QApplication::focusWidget();
        before_ = focus && !isAncestorOf(focus) ? focus : nullptr;
    }
    QDialog::setVisible(visible);
    if (visible) {
        place();
        raise();
        // The dialog would hand focus back to the window's focused widget, behind the sheet.
        QWidget* focus = QApplication::focusWidget();
        if (focus && isAncestorOf(focus)) return;
        QWidget* first = nullptr;
        for (QPushButton* button : panel_->findChildren<QPushButton*>())
            if (button->isDefault() && takesTab(button)) first = button;
        for (QWidget* w = panel_->nextInFocusChain(); !first && w != panel_; w = w->nextInFocusChain())
            if (panel_->isAncestorOf(w) && takesTab(w)) first = w;
        if (first) first->setFocus(Qt::PopupFocusReason);
        else setFocus(Qt::PopupFocusReason);
    } else if (before_) {
        before_->setFocus(Qt::PopupFocusReason);
        before_ = nullptr;
    }
}

void Sheet::showEvent(QShowEvent* event) {
    // Not QDialog's: it would move a window to the middle of its parent.
    QWidget::showEvent(event);
    place();
}

void Sheet::mousePressEvent(QMouseEvent* event) { event->accept(); }

void Sheet::wheelEvent(QWheelEvent* event) { event->accept(); }

bool Sheet::eventFilter(QObject* watched, QEvent* event) {
    const bool window = watched == parentWidget() && event->type() == QEvent::Resize;
    const bool anchor = watched == anchor_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move);
    const bool content = watched == content_ && event->type() == QEvent::LayoutRequest;
    if (window || anchor || content) place();
    return QDialog::eventFilter(watched, event);
}

bool Sheet::focusNextPrevChild(bool next) {
    // Tab goes round the panel's controls, never to the page under the sheet.
    QList<QWidget*> chain;
    for (QWidget* w = panel_->nextInFocusChain(); w != panel_; w = w->nextInFocusChain())
        if (panel_->isAncestorOf(w) && takesTab(w)) chain << w;
    if (chain.isEmpty()) return true;
    const int at = chain.indexOf(QApplication::focusWidget());
    const int to = at < 0 ? (next ? 0 : chain.size() - 1) : (at + (next ? 1 : chain.size() - 1)) % chain.size();
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scroll_->ensureWidgetVisible(chain[to]);
    return true;
}

} // namespace tolvane
