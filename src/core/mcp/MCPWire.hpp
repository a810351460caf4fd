// The MCP server's wire form: one compact JSON object per line, keys of every
// object sorted, "/" left as it is, text written as UTF-8; and the typed view
// of a tool call's arguments, so no handler re-checks JSON types itself.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

namespace MCPWire {

using json = nlohmann::json;

// The compact text of a value. No value when it cannot be written faithfully:
// a number that is not finite or a text that is not valid UTF-8. A floating
// number with a whole value (within ±2^53) is written without a fraction, so
// 8.0 GiB reads "8" as every other integer does.
std::optional<std::string> serialize(const json& value);

// One input line parsed as a JSON object; no value for anything else (invalid
// JSON, a scalar, an array, nesting deeper than JSONReader::maxDepth).
std::optional<json> parseObject(std::string_view line);

} // namespace MCPWire

// The `arguments` object of a tools/call. A member of the wrong JSON type
// counts as missing.
class MCPArguments {
  public:
    explicit MCPArguments(nlohmann::json object) : object_(std::move(object)) {}

    // A text member.
    std::optional<std::string> text(std::string_view name) const;
    // A number with a whole value (5 and 5.0; not 5.5, not "5"); one beyond
    // the signed 64-bit range (1e300) gives the nearest end of that range, so
    // callers clamp it like any other value out of their range.
    std::optional<long long> integer(std::string_view name) const;

  private:
    nlohmann::json object_;
};

} // namespace tolvane
