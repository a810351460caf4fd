// Whether the desktop can show a tray icon: a StatusNotifier host on the
// session bus, or on X11 an XEmbed tray (the owner of _NET_SYSTEM_TRAY_S<n>).
// Asked before Qt is: Qt settles at its first tray check, once per process,
// whether it uses the StatusNotifier tray, so asking Qt while no host runs
// would keep a panel that starts later from ever showing the icon.
#pragma once

#include <QObject>

class QTimer;

namespace tolvane {

class TrayHost final : public QObject {
    Q_OBJECT
  public:
    explicit TrayHost(QObject* parent = nullptr);

    static bool present();

    // Looks again whenever a StatusNotifier watcher appears on the bus and
    // every few seconds (an XEmbed tray, a watcher that gains its host);
    // `appeared` once, then the watching stops.
    void watch();

  Q_SIGNALS:
    void appeared();

  private:
    void check();
    QTimer* timer_ = nullptr;
};

} // namespace tolvane
