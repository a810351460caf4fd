// The heavy-job slots held too long: one row per overdue slot with a button
// that, after a confirmation, gives the slot up through the Monitor. The
// job itself keeps running; nothing here stops a process. Without an overdue
// slot the view is hidden and takes no space.
#pragma once

#include "monitor/Monitor.hpp"

#include <QPointer>
#include <QWidget>

#include <QMessageBox>
class QVBoxLayout;

namespace tolvane {

class OverdueSlotsView : public QWidget {
    Q_OBJECT
  public:
    explicit OverdueSlotsView(Monitor& monitor, QWidget* parent = nullptr);

    // "HH:mm dd/MM/yyyy" in local time, Latin digits whatever the language.
    static QString time(TimePoint at);

    // The open confirmation, if any (objectName "releaseConfirm").
    QMessageBox* confirmation() const { return confirm_; }

  private:
    void rebuild();
    void ask(const OverdueSlot& slot);

    Monitor& monitor_;
    QVBoxLayout* rows_;
    QPointer<QMessageBox> confirm_;
};

} // namespace tolvane
