// Rows that hold still under the pointer: while the pointer is over an area,
// and for a moment after it leaves, the pages that re-sort their rows at each
// reading keep them where they are, so that a click lands on the row the user
// aimed at and not on one a reading slid under the pointer. One rule for every
// such page: the hold begins as the pointer enters the area and ends
// `afterLeave` after it leaves, unless the pointer is back by then; a reading
// or a rebuild of the area's contents meanwhile changes nothing of it.
#pragma once

#include <QObject>

#include <functional>

class QTimer;
class QWidget;

namespace tolvane {

class PointerHold final : public QObject {
    Q_OBJECT
  public:
    // How long the hold lasts after the pointer leaves the area.
    static constexpr int afterLeave = 1500; // ms

    // Watches the pointer over `area`, which owns the hold.
    explicit PointerHold(QWidget* area);

    bool held() const { return held_; }
    // Holds now, whatever the pointer does, until `letGo` has run its time
    // (a menu over the rows, say).
    void hold();
    // The hold ends `afterLeave` from now, unless the pointer is over the area then.
    void letGo();
    // Asked when the time is up: while it says so the hold waits another
    // `afterLeave` (a menu still open over the rows).
    void setBusy(std::function<bool()> busy) { busy_ = std::move(busy); }

  Q_SIGNALS:
    void heldChanged(bool held);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void timeUp();

    QWidget* area_;
    QTimer* timer_;
    bool held_ = false;
    std::function<bool()> busy_;
};

} // namespace tolvane
