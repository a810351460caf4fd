// The tray icon: a ring whose arc is the share of RAM in use, coloured by the
// worst level of any watched metric, with the style text ("kieuThanhMenu") in
// its tooltip. Made only when the desktop has a tray host; the app runs fully
// without one.
#pragma once

#include "monitor/Monitor.hpp"
#include "widgets/Theme.hpp"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSystemTrayIcon;

namespace tolvane {

class MenuBarLabel final : public QObject {
    Q_OBJECT
  public:
    // Null when there is no tray host.
    static MenuBarLabel* create(Monitor& monitor, QObject* parent = nullptr);
    MenuBarLabel(Monitor& monitor, QObject* parent = nullptr);
    ~MenuBarLabel() override;

    QSystemTrayIcon& tray() { return *tray_; }

    // 0 before the first reading, else usedRatio (at most 1).
    static double ratio(const Monitor& monitor);
    // The colour name of the worst level: green (ok, none), orange, red.
    static QString ringColourName(const std::map<Metric, Level>& levels);
    // The text after the ring, by style; empty before the first reading.
    static QString text(MenuBarStyle style, const std::optional<SystemSnapshot>& system);
    static QString toolTip(const QString& text);
    // The icon at 16, 22, 24 and 32 px.
    static QIcon icon(double ratio, const QColor& colour);

  private:
    // What the icon was drawn from.
    struct Shown {
        double share;
        QRgb colour;
        Theme::Appearance appearance;
        qreal pixelRatio;
        bool operator==(const Shown&) const = default;
    };

    void refresh();
    Monitor& monitor_;
    std::optional<Shown> shown_;
    QSystemTrayIcon* tray_ = nullptr;
};

} // namespace tolvane
