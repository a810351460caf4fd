// Finds the members of a JSON object and their positions in the text.
#include "setup/JSONScanner.hpp"

#include "base/JSONReader.hpp"
#include "setup/MCPConfigError.hpp"

#include <nlohmann/json.hpp>

namespace tolvane {

namespace {

// An object is walked member by member from left to right: each helper takes an offset into the
// shared text `c` and returns the offset where the next step starts. Nested values are stepped
// over whole by valueEnd, so going one level deeper takes another call to object at a member's
// valueStart. Malformed text ends the walk through fail, so a half-filled Object is not returned.
bool isSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

std::string decodeKey(std::string_view quoted) {
    const auto value = JSONReader::parse(quoted);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

} // namespace

size_t JSONScanner::skipSpace(size_t i) const {
    while (i < c.size() && isSpace(c[i])) ++i;
    return i < c.size() ? i : c.size();
}

size_t JSONScanner::stringEnd(size_t i) const {
    size_t j = i + 1;
    while (j < c.size()) {
        // Steps over the escaped character too, so \" does not end the string; a backslash as the
        // last byte takes j past the end and on to the failure below.
        if (c[j] == '\\') j += 2;
        else if (c[j] == '"') return j + 1;
        else ++j;
    }
    fail(MCPConfigErrorCode::corrupt);
}

size_t JSONScanner::valueEnd(size_t i) const {
    if (i >= c.size()) fail(MCPConfigErrorCode::corrupt);
    const char first = c[i];
    if (first == '"') return stringEnd(i);
    if (first == '{' || first == '[') {
        // Brackets are counted, not matched by kind: the strict parse that
        // precedes every scan has already rejected mismatched ones.
        int depth = 0;
        size_t j = i;
        while (j < c.size()) {
            const char ch = c[j];
            if (ch == '"') {
                // Brackets inside a string must not count: in {"a":"}"} the first } is passed over
                // here.
                j = stringEnd(j);
                continue;
            }
            if (ch == '{' || ch == '[') ++depth;
            else if (ch == '}' || ch == ']') {
                if (--depth == 0) return j + 1;
            }
            ++j;
        }
        fail(MCPConfigErrorCode::corrupt);
    }
    size_t j = i;
    while (j < c.size() && c[j] != ',' && c[j] != '}' && c[j] != ']' && !isSpace(c[j])) ++j;
    return j;
}

JSONScanner::Object JSONScanner::object(size_t i) const {
    if (i >= c.size() || c[i] != '{') fail(MCPConfigErrorCode::notAnObject);
    Object obj;
    obj.open = i;
    size_t j = skipSpace(i + 1);
    if (j >= c.size()) fail(MCPConfigErrorCode::corrupt);
    while (true) {
        if (c[j] == '}') {
            obj.close = j;
            return obj;
        }
        if (c[j] != '"') fail(MCPConfigErrorCode::corrupt);
        Member m;
        m.keyStart = j;
        const size_t e = stringEnd(j);
        m.key = decodeKey(c.substr(j, e - j));
        const size_t colon = skipSpace(e);
        if (colon >= c.size() || c[colon] != ':') fail(MCPConfigErrorCode::corrupt);
        m.valueStart = skipSpace(colon + 1);
        // For {"a": 1} the member gets keyStart 1, valueStart 6 and valueEnd 7, and the object's
        // close is 7.
        m.valueEnd = valueEnd(m.valueStart);
        obj.members.push_back(m);
        j = skipSpace(m.valueEnd);
        if (j < c.size() && c[j] == ',') j = skipSpace(j + 1);
        // Keeps c[j] at the top of the loop in range.
        if (j >= c.size()) fail(MCPConfigErrorCode::corrupt);
    }
}

} // namespace tolvane
