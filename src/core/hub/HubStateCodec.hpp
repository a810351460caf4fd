// state.json between bytes and records: the one way the hub reads and writes
// its state file.
//
// Every hub call of every MCP server reads the state, and every change writes
// it, often with sixteen servers taking turns on one lock: the general JSON
// route (a document tree, then the records) cost a tenth of a millisecond per
// read and per write of a state with sixteen agents. The quick route goes
// straight between the bytes and the records, walking the same field lists
// (HubRecords.hpp) as the general one. It takes only what it knows to read
// exactly as the general reader would, and says "not mine" to anything else
// (an unknown or repeated key, a null, a number with a fraction other than
// zeros or with an exponent, a record out of shape, damage of any kind),
// which the general route then reads and judges.
#pragma once

#include "hub/HubRecords.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::HubStateCodec {

// The state in `bytes`: the quick route first, then the general one. No
// value for a damaged file.
std::optional<HubState> decode(std::string_view bytes);

// Compact JSON text with sorted keys; no value when a date can't be written
// (see HubJSON::writable). Text that is not UTF-8 is replaced, as the general
// writer does.
std::optional<std::string> encode(const HubState& state);

// The quick route alone, for holding it to the general one.
//
// quickRead: the state in `bytes` when they hold one in the shape the hub
// writes (any key order and JSON white space, strings with any escapes,
// UTF-8 checked as JSON requires), else none: not a judgement of the bytes.
std::optional<HubState> quickRead(std::string_view bytes);
// quickWrite: the same text as the general writer (compact, keys sorted, the
// same escapes), or none when a text is not UTF-8 (the general writer then
// replaces what is not). Dates must be writable.
std::optional<std::string> quickWrite(const HubState& state);

} // namespace tolvane::HubStateCodec
