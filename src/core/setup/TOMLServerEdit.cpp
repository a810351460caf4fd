// Appends or removes the server's table in a TOML configuration text.
#include "setup/TOMLServerEdit.hpp"

#include "setup/MCPConfigError.hpp"
#include "setup/TOMLNesting.hpp"
#include "base/JSONReader.hpp"

#include <algorithm>
#include <cmath>
#include <toml++/toml.h>
#include <vector>

namespace tolvane::TOMLServerEdit {

namespace {

constexpr std::string_view serversKey = "mcp_servers";
constexpr std::string_view serverKey = "tolvane";

toml::table parseOrThrow(std::string_view text, MCPConfigErrorCode code) {
    // The same bound as for every JSON document we read.
    if (TOMLNesting::depth(text, JSONReader::maxDepth) > JSONReader::maxDepth) fail(code);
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

enum class LineKind { blank, comment, header, serverHeader, value };

struct Line {
    std::string_view bytes; // with its line feed, if it has one
    LineKind kind;
};

// What is still open at the end of a line: a multi-line string, or arrays
// (and inline tables) whose closing bracket is on a later line.
struct OpenValue {
    enum { none, basic, literal } string = none;
    int depth = 0;
    bool open() const { return string != none || depth > 0; }
};

// The length of the run of `quote` characters at `i`.
size_t runLength(std::string_view s, size_t i, char quote) {
    size_t n = 0;
    while (i + n < s.size() && s[i + n] == quote) ++n;
    return n;
}

// Follows one line of a value (or the rest of one) through its strings,
// brackets and comment, so that the next line is known to start inside or
// outside a value. The text was parsed already: it is valid TOML.
void followValue(std::string_view s, OpenValue& open) {
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (open.string == OpenValue::basic) {
            if (c == '\\') {
                i += 2; // an escaped quote or backslash is content
            } else if (c == '"') {
                const size_t n = runLength(s, i, '"');
                if (n >= 3) open.string = OpenValue::none; // up to two quotes before the closing three are content
                i += n;
            } else {
                ++i;
            }
            continue;
        }
        if (open.string == OpenValue::literal) {
            if (c == '\'') {
                const size_t n = runLength(s, i, '\'');
                if (n >= 3) open.string = OpenValue::none;
                i += n;
            } else {
                ++i;
            }
            continue;
        }
        if (c == '#') return;
        if (c == '"' || c == '\'') {
            if (runLength(s, i, c) >= 3) {
                open.string = c == '"' ? OpenValue::basic : OpenValue::literal;
                i += 3;
                continue;
            }
            // A one-line string ends on this line.
            for (++i; i < s.size() && s[i] != c; ++i)
                if (c == '"' && s[i] == '\\') ++i;
            ++i;
            continue;
        }
        if (c == '[' || c == '{') ++open.depth;
        else if ((c == ']' || c == '}') && open.depth > 0) --open.depth;
        ++i;
    }
}

// The text's lines, each sorted by what it is. A line inside a multi-line
// string or array belongs to the value it continues, whatever it looks like.
std::vector<Line> scanLines(std::string_view text) {
    std::vector<Line> lines;
    OpenValue open;
    size_t start = 0;
    while (start < text.size()) {
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        const std::string_view bytes = text.substr(start, end - start);
        const std::string_view content = bytes.substr(0, bytes.size() - (feed == std::string_view::npos ? 0 : 1));
        start = end;
        const std::string_view trimmed = trimLine(content);
        LineKind kind = LineKind::value; // so is every line inside an open value
        if (!open.open()) {
            if (trimmed.empty()) kind = LineKind::blank;
            else if (trimmed.front() == '#') kind = LineKind::comment;
            else if (trimmed.front() == '[') {
                const auto key = headerKey(content);
                kind = key && isServerKey(*key) ? LineKind::serverHeader : LineKind::header;
            }
        }
        if (kind == LineKind::value) followValue(content, open);
        lines.push_back({bytes, kind});
    }
    return lines;
}

bool isHeader(const Line& line) { return line.kind == LineKind::header || line.kind == LineKind::serverHeader; }

// Marks the lines of the server's tables to drop. The server's lines are its
// headers, their keys and whatever lies between two of its tables; a comment
// above its header is the user's (adding writes none) and stays. Blank lines and comments after
// its last key stay with what follows, except blank lines that only end the
// file. The one blank line that separated the table from its neighbours goes
// too, so that no blank line is doubled, none begins the file and none ends it.
std::vector<bool> serverLines(const std::vector<Line>& lines) {
    const size_t n = lines.size();
    std::vector<bool> drop(n, false);
    for (size_t i = 0; i < n; ++i) {
        if (lines[i].kind != LineKind::serverHeader) continue;
        const size_t first = i;
        size_t header = i, last = i, next = i + 1;
        while (true) {
            last = header;
            for (next = header + 1; next < n && !isHeader(lines[next]); ++next)
                if (lines[next].kind == LineKind::value) last = next;
            if (next < n && lines[next].kind == LineKind::serverHeader) {
                header = next;
                continue;
            }
            break;
        }
        if (next == n) {
            bool commented = false;
            for (size_t k = last + 1; k < n; ++k) commented = commented || lines[k].kind == LineKind::comment;
            if (!commented) last = n - 1;
        }
        for (size_t k = first; k <= last; ++k) drop[k] = true;

        bool keptBefore = false;
        for (size_t k = 0; k < first && !keptBefore; ++k) keptBefore = !drop[k];
        const bool blankBefore = first > 0 && !drop[first - 1] && lines[first - 1].kind == LineKind::blank;
        const bool blankAfter = last + 1 < n && lines[last + 1].kind == LineKind::blank;
        if (blankBefore && (blankAfter || last + 1 == n)) drop[first - 1] = true;
        else if (blankAfter && !keptBefore) drop[last + 1] = true;
        i = last;
    }
    return drop;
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

    const std::vector<Line> lines = scanLines(text);
    const std::vector<bool> drop = serverLines(lines);
    std::string after;
    after.reserve(text.size());
    for (size_t i = 0; i < lines.size(); ++i)
        if (!drop[i]) after.append(lines[i].bytes);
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
        auto part = TOMLNesting::simpleKey(s, i);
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
