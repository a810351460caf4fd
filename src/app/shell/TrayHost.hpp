// Whether the desktop can show a tray icon: a StatusNotifier host on the
// session bus, or on X11 an XEmbed tray (the owner of _NET_SYSTEM_TRAY_S<n>).
// Asked before Qt is: Qt settles at its first tray check, once per process,
// whether it uses the StatusNotifier tray, so asking Qt while no host runs
// would keep a panel that starts later from ever showing the icon.
#pragma once

#include <QObject>

#include <chrono>

class QTimer;

namespace tolvane {

class TrayHost final : public QObject {
    Q_OBJECT
  public:
    explicit TrayHost(QObject* parent = nullptr);

    static bool present();

    // Looks again whenever a StatusNotifier watcher appears on the bus or a
    // host registers with one, and from time to time for an XEmbed tray:
    // 3 s after the start, then each wait twice the last, up to a minute, so
    // a desktop that never gets a tray is not asked every few seconds for
    // good. `appeared` once, then the watching stops.
    void watch();

    static constexpr std::chrono::milliseconds firstLook{3000};
    static constexpr std::chrono::milliseconds latestLook{60000};
    // The wait after one of `last`.
    static std::chrono::milliseconds nextLook(std::chrono::milliseconds last);

  Q_SIGNALS:
    void appeared();

  private Q_SLOTS:
    void check();

  private:
    void look();
    QTimer* timer_ = nullptr;
};

} // namespace tolvane
