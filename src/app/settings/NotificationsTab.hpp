// The settings page's notifications tab: the switch for alerts when a
// reading crosses its limit.
#pragma once

#include <QWidget>

namespace tolvane {

class Settings;

class NotificationsTab : public QWidget {
    Q_OBJECT
  public:
    explicit NotificationsTab(Settings& settings, QWidget* parent = nullptr);
};

} // namespace tolvane
