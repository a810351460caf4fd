// The tracker re-attaches on every parent change of its own, so moving it to
// another window or out of any window behaves like the view it stands for.
#include "widgets/VisibilityTracker.hpp"

#include <QEvent>
#include <QWindow>

namespace tolvane {

// Reports through a callback whether the window around this zero-size widget can be seen. attach()
// binds it to the window of its current parent; that window's events and a one-second poll then
// lead to check(), which passes the result of visible() to report(), where repeats are dropped.
// The constructor attaches at once, so the callback can run before it returns.
VisibilityTracker::VisibilityTracker(bool requireUnoccluded, std::function<void(bool)> changed, QWidget* parent)
    : QWidget(parent), requireUnoccluded_(requireUnoccluded), changed_(std::move(changed)) {
    setObjectName("visibilityTracker");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    poll_.setInterval(1000);
    poll_.setTimerType(Qt::CoarseTimer);
    connect(&poll_, &QTimer::timeout, this, [this] { check(); });
    attach();
}

VisibilityTracker::~VisibilityTracker() {
    if (window_) window_->removeEventFilter(this);
}

bool VisibilityTracker::visible(const QWidget& window, bool requireUnoccluded) {
    const bool shown = window.isVisible() && !window.isMinimized();
    if (!shown || !requireUnoccluded) return shown;
    const QWindow* handle = window.windowHandle();
    return window.isActiveWindow() || (handle && handle->isExposed());
}

bool VisibilityTracker::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) attach();
    return QWidget::event(event);
}

void VisibilityTracker::attach() {
    if (window_) window_->removeEventFilter(this);
    // Without a parent, window() would return the tracker itself, which stands for no window.
    window_ = parentWidget() ? window() : nullptr;
    if (!window_) {
        poll_.stop();
        if (!current_ || *current_) report(false);
        return;
    }
    window_->installEventFilter(this);
    check();
    poll_.start();
}

bool VisibilityTracker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        // Close arrives while the window is still shown, so check() would still find it visible.
        // If the window refuses to close, the next poll reports it visible again.
        if (!current_ || *current_) report(false);
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Expose:
        // Now, and again once the window system has settled.
        QTimer::singleShot(0, this, [this] { check(); });
        QTimer::singleShot(300, this, [this] { check(); });
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void VisibilityTracker::check() {
    if (window_) report(visible(*window_, requireUnoccluded_));
}

void VisibilityTracker::report(bool visible) {
    if (current_ && *current_ == visible) return;
    // Stored before the callback runs, so a callback that leads back here with the same value
    // stops at the test above.
    current_ = visible;
    if (changed_) changed_(visible);
}

} // namespace tolvane
