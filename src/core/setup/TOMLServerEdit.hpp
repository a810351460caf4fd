// Puts the table [mcp_servers.tolvane] into a TOML configuration text or
// takes it out, by whole lines, leaving every other line as it was; lines
// inside multi-line strings and arrays are read as the values they are. The old
// text is parsed first (so an entry written in any TOML form is seen and an
// invalid file is never touched) and the new text is parsed again: the edit
// is accepted only when the two differ by exactly mcp_servers.tolvane.
// Pure text-to-text functions: reading and writing files happens elsewhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::TOMLServerEdit {

// The header of the server's table as this code writes it.
inline constexpr std::string_view header = "[mcp_servers.tolvane]";

// The contents of a TOML basic string for `text`: backslashes, double quotes
// and control characters escaped.
std::string escape(std::string_view text);

// The server's table: header, `command = "<escaped path>"`, `args = []`,
// each line ended by a line feed.
std::string block(std::string_view server);

// Whether the text defines mcp_servers.tolvane in any form (table header,
// sub-table, inline table, dotted keys). Throws MCPConfigError: corrupt when
// the text is not valid TOML, serversNotAnObject when mcp_servers is not a table.
bool contains(std::string_view text);

// The text with the server's table appended after one empty line. Throws
// MCPConfigError: corrupt, serversNotAnObject, alreadyPresent, verifyFailed.
std::string add(std::string_view text, std::string_view server);

// The text without the server's table and its sub-tables, with the comments
// directly above their headers and what lies between them. Comments after the
// server's last key stay (a comment above the next header is that header's),
// and so do blank lines unless they only end the file; one blank line the
// table leaves between its neighbours is dropped: remove(add(text)) gives back text that ends with a line feed
// byte for byte, other text with the line feed added. Throws
// MCPConfigError: corrupt, notPresent, verifyFailed (the entry is written in
// a form that can't be taken out by whole lines).
std::string remove(std::string_view text);

// The dotted key of a table header line ("[a.\"b\".c]  # note" → a, b, c),
// or no value when the line is not a header. `arrayOfTables` tells "[[…]]".
std::optional<std::vector<std::string>> headerKey(std::string_view line, bool* arrayOfTables = nullptr);

} // namespace tolvane::TOMLServerEdit
