// How deep the tables and arrays of a TOML text nest, read from its text.
#include "setup/TOMLNesting.hpp"

#include <algorithm>
#include <set>
#include <span>
#include <vector>

namespace tolvane::TOMLNesting {

namespace {

using Key = std::vector<std::string>;

// Keys part by part; the first parts of a longer key are looked up as a key.
struct KeyLess {
    using is_transparent = void;
    bool operator()(std::span<const std::string> a, std::span<const std::string> b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
};

// Where the scan stands, and what it has learnt of the document so far.
struct Scan {
    Scan(std::string_view text, size_t limit) : s(text), limit(limit) {}

    std::string_view s;
    size_t limit;
    size_t i = 0;
    size_t deepest = 1; // the root table
    size_t table = 1;   // how deep the table of the last header is, root included
    // The arrays of tables by their headers' keys, as the last table of each
    // array holds them: a new table of an array starts without any.
    std::set<Key, KeyLess> arrays;

    bool more() const { return i < s.size(); }
    void reach(size_t depth) { deepest = std::max(deepest, depth); }
    bool over() const { return deepest > limit; }
};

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

// The code point of the \u or \U escape whose letter stands at `j`, or none;
// advances `j` to its last digit.
std::optional<unsigned long> codePoint(std::string_view s, size_t& j) {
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
    j += digits;
    return cp;
}

// A "basic" key at `i`, its escapes decoded.
std::optional<std::string> basicKey(std::string_view s, size_t& i) {
    std::string key;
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
        case 'U':
            if (const auto cp = codePoint(s, j)) appendUTF8(key, *cp);
            else return std::nullopt;
            break;
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// The end of the string that opens at `i` ("basic", 'literal', or either
// tripled for many lines): the index just past its closing quotes, or the
// end of the text.
size_t stringEnd(std::string_view s, size_t i) {
    const char quote = s[i];
    const bool tripled = s.substr(i, 3) == std::string(3, quote);
    size_t j = i + (tripled ? 3 : 1);
    while (j < s.size()) {
        if (quote == '"' && s[j] == '\\') {
            j += 2;
        } else if (s[j] == quote && (!tripled || s.substr(j, 3) == std::string(3, quote))) {
            // A tripled string may end in up to two more quotes of its own.
            if (!tripled) return j + 1;
            j += 3;
            while (j < s.size() && s[j] == quote) ++j;
            return j;
        } else if (!tripled && s[j] == '\n') {
            return j;
        } else {
            ++j;
        }
    }
    return j;
}

void skipBlanks(Scan& scan) {
    while (scan.more() && (scan.s[scan.i] == ' ' || scan.s[scan.i] == '\t')) ++scan.i;
}

// Past the next line feed, or to the end.
void skipLine(Scan& scan) {
    const size_t feed = scan.s.find('\n', scan.i);
    scan.i = feed == std::string_view::npos ? scan.s.size() : feed + 1;
}

// Blanks, line ends and comments: what may stand between two lines, or
// between the values of an array.
void skipVoid(Scan& scan) {
    while (scan.more()) {
        const char c = scan.s[scan.i];
        if (c == '#') skipLine(scan);
        else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') ++scan.i;
        else return;
    }
}

// A dotted key with the blanks around its parts: the parts read, and in
// `whole` whether the key ended where a key may end.
Key dottedKey(Scan& scan, bool& whole) {
    Key key;
    whole = false;
    while (true) {
        skipBlanks(scan);
        auto part = simpleKey(scan.s, scan.i);
        if (!part) return key;
        key.push_back(std::move(*part));
        skipBlanks(scan);
        if (!scan.more() || scan.s[scan.i] != '.') break;
        ++scan.i;
    }
    whole = true;
    return key;
}

// A new table of the array of tables at `key`: the arrays the array's
// earlier tables held are not in it.
void appendTable(std::set<Key, KeyLess>& arrays, const Key& key) {
    auto it = arrays.upper_bound(key);
    while (it != arrays.end() && it->size() > key.size() && std::equal(key.begin(), key.end(), it->begin()))
        it = arrays.erase(it);
    arrays.insert(key);
}

// A [table] or [[array.of.tables]] header: every part is a table, and an
// array as well where it walks through an array of tables or appends to one.
bool header(Scan& scan) {
    const bool array = scan.s.substr(scan.i, 2) == "[[";
    scan.i += array ? 2 : 1;
    bool whole = false;
    const Key key = dottedKey(scan, whole);
    size_t depth = 1;
    for (size_t k = 0; k < key.size() && depth <= scan.limit; ++k) {
        const bool last = k + 1 == key.size();
        const bool throughArray = last ? array : scan.arrays.contains(std::span(key.data(), k + 1));
        depth += throughArray ? 2 : 1;
    }
    scan.reach(depth);
    const std::string_view close = array ? "]]" : "]";
    if (!whole || scan.s.substr(scan.i, close.size()) != close) return false;
    scan.i += close.size();
    if (array) appendTable(scan.arrays, key);
    scan.table = depth;
    return true;
}

// A string or a plain value (a number, a boolean, a date, which may hold a
// space); false when none stands at `i`.
bool plainValue(Scan& scan) {
    if (!scan.more()) return false;
    if (scan.s[scan.i] == '"' || scan.s[scan.i] == '\'') {
        scan.i = stringEnd(scan.s, scan.i);
        return true;
    }
    const size_t start = scan.i;
    while (scan.more() && std::string_view(",]}#\n").find(scan.s[scan.i]) == std::string_view::npos) ++scan.i;
    return scan.i > start;
}

// An array or inline table not closed yet.
struct Open {
    char bracket; // '[' or '{'
    size_t depth; // root included
};

enum class Next { value, done, bad };

// What follows a value, or the bracket of an array or inline table just
// opened (`opened`): closing brackets, a comma, and the next value with, in
// `holder`, how deep the array or table that holds it is.
Next following(Scan& scan, std::vector<Open>& open, bool opened, size_t& holder) {
    bool comma = !opened; // a comma (or a closing bracket) must come first
    while (!open.empty()) {
        skipVoid(scan);
        if (!scan.more()) return Next::bad;
        const char c = scan.s[scan.i];
        const Open top = open.back();
        if (c == (top.bracket == '[' ? ']' : '}')) {
            ++scan.i;
            open.pop_back();
            comma = true;
            continue;
        }
        if (comma) {
            if (c != ',') return Next::bad;
            ++scan.i;
            comma = false;
            continue;
        }
        if (top.bracket == '[') {
            holder = top.depth;
            return Next::value;
        }
        // A key of the inline table: every part but the last is a table.
        bool whole = false;
        const Key key = dottedKey(scan, whole);
        holder = top.depth + (key.empty() ? 0 : key.size() - 1);
        scan.reach(holder);
        if (!whole || !scan.more() || scan.s[scan.i] != '=') return Next::bad;
        ++scan.i;
        return Next::value;
    }
    return Next::done;
}

// The value at `i`, held by a table or array `holder` deep. Arrays and
// inline tables are followed on a stack of their own, never by recursion.
bool value(Scan& scan, size_t holder) {
    std::vector<Open> open;
    while (!scan.over()) {
        skipBlanks(scan);
        bool opened = false;
        if (scan.more() && (scan.s[scan.i] == '[' || scan.s[scan.i] == '{')) {
            open.push_back({scan.s[scan.i], holder + 1});
            scan.reach(holder + 1);
            ++scan.i;
            opened = true;
        } else if (!plainValue(scan)) {
            return false;
        }
        switch (following(scan, open, opened, holder)) {
        case Next::value: break;
        case Next::done: return true;
        case Next::bad: return false;
        }
    }
    return true;
}

// `key = value` in the table of the last header.
bool keyValue(Scan& scan) {
    bool whole = false;
    const Key key = dottedKey(scan, whole);
    const size_t holder = scan.table + (key.empty() ? 0 : key.size() - 1);
    scan.reach(holder);
    if (!whole || !scan.more() || scan.s[scan.i] != '=') return false;
    ++scan.i;
    return value(scan, holder);
}

} // namespace

std::optional<std::string> simpleKey(std::string_view s, size_t& i) {
    if (i >= s.size()) return std::nullopt;
    if (s[i] == '\'') {
        const size_t end = s.find('\'', i + 1);
        if (end == std::string_view::npos) return std::nullopt;
        std::string key(s.substr(i + 1, end - i - 1));
        i = end + 1;
        return key;
    }
    if (s[i] == '"') return basicKey(s, i);
    const size_t start = i;
    while (i < s.size() && isBareKeyChar(s[i])) ++i;
    if (i == start) return std::nullopt;
    return std::string(s.substr(start, i - start));
}

size_t depth(std::string_view text, size_t limit) {
    Scan scan(text, limit);
    while (!scan.over()) {
        skipVoid(scan);
        if (!scan.more()) break;
        if (scan.s[scan.i] == '[') header(scan);
        else keyValue(scan);
        // What is left of the line is a comment at most. After a mistake the
        // scan goes on at the next line; toml++ stops at the mistake.
        skipLine(scan);
    }
    return scan.deepest;
}

} // namespace tolvane::TOMLNesting
