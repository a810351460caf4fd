// "Cài đặt…" (Ctrl+,): the settings page in the main window, brought forward.
#pragma once

#include <QAction>

#include <functional>

namespace tolvane {

class Monitor;

namespace SettingsMenuItem {
// `open` shows, raises and activates the main window.
QAction* make(Monitor& monitor, std::function<void()> open, QObject* parent);
} // namespace SettingsMenuItem

} // namespace tolvane
