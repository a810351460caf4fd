// Desktop entries: the group and key rules, value escapes and Exec quoting,
// following freedesktop.org's rules for desktop entries.
#include "platform/DesktopEntry.hpp"

#include "base/Files.hpp"
#include "base/Text.hpp"

#include <algorithm>

namespace tolvane::platform::DesktopEntry {

namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";

} // namespace

// Percent signs are doubled first, then the quotes are decided on the result. As `%` is not in the
// reserved set, `50%` becomes a bare `50%%`, while `a $b` becomes `"a \$b"`. This is the Exec
// layer only; the string escapes of escapeValue() are a separate layer on top.
std::string quoteArgument(std::string_view argument) {
    std::string doubled;
    for (char c : argument) {
        doubled += c;
        if (c == '%') doubled += '%';
    }
    // An empty argument goes on to be written as `""`, because with no quotes split() would see
    // nothing there and lose it.
    if (!doubled.empty() && doubled.find_first_of(reserved) == std::string::npos) return doubled;
    std::string out = "\"";
    for (char c : doubled) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string escapeValue(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == ' ' && i == 0) out += "\\s"; // a leading space would be trimmed away
        else out += c;
    }
    return out;
}

std::string unescapeValue(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is copied as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: // not an escape of string values: kept for the Exec quoting
            // Both characters stay, so `\$` reaches split() intact and is resolved there inside
            // the quotes.
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

namespace {

// What the field codes that stand for the entry itself become.
struct EntryCodes {
    // In all three fields, no value means that the code is dropped like a file code.
    std::optional<std::string> icon; // %i: "--icon" and the icon, as two arguments
    std::optional<std::string> name; // %c
    std::optional<std::string> path; // %k
};

// Splits an Exec value into arguments by its quoting; field codes other than
// `%%` are kept as text, or, with `codes`, expanded or dropped.
std::optional<std::vector<std::string>> split(std::string_view exec, const EntryCodes* codes) {
    std::vector<std::string> args;
    std::string current;
    // inArgument tells an empty argument from no argument. onlyCodes turns false once real text or
    // an expanded code is added, and sawCode marks a dropped code; together they single out an
    // argument such as `%f`, which must vanish, from `""`, which must stay.
    bool inArgument = false, quoted = false, onlyCodes = true, sawCode = false, iconCode = false;
    // Closes the current argument and resets the state for the next one; called at each blank
    // outside quotes and once after the last character.
    const auto end = [&] {
        // An argument that held nothing but field codes is no argument at all;
        // one that was %i alone stands for two.
        if (inArgument && iconCode && onlyCodes && codes && codes->icon) {
            // Applies only when %i stands alone. In `x%i` the text has cleared onlyCodes, so the
            // argument is just `x` and the icon is not added.
            args.push_back("--icon");
            args.push_back(*codes->icon);
        } else if (inArgument && !(sawCode && onlyCodes)) {
            args.push_back(std::move(current));
        }
        current.clear();
        inArgument = false;
        onlyCodes = true;
        sawCode = false;
        iconCode = false;
    };
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Tested before the quote state, so field codes work inside quotes as well. A `%` that
        // ends the value falls through and is kept as ordinary text.
        if (c == '%' && i + 1 < exec.size()) {
            inArgument = true;
            const char code = exec[i + 1];
            if (code == '%') {
                current += '%';
                onlyCodes = false;
            } else if (!codes) {
                // Only the `%` is taken; the next turn reads the character after it by the normal
                // rules, so a quote or blank there keeps its meaning.
                current += c;
                continue;
            } else if (code == 'c' && codes->name) {
                // Added to the current argument without being split again, so a name with spaces
                // stays in one argument.
                current += *codes->name;
                onlyCodes = false;
            } else if (code == 'k' && codes->path) {
                current += *codes->path;
                onlyCodes = false;
            } else {
                // A dropped code leaves the text around it in place: `a%fb` becomes `ab`. %i is
                // remembered for end(), which alone knows whether the argument held anything else.
                iconCode = iconCode || code == 'i';
                sawCode = true;
            }
            ++i;
            continue;
        }
        if (quoted && c == '"') {
            quoted = false;
        } else if (quoted) {
            // Inside quotes a backslash disappears only before `"`, a backquote, `$` or another
            // backslash; before anything else, and everywhere outside quotes, it is plain text.
            if (c == '\\' && i + 1 < exec.size() &&
                std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos)
                current += exec[++i];
            else current += c;
            onlyCodes = false;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            end();
        } else {
            // An empty quoted argument ("") is an argument of its own.
            inArgument = true;
            // Quotes may open in the middle of an argument: `a"b c"d` is the single argument `ab
            // cd`.
            if (c == '"') {
                quoted = true;
            } else {
                current += c;
                onlyCodes = false;
            }
        }
    }
    if (quoted) return std::nullopt;
    // The last argument has no blank after it to close it.
    end();
    return args;
}

} // namespace

std::optional<std::vector<std::string>> execArguments(std::string_view exec) { return split(exec, nullptr); }

namespace {

std::optional<std::vector<std::string>> commandOf(std::string_view exec, const EntryCodes& codes) {
    auto args = split(exec, &codes);
    // An empty first argument, as from `"" x`, names no program and counts as no command.
    if (!args || args->empty() || args->front().empty()) return std::nullopt;
    return args;
}

} // namespace

