// Compact, sorted, UTF-8 JSON for the MCP wire, and typed tool arguments.
#include "mcp/MCPWire.hpp"

#include "base/Text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tolvane {

namespace {

using json = nlohmann::json;

bool writeString(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        // Runs of characters that stand as they are go in whole.
        size_t plain = i;
        while (plain < s.size()) {
            const unsigned char p = static_cast<unsigned char>(s[plain]);
            if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\') break;
            ++plain;
        }
        if (plain > i) {
            out.append(s.substr(i, plain - i));
            i = plain;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const size_t start = i;
            if (Text::decodeUTF8(s, i) == Text::notUTF8) return false;
            out.append(s.substr(start, i - start));
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
    return true;
}

template <typename T> void writeNumber(std::string& out, T value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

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
        if (d == std::trunc(d) && std::fabs(d) <= exactLimit) {
            writeNumber(out, static_cast<long long>(d));
        } else {
            writeNumber(out, d);
        }
        return true;
    }
    case json::value_t::string: return writeString(out, value.get_ref<const std::string&>());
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
            if (!writeString(out, key)) return false;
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

// The deepest nesting of arrays and objects in a JSON text, strings skipped.
size_t nestingDepth(std::string_view text) {
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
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
    // thousands deep (an id of [[[[…]]]]) would overflow the stack.
    if (nestingDepth(line) > maxDepth) return std::nullopt;
    json value = json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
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
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return INT64_MAX;
        return it->get<long long>();
    }
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
        if (d < -9223372036854775808.0) return INT64_MIN;
        if (d >= 9223372036854775808.0) return INT64_MAX;
        return static_cast<long long>(d);
    }
    return std::nullopt;
}

} // namespace tolvane
