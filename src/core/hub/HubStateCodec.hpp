// A quick reader and writer of state.json for the form the hub itself writes.
//
// Every hub call of every MCP server reads the state, and every change writes
// it, often with sixteen servers taking turns on one lock: the general JSON
// route (a document tree, then the records) cost a tenth of a millisecond per
// read and per write of a state with sixteen agents. This one goes straight
// between the bytes and the records. It takes only what it knows to read
// exactly as the general reader would, and says "not mine" to anything else
// (an unknown or repeated key, a null, a number with a fraction other than
// zeros or with an exponent, a record out of shape, damage of any kind),
// which the general route then reads and judges as before. HubJSON::decodeState and HubJSON::encode use it first.
#pragma once

#include "hub/HubRecords.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::HubStateCodec {

// The state in `bytes` when they hold one in the shape the hub writes (any
// key order and JSON white space, strings with any escapes, UTF-8 checked as
// JSON requires), else none: not a judgement of the bytes.
std::optional<HubState> read(std::string_view bytes);

// The same text as the general writer (compact, keys sorted, the same
// escapes), or none when a text is not UTF-8 (the general writer then
// replaces what is not). Dates must be writable (see HubJSON::encode).
std::optional<std::string> write(const HubState& state);

} // namespace tolvane::HubStateCodec
