// The settings page's notifications tab: the switch for alerts when a
// reading crosses its limit.
#pragma once

#include <QWidget>

namespace tolvane {

class Monitor;

class NotificationsTab : public QWidget {
    Q_OBJECT
  public:
    explicit NotificationsTab(Monitor& monitor, QWidget* parent = nullptr);
};

} // namespace tolvane
