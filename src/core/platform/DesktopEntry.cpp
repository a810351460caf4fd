// Desktop-entry value escapes and Exec quoting, following freedesktop.org's
// rules for desktop entries.
#include "platform/DesktopEntry.hpp"

namespace tolvane::platform::DesktopEntry {

namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";

} // namespace

std::string quoteArgument(std::string_view argument) {
    std::string doubled;
    for (char c : argument) {
        doubled += c;
        if (c == '%') doubled += '%';
    }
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
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

namespace {

// Splits an Exec value into arguments by its quoting; field codes other than
// `%%` are kept as text, or dropped with `dropFieldCodes`.
std::optional<std::vector<std::string>> split(std::string_view exec, bool dropFieldCodes) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false, quoted = false, onlyCodes = true, sawCode = false;
    const auto end = [&] {
        // An argument that held nothing but field codes is no argument at all.
        if (inArgument && !(sawCode && onlyCodes)) args.push_back(std::move(current));
        current.clear();
        inArgument = false;
        onlyCodes = true;
        sawCode = false;
    };
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == '%' && i + 1 < exec.size()) {
            inArgument = true;
            if (exec[i + 1] == '%') {
                current += '%';
                onlyCodes = false;
            } else if (dropFieldCodes) {
                sawCode = true;
            } else {
                current += c;
                continue;
            }
            ++i;
            continue;
        }
        if (quoted && c == '"') {
            quoted = false;
        } else if (quoted) {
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
            if (c == '"') {
                quoted = true;
            } else {
                current += c;
                onlyCodes = false;
            }
        }
    }
    if (quoted) return std::nullopt;
    end();
    return args;
}

} // namespace

std::optional<std::vector<std::string>> execArguments(std::string_view exec) { return split(exec, false); }

std::optional<std::vector<std::string>> command(std::string_view exec) {
    auto args = split(exec, true);
    if (!args || args->empty() || args->front().empty()) return std::nullopt;
    return args;
}

} // namespace tolvane::platform::DesktopEntry
