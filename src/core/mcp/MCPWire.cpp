// Compact, sorted, UTF-8 JSON for the MCP wire, and typed tool arguments.
#include "mcp/MCPWire.hpp"

#include "base/JSONReader.hpp"
#include "base/Text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tolvane {

namespace {

using json = nlohmann::json;

// std::to_chars writes the shortest text that reads back to the same value and ignores the locale,
// so the decimal mark is always a point. No 64-bit integer or shortest double comes near 64
// characters, so ec needs no check.
template <typename T> void writeNumber(std::string& out, T value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

// Appends to out as it walks the value, one call per nesting level. A false result can leave half
// a text behind, which serialize() drops whole.
bool write(std::string& out, const json& value) {
    switch (value.type()) {
    case json::value_t::null: out += "null"; return true;
    case json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return true;
    case json::value_t::number_integer: writeNumber(out, value.get<std::int64_t>()); return true;
    case json::value_t::number_unsigned: writeNumber(out, value.get<std::uint64_t>()); return true;
    case json::value_t::number_float: {
        const double d = value.get<double>();
        if (!std::isfinite(d)) return false;
        constexpr double exactLimit = 9007199254740992.0; // 2^53
        // Up to 2^53 a double holds each whole number exactly, so the cast loses nothing: 8.0
        // gives "8", while 0.5 and 1e300 take the other branch.
        if (d == std::trunc(d) && std::fabs(d) <= exactLimit) {
            writeNumber(out, static_cast<long long>(d));
        } else {
            writeNumber(out, d);
        }
        return true;
    }
    case json::value_t::string: return Text::appendJSONString(out, value.get_ref<const std::string&>());
    case json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            if (!write(out, element)) return false;
        }
        out += ']';
        return true;
    }
    case json::value_t::object: {
        // nlohmann::json keeps object members in a std::map: already sorted by bytes.
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value.items()) {
            if (!first) out += ',';
            first = false;
            if (!Text::appendJSONString(out, key)) return false;
            out += ':';
            if (!write(out, element)) return false;
        }
        out += '}';
        return true;
    }
    case json::value_t::binary:
    case json::value_t::discarded: return false;
    }
    return false;
}

} // namespace

std::optional<std::string> MCPWire::serialize(const json& value) {
    std::string out;
    out.reserve(256);
    if (!write(out, value)) return std::nullopt;
    return out;
}

std::optional<MCPWire::json> MCPWire::parseObject(std::string_view line) {
    // Copying and writing a value recurse once per level: a line nested
    // thousands deep (an id of [[[[…]]]]) is refused while it is read.
    auto value = JSONReader::parse(line);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

std::optional<std::string> MCPArguments::text(std::string_view name) const {
    const auto it = object_.find(name);
    if (it == object_.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<long long> MCPArguments::integer(std::string_view name) const {
    const auto it = object_.find(name);
    if (it == object_.end()) return std::nullopt;
    if (it->is_number_integer()) {
        // An unsigned value above INT64_MAX would turn negative in the conversion below:
        // 18446744073709551615 would read as -1 and be clamped to the wrong end.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return INT64_MAX;
        return it->get<long long>();
    }
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
        if (d < -9223372036854775808.0) return INT64_MIN;
        // INT64_MAX has no exact double; the nearest is 2^63, already one too large for the cast,
        // hence >= here. The lower end, -2^63, is exact and fits, so the test above is a strict <.
        if (d >= 9223372036854775808.0) return INT64_MAX;
        return static_cast<long long>(d);
    }
    return std::nullopt;
}

} // namespace tolvane
