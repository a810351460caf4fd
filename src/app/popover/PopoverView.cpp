// A click on the tray icon while the popup is open first closes it (the click
// lands outside) and then reaches the tray: a show right after such a close is
// taken as the second half of that one click and ignored.
#include "popover/PopoverView.hpp"

#include "popover/PopoverContent.hpp"
#include "services/Settings.hpp"
#include "widgets/ThemedRoot.hpp"
#include "widgets/VisibilityTracker.hpp"

#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tolvane {

PopoverView::PopoverView(Monitor& monitor, std::function<void()> openWindow, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), monitor_(monitor) {
    setObjectName("popoverView");
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Opening the main window hides the popover first, as a click on a menu would.
    content_ = new PopoverContent(
        monitor_,
        [this, openWindow = std::move(openWindow)] {
            hide();
            if (openWindow) openWindow();
        },
        this);
    layout->addWidget(content_);
    new ThemedRoot(*this, monitor_.settings(), [this] { content_->rebuild(); });
    new VisibilityTracker(
        false, [this](bool visible) { monitor_.reportVisibility("popover", visible); }, this);
}

QPoint PopoverView::placement(QSize size, const QRect& anchor, QPoint cursor, const QRect& screen) {
    QPoint at;
    if (anchor.isValid() && !anchor.isEmpty()) {
        // Below the icon when it sits in the upper half of the screen, else above it.
        at.setX(anchor.center().x() - size.width() / 2);
        at.setY(anchor.center().y() < screen.center().y() ? anchor.bottom() + 4 : anchor.top() - 4 - size.height());
    } else {
        at = QPoint(cursor.x() - size.width() / 2, cursor.y() + 8);
        if (at.y() + size.height() > screen.bottom()) at.setY(cursor.y() - 8 - size.height());
    }
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return at;
}

void PopoverView::toggle(const QRect& anchor) {
    if (isVisible()) {
        hide();
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() - hiddenAt_ < 250) return;
    const QPoint cursor = QCursor::pos();
    QScreen* screen = anchor.isValid() ? QGuiApplication::screenAt(anchor.center()) : nullptr;
    if (!screen) screen = QGuiApplication::screenAt(cursor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    content_->rebuild();
    // No taller than the screen: the footer stays in reach and the rest scrolls.
    content_->limitHeight(area.height());
    adjustSize();
    move(placement(sizeHint(), anchor, cursor, area));
    show();
    raise();
    activateWindow();
}

void PopoverView::hideEvent(QHideEvent* event) {
    hiddenAt_ = QDateTime::currentMSecsSinceEpoch();
    QWidget::hideEvent(event);
}

void PopoverView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tolvane
