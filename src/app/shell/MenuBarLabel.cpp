// Redrawn on every reading, level or style change.
#include "shell/MenuBarLabel.hpp"

#include "base/Format.hpp"
#include "widgets/Theme.hpp"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

#include <algorithm>

namespace tolvane {

namespace {

// The tray ring, drawn here until the shared ring of the widgets exists:
// inset by 2/16, a 25 % circle in the label colour, then the arc from the top
// clockwise over max(ratio, 0.04) of a turn, round caps.
QImage standInRing(double ratio, const QColor& colour, int px) {
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double unit = px / 16.0;
    const QRectF box(2 * unit, 2 * unit, 12 * unit, 12 * unit);
    QColor track = QApplication::palette().color(QPalette::WindowText);
    track.setAlphaF(0.25f);
    p.setPen(QPen(track, 2.2 * unit));
    p.drawEllipse(box);
    QPen arc(colour, 2.2 * unit);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    if (ratio >= 1) p.drawEllipse(box);
    else p.drawArc(box, 90 * 16, -int(std::round(360 * 16 * std::max(ratio, 0.04))));
    return image;
}

} // namespace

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
    QIcon icon;
    for (int px : {16, 22, 24, 32}) icon.addPixmap(QPixmap::fromImage(standInRing(ratio, colour, px)));
    return icon;
}

void MenuBarLabel::refresh() {
    const QColor colour = Theme::colour(ringColourName(monitor_.levels()).toStdString());
    tray_->setIcon(icon(ratio(monitor_), colour));
    tray_->setToolTip(toolTip(text(monitor_.menuBarStyle(), monitor_.system())));
}

} // namespace tolvane
