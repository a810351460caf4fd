// Appends or removes the server's table in a TOML configuration text.
#include "setup/TOMLServerEdit.hpp"

#include "setup/MCPConfigError.hpp"
#include "base/Text.hpp"

#include <cmath>
#include <toml++/toml.h>

namespace tolvane::TOMLServerEdit {

namespace {

constexpr std::string_view serversKey = "mcp_servers";
constexpr std::string_view serverKey = "tolvane";

toml::table parseOrThrow(std::string_view text, MCPConfigErrorCode code) {
    try {
        return toml::parse(text);
    } catch (const toml::parse_error&) {
        fail(code);
    }
}

// The server's node, or null; throws serversNotAnObject when mcp_servers is not a table.
const toml::node* serverNode(const toml::table& document) {
    const toml::node* servers = document.get(serversKey);
    if (!servers) return nullptr;
    if (!servers->is_table()) fail(MCPConfigErrorCode::serversNotAnObject);
    return servers->as_table()->get(serverKey);
}

bool same(const toml::node& a, const toml::node& b);

bool sameTable(const toml::table& a, const toml::table& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a) {
        const toml::node* other = b.get(k.str());
        if (!other || !same(v, *other)) return false;
    }
    return true;
}

bool same(const toml::node& a, const toml::node& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case toml::node_type::table: return sameTable(*a.as_table(), *b.as_table());
    case toml::node_type::array: {
        const toml::array& x = *a.as_array();
        const toml::array& y = *b.as_array();
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!same(x[i], y[i])) return false;
        return true;
    }
    case toml::node_type::string: return a.as_string()->get() == b.as_string()->get();
    case toml::node_type::integer: return a.as_integer()->get() == b.as_integer()->get();
    case toml::node_type::floating_point: {
        // nan = nan here: both sides come from the same unchanged text.
        const double x = a.as_floating_point()->get(), y = b.as_floating_point()->get();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case toml::node_type::boolean: return a.as_boolean()->get() == b.as_boolean()->get();
    case toml::node_type::date: return a.as_date()->get() == b.as_date()->get();
    case toml::node_type::time: return a.as_time()->get() == b.as_time()->get();
    case toml::node_type::date_time: return a.as_date_time()->get() == b.as_date_time()->get();
    case toml::node_type::none: return true;
    }
    return false;
}

// The document without mcp_servers.tolvane, and without mcp_servers itself
// when nothing else is left in it.
toml::table withoutServer(const toml::table& document) {
    toml::table copy = document;
    if (toml::table* servers = copy[serversKey].as_table()) {
        servers->erase(serverKey);
        if (servers->empty()) copy.erase(serversKey);
    }
    return copy;
}

// Throws verifyFailed unless `after` parses to `before` with exactly the
// server's table added (when `server` is given) or removed.
void verify(const toml::table& before, std::string_view after, const std::string* server) {
    const toml::table parsed = parseOrThrow(after, MCPConfigErrorCode::verifyFailed);
    const toml::node* entry = nullptr;
    try {
        entry = serverNode(parsed);
    } catch (const MCPConfigError&) {
        fail(MCPConfigErrorCode::verifyFailed);
    }
    if (server) {
        const toml::table* table = entry ? entry->as_table() : nullptr;
        if (!table || table->size() != 2) fail(MCPConfigErrorCode::verifyFailed);
        const toml::node* command = table->get("command");
        const toml::node* args = table->get("args");
        if (!command || !command->is_string() || command->as_string()->get() != *server || !args || !args->is_array() ||
            !args->as_array()->empty())
            fail(MCPConfigErrorCode::verifyFailed);
    } else if (entry) {
        fail(MCPConfigErrorCode::verifyFailed);
    }
    if (!sameTable(withoutServer(parsed), withoutServer(before))) fail(MCPConfigErrorCode::verifyFailed);
}

bool isBareKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

