// Small text helpers shared by the readers and the file formats.
#include "base/Text.hpp"

#include <algorithm>
#include <cctype>

namespace tolvane::Text {

// Cuts paths, checks and repairs UTF-8, and prepares text for JSON, delimited lines and labels.
// decodeUTF8 is the core: the validity check, the sanitizer and the JSON writer loop over it, let
// it advance their position, and differ in how they react to notUTF8. The first and the last give
// up at once, while the sanitizer puts in a replacement and goes on. Splitting and trimming return
// views into the caller's text, which must outlive them.
std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string(path);
    return std::string(path.substr(slash + 1));
}

char32_t decodeUTF8(std::string_view bytes, size_t& pos) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(pos++);
    if (lead < 0x80) return lead;
    size_t length;
    char32_t cp;
    // The second byte's range excludes overlong forms (E0, F0), surrogates (ED)
    // and values past U+10FFFF (F4) before they are read in full.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return notUTF8;
    }
    for (size_t k = 1; k < length; ++k) {
        // The offending byte is not consumed, so the next call starts on it: in E2 82 41 the first
        // two bytes give notUTF8 and 41 is then read as "A".
        if (pos >= bytes.size() || byte(pos) < low || byte(pos) > high) return notUTF8;
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(pos) & 0x3F);
        ++pos;
        // Only the second byte has a narrowed range; later ones may be any continuation byte.
        low = 0x80;
        high = 0xBF;
    }
    return cp;
}

bool isValidUTF8(std::string_view bytes) {
    size_t pos = 0;
    while (pos < bytes.size())
        if (decodeUTF8(bytes, pos) == notUTF8) return false;
    return true;
}

std::string sanitizeUTF8(std::string_view bytes) {
    std::string out;
    // A starting size only, since one invalid byte grows into the three of U+FFFD.
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t start = pos;
        if (decodeUTF8(bytes, pos) == notUTF8) out += "\xEF\xBF\xBD";
        else out.append(bytes.substr(start, pos - start));
    }
    return out;
}

bool appendJSONString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        // Runs of characters that stand as they are go in whole.
        size_t plain = i;
        while (plain < text.size()) {
            const auto c = static_cast<unsigned char>(text[plain]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
            ++plain;
        }
        out.append(text.substr(i, plain - i));
        i = plain;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t start = i;
            // The call has already moved i past the character, so the loop continues without the
            // ++i below.
            if (decodeUTF8(text, i) == notUTF8) return false;
            out.append(text.substr(start, i - start));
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
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
        ++i;
    }
    out += '"';
    return true;
}

std::string singleLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // As a signed char, a byte from 0x80 up would be negative and pass for a control
        // character.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return out;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), as each character has exactly one
// such lead byte.
size_t codePointCount(std::string_view utf8) {
    size_t count = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// Empty parts are kept: "a,,b," gives "a", "", "b", "", and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string_view trim(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::string> folderName(const std::optional<std::string>& directory) {
    if (!directory) return std::nullopt;
    return lastPathComponent(*directory);
}

std::string withFolder(std::string_view name, const std::optional<std::string>& folder) {
    std::string label(name);
    if (folder) label += " (" + *folder + ")";
    return label;
}

std::string toLower(std::string_view ascii) {
    std::string out(ascii);
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

} // namespace tolvane::Text
