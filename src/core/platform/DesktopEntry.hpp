// The text rules of XDG desktop entries that several readers and the login
// item share: the escapes of string values, and the quoting and field codes
// of an Exec value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform::DesktopEntry {

// One Exec argument as a desktop entry wants it: bare when it holds nothing
// special, else in double quotes with `"`, `` ` ``, `$` and `\` escaped; `%`
// doubled so it is not read as a field code.
std::string quoteArgument(std::string_view argument);
// A string value with its `\` escapes (`\\`, `\n`, `\t`, `\r`; leading space `\s`).
std::string escapeValue(std::string_view value);
// Undoes escapeValue; any other backslash is kept for the Exec quoting.
std::string unescapeValue(std::string_view value);
// The arguments of an Exec value (already unescaped as a string value), `%%`
// read as `%`; no value when its quoting is broken.
std::optional<std::vector<std::string>> execArguments(std::string_view exec);
// The command an Exec value starts when no files or URLs are handed to it:
// its arguments with every other field code (`%f`, `%U`, …) dropped, and an
// argument made of field codes alone left out. No value when the quoting is
// broken or no program remains.
std::optional<std::vector<std::string>> command(std::string_view exec);

} // namespace tolvane::platform::DesktopEntry
