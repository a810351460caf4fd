// The hold's timer and the pointer's comings and goings over its area.
#include "widgets/PointerHold.hpp"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tolvane {

PointerHold::PointerHold(QWidget* area) : QObject(area), area_(area), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    // The whole time: a coarse timer may end the hold a little early.
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(afterLeave);
    connect(timer_, &QTimer::timeout, this, &PointerHold::timeUp);
    area_->installEventFilter(this);
}

void PointerHold::hold() {
    timer_->stop();
    if (held_) return;
    held_ = true;
    Q_EMIT heldChanged(true);
}

void PointerHold::letGo() { timer_->start(); }

void PointerHold::timeUp() {
    if (busy_ && busy_()) {
        timer_->start();
        return;
    }
    // Back over the area without an enter seen: the next leave lets go.
    if (area_->underMouse() || !held_) return;
    held_ = false;
    Q_EMIT heldChanged(false);
}

bool PointerHold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Enter) hold();
    else if (watched == area_ && event->type() == QEvent::Leave) letGo();
    return QObject::eventFilter(watched, event);
}

} // namespace tolvane
