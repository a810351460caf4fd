// Puts the "tolvane" member into the top-level "mcpServers" object of a JSON
// configuration file, or takes it out, changing nothing else in the text: the
// user's layout, key order, indentation and line endings stay byte for byte.
// Every edit is checked by parsing the result and comparing it with the parse
// of the old text; an edit that would change anything else is refused.
// Pure text-to-text functions: reading and writing files happens elsewhere.
#pragma once

#include "setup/JSONScanner.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::JSONServerEdit {

// The server entry's name inside "mcpServers".
inline constexpr std::string_view key = "tolvane";

// The top-level object of a whole file's text; blank text is an empty object.
// Throws MCPConfigError: corrupt (not strict JSON, including comments and
// trailing commas), notAnObject (an array at the top level).
nlohmann::json parse(std::string_view text);

// Whether "mcpServers" holds the entry. Throws like parse, and
// serversNotAnObject when "mcpServers" is there but not an object.
bool contains(std::string_view text);

// The entry pretty-printed (sorted keys, "/" unescaped), continuation lines
// prefixed with `indent`, no final line feed.
std::string entryText(const nlohmann::json& entry, std::string_view indent);

// The run of spaces and tabs that ends just before position `p` of `c`.
std::string indentOf(size_t p, std::string_view c);

// The text with the entry inserted. Throws MCPConfigError.
std::string add(std::string_view text, const nlohmann::json& entry);

// The text with the entry taken out. Throws MCPConfigError (notPresent when
// there is no entry, also when "mcpServers" is not an object).
std::string remove(std::string_view text);

// The text without an empty "mcpServers" member; no value when that can't be
// done cleanly. Never throws.
std::optional<std::string> removeEmptyServers(std::string_view text);

// `c` with member `member` of `object` cut out, together with the comma and
// white space that separated it from its neighbour.
std::string removing(size_t member, const JSONScanner::Object& object, std::string_view c);

// Throws verifyFailed unless `after` parses to `before` with exactly the
// entry added (added = true) or removed (added = false).
void verify(const nlohmann::json& before, std::string_view after, bool added);

} // namespace tolvane::JSONServerEdit
