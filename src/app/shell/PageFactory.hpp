// The one way the main window gets a page: a table from Page to a function
// that builds that page's widget afresh. A page registers itself with one
// line (PageFactory::add(Page::memory, [](Monitor& m) { return new MemoryPage(m); });)
// and the main window builds it on every switch; a page not registered yet
// shows an empty frame with its name.
#pragma once

#include "monitor/Page.hpp"

#include <QWidget>

#include <functional>

namespace tolvane {

class Monitor;

namespace PageFactory {
using Maker = std::function<QWidget*(Monitor&)>;
// Replaces any earlier maker of the page.
void add(Page page, Maker maker);
bool has(Page page);
// A new widget for the page, objectName = the page's raw value, owned by the caller.
QWidget* make(Page page, Monitor& monitor);
} // namespace PageFactory

} // namespace tolvane
