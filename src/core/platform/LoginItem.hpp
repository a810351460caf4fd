// Opening the app when the user logs in: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/tolvane.desktop (~/.config/autostart without the
// variable), written, removed and read back here. The quoting and parsing of
// desktop entries are pure functions so they can be checked apart from the
// files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform::LoginItem {

// Where the autostart folder is looked for.
struct Environment {
    std::string configHome; // $XDG_CONFIG_HOME as set (may be empty or relative: then ignored)
    std::string home;       // the user's home folder

    // From the process's environment.
    static Environment current();
};

std::string autostartFolder(const Environment& env);
std::string entryPath(const Environment& env);

// The whole entry that starts `executable`.
std::string desktopEntry(std::string_view executable);

// Keys of the [Desktop Entry] group with unescaped values; no value when the
// text is not a desktop entry (no such group first, or a line that is neither
// a comment, a group header nor key=value).
std::optional<std::map<std::string, std::string>> parse(std::string_view text);

// The entry starts the app at login: neither hidden nor switched off.
bool active(const std::map<std::string, std::string>& keys);

// Absolute path of the running program, from /proc/self/exe.
std::string runningExecutable();

// Writes the entry for `executable` through a temporary file and rename, so a
// half-written entry is never seen. Error text on failure (nothing left behind).
std::optional<std::string> enable(const std::string& executable, const Environment& env = Environment::current());

// Removes the entry; absent already is fine. Error text on failure.
std::optional<std::string> disable(const Environment& env = Environment::current());

// The entry exists, parses and is active.
bool enabled(const Environment& env = Environment::current());

} // namespace tolvane::platform::LoginItem
