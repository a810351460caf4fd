// Where Tolvane keeps its files. The app and every tolvane-mcp process must
// agree on these, so they depend only on HOME (or the password database) and
// the two override variables, never on XDG variables that MCP clients scrub.
#pragma once

#include <string>

namespace tolvane::platform::DataPaths {

// $HOME, else the password database's home of the effective user, else "/".
std::string home();

// ~/.local/share/Tolvane: the inbox and the action log always live here.
std::string appSupport();

// TOLVANE_MEASUREMENTS_DIR when set and not empty, else appSupport()/measurements.
std::string measurements();

// The parent of measurements(): hardware.json, mcp-installs.json, blackbox/.
std::string dataFolder();

// TOLVANE_AGENTS_DIR when set and not empty, else dataFolder()/agents.
std::string agents();

} // namespace tolvane::platform::DataPaths