// The empty EntryCodes is not the same as the null pointer of execArguments(): it makes split()
// drop the codes, where null keeps them as text.
std::optional<std::vector<std::string>> command(std::string_view exec) { return commandOf(exec, EntryCodes{}); }

std::optional<std::string> Entry::value(std::string_view key) const {
    const auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Entry::localized(std::string_view key, std::string_view locale) const {
    // lang_COUNTRY.ENCODING@MODIFIER: the encoding never takes part.
    const size_t at = locale.find('@');
    const std::string_view modifier = at == std::string_view::npos ? std::string_view() : locale.substr(at + 1);
    // When there is no `@`, the position is npos and substr takes the whole string; the cuts at
    // `.` and `_` below rely on the same. `sr_RS.UTF-8@latin` gives `sr`, `RS` and `latin`.
    std::string_view rest = locale.substr(0, at);
    rest = rest.substr(0, rest.find('.'));
    const size_t underscore = rest.find('_');
    const std::string_view lang = rest.substr(0, underscore);
    const std::string_view country =
        underscore == std::string_view::npos ? std::string_view() : rest.substr(underscore + 1);
    const auto variant = [&](std::string_view suffix) { return std::string(key) + "[" + std::string(suffix) + "]"; };
    std::vector<std::string> tries;
    // An empty locale adds no candidates, so the lookup goes straight to the plain key.
    if (!lang.empty()) {
        const std::string l(lang), c(country), m(modifier);
        if (!country.empty() && !modifier.empty()) tries.push_back(variant(l + "_" + c + "@" + m));
        if (!country.empty()) tries.push_back(variant(l + "_" + c));
        if (!modifier.empty()) tries.push_back(variant(l + "@" + m));
        tries.push_back(variant(l));
    }
    for (const auto& candidate : tries)
        if (auto found = value(candidate)) return found;
    return value(key);
}

// A missing key compares unequal and so reads as false, as do "True" and "1".
bool Entry::flag(std::string_view key) const { return value(key) == "true"; }

std::optional<std::string> Entry::icon() const {
    auto icon = value("Icon");
    // An empty Icon counts as none, so %i is dropped rather than passing `--icon` with an empty
    // argument.
    if (!icon || icon->empty()) return std::nullopt;
    return icon;
}

std::optional<std::vector<std::string>> Entry::command(std::string_view locale) const {
    const auto exec = value("Exec");
    if (!exec) return std::nullopt;
    EntryCodes codes{icon(), name(locale), std::nullopt};
    if (!path.empty()) codes.path = path;
    return commandOf(*exec, codes);
}

std::optional<Entry> parse(std::string_view text) {
    Entry entry;
    bool sawAnyGroup = false, sawEntry = false, inEntry = false;
    for (const std::string_view raw : Text::split(text, '\n')) {
        const std::string_view line = Text::trim(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // `[]` and a line without the closing bracket are no headers. Their group name stays
            // empty, which still ends the current group, so the keys that follow are skipped.
            const bool header = line.back() == ']' && line.size() > 2;
            const std::string_view group = header ? line.substr(1, line.size() - 2) : std::string_view();
            const bool isEntry = group == "Desktop Entry";
            // The entry's group comes first, and only once.
            if (!header || (!sawAnyGroup && !isEntry) || (isEntry && sawEntry)) entry.wellFormed = false;
            // A second [Desktop Entry] group marks the file as malformed and its keys are not
            // read.
            inEntry = isEntry && !sawEntry;
            sawEntry = sawEntry || isEntry;
            sawAnyGroup = true;
            continue;
        }
        const size_t equals = line.find('=');
        if (!sawAnyGroup || equals == std::string_view::npos || equals == 0 ||
            Text::trim(line.substr(0, equals)).empty()) {
            entry.wellFormed = false;
            continue;
        }
        // Comes after the format checks, so a bad line in another group also clears wellFormed.
        if (!inEntry) continue;
        // Blanks around "=" are no part of the key or the value.
        entry.keys.try_emplace(std::string(Text::trim(line.substr(0, equals))),
                               unescapeValue(Text::trim(line.substr(equals + 1))));
    }
    if (!sawEntry) return std::nullopt;
    return entry;
}

std::optional<Entry> read(std::string_view path, const Root& root) {
    const std::string file = root.path(path);
    const Files::Contents contents = Files::readRegular(file, 1 << 20, true);
    if (!contents.ok()) return std::nullopt;
    auto entry = parse(contents.bytes);
    // parse() sees only text, so the path is added here; Entry::command() needs it for %k.
    if (entry) entry->path = file;
    return entry;
}

std::optional<Entry> findByName(const std::vector<std::string>& folders, std::string_view name, const Root& root) {
    for (const auto& folder : folders) {
        std::vector<std::string> files = Files::list(root.path(folder));
        // Sorting fixes which file wins when several carry the same name, whatever order the
        // listing has.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            if (!file.ends_with(".desktop")) continue;
            auto entry = read(folder + "/" + file, root);
            // The plain Name is compared, not a localized one. Unreadable or Hidden files are
            // passed over and the search goes on; NoDisplay entries still match.
            if (entry && !entry->hidden() && entry->value("Name") == name) return entry;
        }
    }
    return std::nullopt;
}

} // namespace tolvane::platform::DesktopEntry