void appendUTF8(std::string& out, unsigned long cp) {
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Reads one simple key at `i` (bare, "basic" or 'literal'); advances `i`.
std::optional<std::string> simpleKey(std::string_view s, size_t& i) {
    if (i >= s.size()) return std::nullopt;
    std::string key;
    if (s[i] == '\'') {
        const size_t end = s.find('\'', i + 1);
        if (end == std::string_view::npos) return std::nullopt;
        key = std::string(s.substr(i + 1, end - i - 1));
        i = end + 1;
        return key;
    }
    if (s[i] == '"') {
        for (size_t j = i + 1; j < s.size(); ++j) {
            const char c = s[j];
            if (c == '"') {
                i = j + 1;
                return key;
            }
            if (c != '\\') {
                key += c;
                continue;
            }
            if (++j >= s.size()) return std::nullopt;
            switch (s[j]) {
            case '"': key += '"'; break;
            case '\\': key += '\\'; break;
            case 'b': key += '\b'; break;
            case 't': key += '\t'; break;
            case 'n': key += '\n'; break;
            case 'f': key += '\f'; break;
            case 'r': key += '\r'; break;
            case 'u':
            case 'U': {
                const size_t digits = s[j] == 'u' ? 4 : 8;
                if (j + digits >= s.size()) return std::nullopt;
                unsigned long cp = 0;
                for (size_t k = 1; k <= digits; ++k) {
                    const char h = s[j + k];
                    const int v = (h >= '0' && h <= '9')   ? h - '0'
                                  : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                                  : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                           : -1;
                    if (v < 0) return std::nullopt;
                    cp = cp * 16 + unsigned(v);
                }
                if (cp > 0x10FFFF) return std::nullopt;
                appendUTF8(key, cp);
                j += digits;
                break;
            }
            default: return std::nullopt;
            }
        }
        return std::nullopt;
    }
    const size_t start = i;
    while (i < s.size() && isBareKeyChar(s[i])) ++i;
    if (i == start) return std::nullopt;
    return std::string(s.substr(start, i - start));
}

void skipBlanks(std::string_view s, size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

// Trimmed of spaces, tabs and the CR of a CRLF line ending.
std::string_view trimLine(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

bool isServerKey(const std::vector<std::string>& key) {
    return key.size() >= 2 && key[0] == serversKey && key[1] == serverKey;
}

} // namespace

std::string escape(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if ((c < 0x20 && c != '\t') || c == 0x7F) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    return out;
}

std::string block(std::string_view server) {
    return std::string(header) + "\ncommand = \"" + escape(server) + "\"\nargs = []\n";
}

bool contains(std::string_view text) { return serverNode(parseOrThrow(text, MCPConfigErrorCode::corrupt)) != nullptr; }

std::string add(std::string_view text, std::string_view server) {
    const toml::table before = parseOrThrow(text, MCPConfigErrorCode::corrupt);
    if (serverNode(before)) fail(MCPConfigErrorCode::alreadyPresent);
    std::string after(text);
    if (!after.empty() && after.back() != '\n') after += '\n';
    if (!after.empty()) after += '\n';
    after += block(server);
    const std::string expected(server);
    verify(before, after, &expected);
    return after;
}

std::string remove(std::string_view text) {
    const toml::table before = parseOrThrow(text, MCPConfigErrorCode::corrupt);
    bool present = false;
    try {
        present = serverNode(before) != nullptr;
    } catch (const MCPConfigError&) {
        present = false;
    }
    if (!present) fail(MCPConfigErrorCode::notPresent);

    std::vector<std::string_view> kept;
    bool skipping = false;
    for (std::string_view line : Text::split(text, '\n')) {
        if (const auto key = headerKey(line)) {
            skipping = isServerKey(*key);
            if (skipping) continue;
        } else if (skipping) {
            continue; // the server's keys, and blank lines and comments among them
        }
        kept.push_back(line);
    }
    // Only truly empty lines are dropped at the end: a line of spaces is the
    // user's, and so is the CR of a CRLF blank line.
    while (kept.size() >= 2 && kept.back().empty() && kept[kept.size() - 2].empty()) kept.pop_back();
    std::string after;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) after += '\n';
        after.append(kept[i]);
    }
    // The table took the last line feed with it: a CRLF line left at the end
    // gets its LF back, since a lone CR is not a line ending TOML accepts.
    if (!after.empty() && after.back() == '\r') after += '\n';
    verify(before, after, nullptr);
    return after;
}

std::optional<std::vector<std::string>> headerKey(std::string_view line, bool* arrayOfTables) {
    const std::string_view s = trimLine(line);
    if (s.empty() || s.front() != '[') return std::nullopt;
    const bool array = s.size() > 1 && s[1] == '[';
    size_t i = array ? 2 : 1;
    std::vector<std::string> key;
    while (true) {
        skipBlanks(s, i);
        auto part = simpleKey(s, i);
        if (!part) return std::nullopt;
        key.push_back(std::move(*part));
        skipBlanks(s, i);
        if (i < s.size() && s[i] == '.') {
            ++i;
            continue;
        }
        break;
    }
    const std::string_view close = array ? "]]" : "]";
    if (s.substr(i, close.size()) != close) return std::nullopt;
    i += close.size();
    skipBlanks(s, i);
    if (i < s.size() && s[i] != '#') return std::nullopt;
    if (arrayOfTables) *arrayOfTables = array;
    return key;
}

} // namespace tolvane::TOMLServerEdit
