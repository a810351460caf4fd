// Looked at on every reading, level or style change; redrawn only when what
// it shows changes.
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
    const Shown now{MenuBarIcon::shownShare(ratio(monitor_)), colour.rgba(), Theme::current(),
                    qApp ? qApp->devicePixelRatio() : 1.0};
    // Readings come every few seconds and mostly leave the ring as it was: a new
    // icon is drawn and handed to the tray host only when it would look
    // different, the tooltip only when its text changes.
    if (!shown_ || *shown_ != now) {
        tray_->setIcon(icon(now.share, colour));
        shown_ = now;
    }
    const QString tip = toolTip(text(monitor_.menuBarStyle(), monitor_.system()));
    if (tip != tray_->toolTip()) tray_->setToolTip(tip);
}

} // namespace tolvane
