// Redrawn on every reading, level or style change.
#include "shell/MenuBarLabel.hpp"
#include "widgets/MenuBarIcon.hpp"

#include "base/Format.hpp"
#include "widgets/Theme.hpp"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

#include <algorithm>

namespace tolvane {

namespace {} // namespace

MenuBarLabel* MenuBarLabel::create(Monitor& monitor, QObject* parent) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
    return new MenuBarLabel(monitor, parent);
}

MenuBarLabel::MenuBarLabel(Monitor& monitor, QObject* parent) : QObject(parent), monitor_(monitor) {
    tray_ = new QSystemTrayIcon(this);
    tray_->setObjectName("trayIcon");
    connect(&monitor_, &Monitor::systemChanged, this, &MenuBarLabel::refresh);
    connect(&monitor_, &Monitor::levelsChanged, this, &MenuBarLabel::refresh);
    connect(&monitor_, &Monitor::menuBarStyleChanged, this, &MenuBarLabel::refresh);
    refresh();
    tray_->show();
}

MenuBarLabel::~MenuBarLabel() = default;

double MenuBarLabel::ratio(const Monitor& monitor) {
    return monitor.system() ? monitor.system()->memory.usedRatio() : 0.0;
}

QString MenuBarLabel::ringColourName(const std::map<Metric, Level>& levels) {
    Level worst = Level::ok;
    for (const auto& [metric, level] : levels) worst = std::max(worst, level);
    if (worst == Level::critical) return "red";
    if (worst == Level::warning) return "orange";
    return "green";
}

QString MenuBarLabel::text(MenuBarStyle style, const std::optional<SystemSnapshot>& system) {
    if (!system) return {};
    switch (style) {
    case MenuBarStyle::ringAndSwap: return QString::fromStdString(Format::bytes(system->swap.used, 1));
    case MenuBarStyle::ringAndRAM: return QString::fromStdString(Format::percent(system->memory.usedRatio()));
    case MenuBarStyle::ringOnly: break;
    }
    return {};
}

QString MenuBarLabel::toolTip(const QString& text) { return text.isEmpty() ? "Tolvane" : "Tolvane · " + text; }

QIcon MenuBarLabel::icon(double ratio, const QColor& colour) {
    const qreal pixelRatio = qApp ? qApp->devicePixelRatio() : 1.0;
    return MenuBarIcon::icon(ratio, colour, pixelRatio);
}

void MenuBarLabel::refresh() {
    const QColor colour = Theme::colour(ringColourName(monitor_.levels()).toStdString());
    tray_->setIcon(icon(ratio(monitor_), colour));
    tray_->setToolTip(toolTip(text(monitor_.menuBarStyle(), monitor_.system())));
}

} // namespace tolvane
