// Asks a process's windows to close the way a taskbar does: one EWMH
// _NET_CLOSE_WINDOW request to the window manager for every managed window
// whose _NET_WM_PID names the process, over a connection of its own.
#pragma once

#include "processes/ProcessIdentity.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvane::WindowClose {

// The X display of this session ($DISPLAY), empty without one.
std::string currentDisplay();

// The number of windows asked to close: 0 with an empty `display`, a display
// that can't be reached, no window manager (no valid _NET_SUPPORTING_WM_CHECK
// or no _NET_CLIENT_LIST), no window of the process, or when the identity no
// longer holds or may not be stopped (checked against a descriptor that pins
// the process). A window of another machine (WM_CLIENT_MACHINE) is never asked.
size_t closeWindows(const ProcessIdentity& identity, uint32_t uid, int32_t selfPID, const std::string& display);

} // namespace tolvane::WindowClose
