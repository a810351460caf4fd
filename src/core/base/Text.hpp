// Small text helpers shared by the readers and the file formats.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::Text {

// The text after the last "/", a trailing "/" ignored; without "/" the text itself.
std::string lastPathComponent(std::string_view path);

// What decodeUTF8 gives for bytes that are not UTF-8; above every code point.
inline constexpr char32_t notUTF8 = 0xFFFFFFFF;

// Decodes the character at `pos` (which must be inside `bytes`) and moves `pos`
// past it. Overlong forms, surrogates, values past U+10FFFF, the bytes C0, C1,
// F5..FF, stray continuation bytes and cut sequences give notUTF8; `pos` then
// moves past the longest start of a valid sequence there (at least one byte),
// so one U+FFFD per such piece is the usual replacement and a valid character
// after it is never swallowed.
char32_t decodeUTF8(std::string_view bytes, size_t& pos);

bool isValidUTF8(std::string_view bytes);

// Valid UTF-8 copy of bytes read from the kernel or a foreign file: every
// invalid sequence (as decodeUTF8 delimits it) becomes U+FFFD.
std::string sanitizeUTF8(std::string_view bytes);

// Appends `text` as a JSON string: quoted, with ", \\ and control characters
// escaped (\\n, \\t … and \\u00xx), everything else as it is. False, with
// `out` partly written, when `text` is not UTF-8.
bool appendJSONString(std::string& out, std::string_view text);

// For free-text fields of CSV/TSV lines: CR, LF, TAB and other control
// characters become a space, so a field can never split or forge a line.
std::string singleLine(std::string_view text);

// Number of Unicode scalar values in valid UTF-8.
size_t codePointCount(std::string_view utf8);

// Number of user-perceived characters (extended grapheme clusters): a flag, an
// emoji with skin tone or ZWJ joins, a letter with its combining marks each count once.
size_t characterCount(std::string_view utf8);

// The first `count` user-perceived characters of `utf8`, never cutting one apart;
// the whole text when it has no more than `count`.
std::string prefixCharacters(std::string_view utf8, size_t count);

std::vector<std::string_view> split(std::string_view text, char separator);
std::string_view trim(std::string_view text);

// The project folder named for a working directory: its last path component;
// none without a directory.
std::optional<std::string> folderName(const std::optional<std::string>& directory);
// "Claude Code (shop)": the name, then the folder in parentheses when there is one.
std::string withFolder(std::string_view name, const std::optional<std::string>& folder);

std::string toLower(std::string_view ascii);

} // namespace tolvane::Text
