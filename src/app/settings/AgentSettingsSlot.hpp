// What the settings page shows in its "Agent AI" tab: a replaceable maker, so
// the agent access settings plug in with one line and the page builds without
// them (a plain stand-in label until then).
#pragma once

#include <QWidget>

#include <functional>

namespace tolvane {

class Monitor;

namespace AgentSettingsSlot {
using Maker = std::function<QWidget*(Monitor&)>;
// Replaces the maker; an empty one restores the stand-in.
void set(Maker maker);
// A new widget for the tab, owned by the caller.
QWidget* make(Monitor& monitor);
} // namespace AgentSettingsSlot

} // namespace tolvane
