// Splices the server entry into or out of a JSON configuration text.
#include "setup/JSONServerEdit.hpp"

#include "setup/MCPConfigError.hpp"
#include "base/JSONReader.hpp"
#include "base/Text.hpp"

#include <optional>
#include <utility>

namespace tolvane::JSONServerEdit {

namespace {

// An edit parses the text strictly, finds the place with JSONScanner, makes one splice, then
// parses the result and compares it with the first parse. The strict parse has to come first
// because the scanner tolerates some malformed text. Scanned offsets belong to the text they were
// taken from and are worthless once it has been spliced, which is why an edit needs its whole
// change in a single splice. Failures leave as MCPConfigError, except in removeEmptyServers, which
// turns them into no value.
constexpr std::string_view servers = "mcpServers";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isBlank(std::string_view text) { return Text::trim(text).empty(); }

// Where the top-level value starts: a byte-order mark, which the reader
// accepts, is not part of it.
size_t rootStart(const JSONScanner& s) {
    return s.skipSpace(s.c.starts_with(byteOrderMark) ? byteOrderMark.size() : 0);
}

// With a repeated name the first member is returned. The pointer leads into object.members, so the
// object must outlive it and stay unchanged.
const JSONScanner::Member* find(const JSONScanner::Object& object, std::string_view name) {
    for (const auto& m : object.members)
        if (m.key == name) return &m;
    return nullptr;
}

// The member must come from find on this same object and must not be null: the index is its
// distance from the start of the vector.
size_t indexOf(const JSONScanner::Object& object, const JSONScanner::Member* member) {
    return size_t(member - object.members.data());
}

// Replaces the bytes from `from` up to but not including `to`. Equal positions make a pure
// insertion, an empty `insert` a pure cut.
std::string splice(std::string_view c, size_t from, size_t to, std::string_view insert) {
    std::string out;
    out.reserve(c.size() + insert.size());
    out.append(c.substr(0, from));
    out.append(insert);
    out.append(c.substr(to));
    return out;
}

// A missing or non-object member counts as empty, so verify can treat both documents alike.
nlohmann::json serversOf(const nlohmann::json& document) {
    const auto it = document.find(servers);
    if (it == document.end() || !it->is_object()) return nlohmann::json::object();
    return *it;
}

} // namespace

nlohmann::json parse(std::string_view text) {
    if (isBlank(text)) return nlohmann::json::object();
    // The edit's check copies and compares documents one level per call: a
    // file nested deeper than any configuration does is refused as corrupt.
    std::optional<nlohmann::json> value = JSONReader::parse(text);
    // A bare scalar at the top level is not a configuration either.
    if (!value || !(value->is_object() || value->is_array())) fail(MCPConfigErrorCode::corrupt);
    if (!value->is_object()) fail(MCPConfigErrorCode::notAnObject);
    return std::move(*value);
}

bool contains(std::string_view text) {
    const nlohmann::json document = parse(text);
    const auto it = document.find(servers);
    if (it == document.end()) return false;
    if (!it->is_object()) fail(MCPConfigErrorCode::serversNotAnObject);
    return it->contains(key);
}

std::string entryText(const nlohmann::json& entry, std::string_view indent) {
    std::string dumped;
    try {
        dumped = entry.dump(2);
    } catch (const nlohmann::json::exception&) {
        // dump throws when a string is not valid UTF-8; the comparison at the end of add then
        // refuses the edit.
        dumped = "{}";
    }
    std::string out;
    bool first = true;
    for (std::string_view line : Text::split(dumped, '\n')) {
        if (!first) {
            out += '\n';
            out.append(indent);
        }
        out.append(line);
        first = false;
    }
    return out;
}

std::string indentOf(size_t p, std::string_view c) {
    if (p > c.size()) p = c.size();
    // The scan stops at the first other byte, not only at a line break: for {"a":1} and the key at
    // position 1 the result is empty.
    size_t start = p;
    while (start > 0 && (c[start - 1] == ' ' || c[start - 1] == '\t')) --start;
    return std::string(c.substr(start, p - start));
}

std::string add(std::string_view text, const nlohmann::json& entry) {
    const nlohmann::json before = parse(text);
    if (const auto it = before.find(servers); it != before.end()) {
        if (!it->is_object()) fail(MCPConfigErrorCode::serversNotAnObject);
        if (it->contains(key)) fail(MCPConfigErrorCode::alreadyPresent);
    }
    const std::string quotedKey = "\"" + std::string(key) + "\":";

    std::string after;
    if (isBlank(text)) {
        after = "{\n  \"" + std::string(servers) + "\": {\n    " + quotedKey + " " + entryText(entry, "    ") +
                "\n  }\n}\n";
    } else {
        const JSONScanner s{text};
        const JSONScanner::Object root = s.object(rootStart(s));
        if (const JSONScanner::Member* m = find(root, servers)) {
            const JSONScanner::Object table = s.object(m->valueStart);
            const std::string keyIndent = indentOf(m->keyStart, text);
            if (!table.members.empty()) {
                const JSONScanner::Member& last = table.members.back();
                const std::string lastIndent = indentOf(last.keyStart, text);
                const std::string piece = quotedKey + " " + entryText(entry, lastIndent);
                // The comma goes straight after the last value, so the line break and indentation
                // before the closing brace end up behind the new entry unchanged.
                after = splice(text, last.valueEnd, last.valueEnd, ",\n" + lastIndent + piece);
            } else {
                const std::string piece = quotedKey + " " + entryText(entry, keyIndent + "  ");
                // Overwrites everything between the braces, which in an empty object is only white
                // space, and puts the closing brace at the indentation of the "mcpServers" key.
                after = splice(text, table.open + 1, table.close, "\n" + keyIndent + "  " + piece + "\n" + keyIndent);
            }
        } else {
            const std::string indent = root.members.empty() ? "  " : indentOf(root.members.front().keyStart, text);
            const std::string block = "\"" + std::string(servers) + "\": {\n" + indent + "  " + quotedKey + " " +
                                      entryText(entry, indent + "  ") + "\n" + indent + "}";
            if (!root.members.empty()) {
                const JSONScanner::Member& last = root.members.back();
                after = splice(text, last.valueEnd, last.valueEnd, ",\n" + indentOf(last.keyStart, text) + block);
            } else {
                const std::string outer = indentOf(root.open, text);
                after = splice(text, root.open + 1, root.close, "\n" + outer + "  " + block + "\n" + outer);
            }
        }
    }
    verify(before, after, true);
    // The check above only proves nothing else changed; this one proves the
    // entry itself reads back as written (a path that can't be encoded would not).
    if (parse(after)[std::string(servers)][std::string(key)] != entry) fail(MCPConfigErrorCode::verifyFailed);
    return after;
}

std::string removing(size_t member, const JSONScanner::Object& object, std::string_view c) {
    const auto& ms = object.members;
    if (ms.size() == 1) return splice(c, object.open + 1, object.close, "");
    // The comma before the member goes with it: for {"a":1, "b":2} and member 1 the cut runs from
    // just after the 1 to just after the 2, leaving {"a":1}.
    if (member > 0) return splice(c, ms[member - 1].valueEnd, ms[member].valueEnd, "");
    // The first member has no comma before it, so the cut takes the one after it and ends at the
    // next key, which moves to where the old key began.
    return splice(c, ms[0].keyStart, ms[1].keyStart, "");
}

std::string remove(std::string_view text) {
    const nlohmann::json before = parse(text);
    const auto it = before.find(servers);
    if (it == before.end() || !it->is_object() || !it->contains(key)) fail(MCPConfigErrorCode::notPresent);

    const JSONScanner s{text};
    const JSONScanner::Object root = s.object(rootStart(s));
    const JSONScanner::Member* m = find(root, servers);
    if (!m) fail(MCPConfigErrorCode::notPresent);
    const JSONScanner::Object table = s.object(m->valueStart);
    const JSONScanner::Member* entry = find(table, key);
    if (!entry) fail(MCPConfigErrorCode::notPresent);

    // "mcpServers" stays in place even when this was its last entry; dropping the empty object is
    // the separate job of removeEmptyServers.
    std::string after = removing(indexOf(table, entry), table, text);
    verify(before, after, false);
    return after;
}

std::optional<std::string> removeEmptyServers(std::string_view text) {
    try {
        nlohmann::json before = parse(text);
        const auto it = before.find(servers);
        if (it == before.end() || !it->is_object() || !it->empty()) return std::nullopt;

        const JSONScanner s{text};
        const JSONScanner::Object root = s.object(rootStart(s));
        const JSONScanner::Member* m = find(root, servers);
        if (!m) return std::nullopt;
        std::string after = removing(indexOf(root, m), root, text);

        const nlohmann::json parsed = parse(after);
        if (parsed.contains(servers)) return std::nullopt;
        // The expected result is built from the old parse. verify would not do here: it writes
        // "mcpServers" into both documents before comparing, so it could not tell whether the
        // member is gone.
        before.erase(std::string(servers));
        if (before != parsed) return std::nullopt;
        return after;
    } catch (const MCPConfigError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Takes the entry out of both documents' servers, puts the rest back and compares the whole
// documents, so a changed value elsewhere shows up. The comparison is between parsed values and
// says nothing about layout.
void verify(const nlohmann::json& before, std::string_view after, bool added) {
    nlohmann::json parsed;
    try {
        parsed = parse(after);
    } catch (const MCPConfigError&) {
        fail(MCPConfigErrorCode::verifyFailed);
    }
    nlohmann::json a = serversOf(parsed);
    nlohmann::json b = serversOf(before);
    if (a.contains(key) != added) fail(MCPConfigErrorCode::verifyFailed);
    a.erase(std::string(key));
    b.erase(std::string(key));

    const std::string name(servers);
    bool equal;
    // Here the edit created "mcpServers" itself, so it is dropped again before comparing: for an
    // old text of {} both sides end up as {}.
    if (added && !before.contains(name) && a.empty()) {
        parsed.erase(name);
        equal = parsed == before;
    } else {
        nlohmann::json left = parsed;
        nlohmann::json right = before;
        left[name] = a;
        right[name] = b;
        equal = left == right;
    }
    if (!equal) fail(MCPConfigErrorCode::verifyFailed);
}

} // namespace tolvane::JSONServerEdit
