// How deep the tables and arrays of a TOML text nest, read from the text
// before toml++ builds them, and the keys that name them.
//
// toml++ bounds the nesting of inline values itself, but not the tables that
// headers and dotted keys build, and its tables are copied, compared and
// destroyed one call per level: a text of `a.a.a.…` thousands deep would
// overflow the stack. The scan counts what toml++ builds: the root table,
// every table a [header] or dotted key walks into or makes, every inline
// table and array, and for each part of an [[array.of.tables]] header both
// the array and the table it appends. A header that walks through an array
// of tables goes into its last table, an array and a table deep. In text
// toml++ refuses, everything up to where toml++ stops is counted all the same.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::TOMLNesting {

// The most tables and arrays the document of `text` holds one in another,
// its root table included (so 1 for an empty text), the same count
// JSONReader bounds a JSON document by. The scan stops as soon as the count
// passes `limit`, and the answer is then past `limit` but not exact.
size_t depth(std::string_view text, size_t limit = std::numeric_limits<size_t>::max());

// One simple key at `i` (bare, a "basic" string with its escapes decoded, or
// a 'literal' string) as toml++ names it; advances `i` past it. No value when
// no key stands there.
std::optional<std::string> simpleKey(std::string_view s, size_t& i);

} // namespace tolvane::TOMLNesting
