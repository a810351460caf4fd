// The settings command of the Tolvane menu.
#include "shell/SettingsMenuItem.hpp"

#include "monitor/Monitor.hpp"

#include <QCoreApplication>

namespace tolvane::SettingsMenuItem {

QAction* make(Monitor& monitor, std::function<void()> open, QObject* parent) {
    auto* action = new QAction(QCoreApplication::translate("Tolvane", "Cài đặt…"), parent);
    action->setObjectName("settingsAction");
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    action->setMenuRole(QAction::NoRole);
    // With `parent` as the context object, the connection ends when it is destroyed; the monitor
    // is captured by reference and must outlive it.
    QObject::connect(action, &QAction::triggered, parent, [&monitor, open = std::move(open)] {
        // The page is set first, so the window comes forward already on settings.
        monitor.setPage(Page::settings);
        if (open) open();
    });
    return action;
}

} // namespace tolvane::SettingsMenuItem
