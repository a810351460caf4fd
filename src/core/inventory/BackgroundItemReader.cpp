// Background jobs: systemd units and autostart entries turned into one kind
// of job description, and the description turned into a BackgroundItem.
#include "inventory/BackgroundItemReader.hpp"

#include "base/Localization.hpp"
#include "base/Text.hpp"
#include "platform/DataPaths.hpp"
#include "platform/DesktopEntry.hpp"
#include "platform/JobFiles.hpp"

#include <algorithm>
#include <cctype>

namespace tolvane {

using nlohmann::json;

// fromRaw finds a scope by comparing with these texts, so they must stay distinct, and changing
// one means the old text no longer maps back to its scope.
std::string_view BackgroundItem::rawValue(Scope scope) {
    switch (scope) {
    case Scope::currentUser: return "Của bạn";
    case Scope::allUsers: return "Mọi người dùng";
    case Scope::system: return "Dịch vụ hệ thống (root)";
    }
    return "Của bạn";
}

std::optional<BackgroundItem::Scope> BackgroundItem::fromRaw(std::string_view raw) {
    // A new scope has to be added to this list as well as to the switch, or its own text would not
    // be recognized.
    for (Scope s : {Scope::currentUser, Scope::allUsers, Scope::system})
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

namespace BackgroundItemReader {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Lines of an ini-style file with "\r" removed.
std::vector<std::string_view> lines(std::string_view text) {
    // The lines are views into the given text, which must outlive them.
    std::vector<std::string_view> out = Text::split(text, '\n');
    for (auto& l : out)
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return out;
}

// The first word of a systemd command line: single and double quotes, C
// escapes anywhere.
std::string firstWord(std::string_view command) {
    size_t i = 0;
    while (i < command.size() && isBlank(command[i])) ++i;
    std::string word;
    char quote = 0;
    for (; i < command.size(); ++i) {
        const char c = command[i];
        // Tested before the quotes, so an escaped quote never opens or closes a quoted part. A
        // lone backslash at the very end is kept as an ordinary character.
        if (c == '\\' && i + 1 < command.size()) {
            const char n = command[++i];
            switch (n) {
            case 'n': word += '\n'; break;
            case 't': word += '\t'; break;
            case 's': word += ' '; break;
            case 'x':
                // Both digits are checked first, so stoi can't fail on them. The casts are needed
                // because isxdigit is undefined for a negative char.
                if (i + 2 < command.size() && std::isxdigit((unsigned char)command[i + 1]) &&
                    std::isxdigit((unsigned char)command[i + 2])) {
                    word += char(std::stoi(std::string(command.substr(i + 1, 2)), nullptr, 16));
                    // Lands on the second digit, and the loop's own step moves past it: "\x20"
                    // adds one space and reading goes on after the 0.
                    i += 2;
                } else {
                    word += n;
                }
                break;
            default: word += n; break;
            }
        } else if (quote) {
            // A closing quote ends the quoted part, not the word: /opt/"a b"/run --fast gives
            // /opt/a b/run, and only the blank after it stops the loop.
            if (c == quote) quote = 0;
            else word += c;
        } else if (isBlank(c)) {
            break;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else {
            word += c;
        }
    }
    return word;
}

std::string stem(const std::string& file) {
    std::string name = Text::lastPathComponent(file);
    const size_t dot = name.rfind('.');
    // A dot in first place is no extension, so ".hidden" stays whole, while "backup.daily.service"
    // loses only its last part and becomes "backup.daily".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

} // namespace

// Joins continued lines, follows the current section and keeps two keys of [Service], then writes
// them under the key names that analyze reads. It sets no Label, so analyze names the item after
// its file. Whether the unit is enabled can't be seen in this text and comes from the caller.
json unitDescription(std::string_view unitText, bool enabled) {
    std::vector<std::string> execStart;
    std::string restart;
    std::string section;
    std::string logical; // a line continued with a trailing backslash
    for (std::string_view raw : lines(unitText)) {
        std::string_view part = Text::trim(raw);
        if (logical.empty() && (part.empty() || part.front() == '#' || part.front() == ';')) continue;
        if (!part.empty() && part.back() == '\\') {
            part.remove_suffix(1);
            // The space stands for the backslash and the line break, so the words on either side
            // don't run together.
            logical.append(part).append(" ");
            continue;
        }
        logical.append(part);
        const std::string line = std::move(logical);
        // A moved-from string has no guaranteed content, and the test for a pending continuation
        // above relies on this one being empty.
        logical.clear();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        // Splits at the first "=" only, so ExecStart=/bin/env A=1 keeps "/bin/env A=1" as its
        // value.
        const size_t eq = line.find('=');
        if (section != "Service" || eq == std::string::npos) continue;
        const std::string_view key = Text::trim(std::string_view(line).substr(0, eq));
        const std::string_view value = Text::trim(std::string_view(line).substr(eq + 1));
        if (key == "ExecStart") {
            if (value.empty()) execStart.clear(); // an empty assignment resets the list
            else execStart.emplace_back(value);
        } else if (key == "Restart") {
            // The last assignment wins, and an empty one leads to KeepAlive false below.
            restart = value;
        }
    }

    json job = json::object();
    if (!execStart.empty()) {
        // A unit may list several commands; the first one stands for the job.
        std::string_view command = execStart.front();
        // "@", "-", ":", "+", "!" and "!!" change how the command runs, not which program it is.
        while (!command.empty() && std::string_view("@-:+!").find(command.front()) != std::string_view::npos)
            command.remove_prefix(1);
        // The prefixes must be gone before this call, or they would become part of the path:
        // -/usr/bin/sync --all gives /usr/bin/sync.
        const std::string program = firstWord(command);
        if (!program.empty()) job["Program"] = program;
    }
    job["RunAtLoad"] = enabled;
    // KeepAlive takes one of three forms: true for an unconditional restart, an object naming the
    // condition, or false. analyze counts the object as kept alive, so "on-failure" ends as true
    // there, and "no" or a missing key as false.
    if (restart == "always") job["KeepAlive"] = true;
    else if (restart == "on-success" || restart == "on-failure" || restart == "on-abnormal" ||
             restart == "on-watchdog" || restart == "on-abort")
        job["KeepAlive"] = json{{"Restart", restart}};
    else job["KeepAlive"] = false;
    return job;
}

namespace {

json jobOf(const platform::DesktopEntry::Entry& entry) {
    json job = json::object();
    // The command's own quoting is undone, and the field codes dropped, when
    // the program is taken.
    if (const auto command = entry.command(); command && !command->front().empty()) job["Program"] = command->front();
    // Only the exact text "false" turns the entry off through this key; an entry without the key
    // starts with the session unless it is hidden.
    job["RunAtLoad"] = !entry.hidden() && entry.value("X-GNOME-Autostart-enabled") != "false";
    job["KeepAlive"] = false; // the session starts an entry once and never restarts it
    return job;
}

std::string_view languageCode() { return Localization::language() == Language::english ? "en" : "vi"; }

} // namespace

std::optional<json> desktopEntryDescription(std::string_view entryText) {
    const auto entry = platform::DesktopEntry::parse(entryText);
    if (!entry) return std::nullopt;
    return jobOf(*entry);
}

// Serves units and autostart entries alike, since both arrive as the same kind of object. Each key
// is optional, and one with a value of the wrong type is passed over instead of failing the item.
BackgroundItem analyze(const json& job, const std::string& file, BackgroundItem::Scope scope) {
    BackgroundItem item;
    item.scope = scope;
    item.file = file;
    // The pointer leads into job itself, so nothing is copied and the type check and the reading
    // see the same value.
    const auto field = [&job](const char* key) -> const json* {
        if (!job.is_object()) return nullptr;
        const auto it = job.find(key);
        return it == job.end() ? nullptr : &*it;
    };
    if (const json* label = field("Label"); label && label->is_string()) item.label = label->get<std::string>();
    else item.label = stem(file);

    // Program wins over ProgramArguments. The array is used only when it holds at least one
    // element and nothing but strings; the emptiness test is needed because all_of is true for an
    // empty array, whose front must not be read.
    if (const json* program = field("Program"); program && program->is_string()) {
        item.program = program->get<std::string>();
    } else if (const json* args = field("ProgramArguments");
               args && args->is_array() && !args->empty() &&
               std::all_of(args->begin(), args->end(), [](const json& a) { return a.is_string(); })) {
        item.program = args->front().get<std::string>();
    }

    if (const json* keep = field("KeepAlive"))
        item.keepAlive = keep->is_boolean() ? keep->get<bool>() : keep->is_object();
    if (const json* run = field("RunAtLoad"); run && run->is_boolean()) item.runAtLoad = run->get<bool>();
    return item;
}

std::vector<BackgroundItem> readAll(const platform::Root& root) {
    using Scope = BackgroundItem::Scope;
    // Trailing slashes go so that the joined paths don't get a double one. The size test keeps a
    // bare "/" and also guards back() against an empty string.
    std::string home = platform::DataPaths::home();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    struct Folder {
        Scope scope;
        std::string path;
        bool units; // systemd units, else autostart entries
    };
    // This order is the order of the result. Items are not merged, so a job of the same name in
    // two folders appears twice, each with its own scope and path.
    const Folder folders[] = {
        {Scope::currentUser, home + "/.config/systemd/user", true},
        {Scope::currentUser, home + "/.config/autostart", false},
        {Scope::allUsers, "/etc/systemd/user", true},
        {Scope::allUsers, "/etc/xdg/autostart", false},
        {Scope::system, "/etc/systemd/system", true},
    };
    std::vector<BackgroundItem> items;
    for (const Folder& folder : folders) {
        const auto files =
            folder.units ? platform::systemdUnits(folder.path, root) : platform::autostartEntries(folder.path, root);
        for (const auto& f : files) {
            // The file's own format decides how it is read, not the folder's flag. A desktop entry
            // that can't be parsed is left out without stopping the rest.
            if (f.format == platform::JobFile::Format::systemdUnit) {
                items.push_back(analyze(unitDescription(f.text, f.enabled), f.path, folder.scope));
            } else if (const auto entry = platform::DesktopEntry::parse(f.text)) {
                // Works from the parsed entry instead of calling desktopEntryDescription, because
                // the name and icon come from the same entry and it would otherwise be parsed
                // twice.
                BackgroundItem item = analyze(jobOf(*entry), f.path, folder.scope);
                // The name is picked for the language in use now, so items already read keep it
                // after a language change.
                item.name = entry->name(languageCode());
                item.icon = entry->icon();
                items.push_back(std::move(item));
            }
        }
    }
    return items;
}

} // namespace BackgroundItemReader
} // namespace tolvane

// Items that compare equal must hash alike, so a field may be mixed in here only if equality
// compares it too.
std::size_t std::hash<tolvane::BackgroundItem>::operator()(const tolvane::BackgroundItem& item) const noexcept {
    std::size_t h = std::hash<std::string>{}(item.file);
    // Each step depends on the hash so far, so the order counts: swapping label and program
    // normally gives another result.
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(item.label));
    mix(std::hash<std::string>{}(item.program));
    mix(std::size_t(item.scope));
    // Shifting binds tighter than "|", so each flag has its own bit: runAtLoad alone gives 2,
    // keepAlive alone 1, both 3.
    mix(std::size_t(item.runAtLoad) << 1 | std::size_t(item.keepAlive));
    // A missing name and an empty one hash alike, which a hash may do; telling them apart is left
    // to equality.
    mix(std::hash<std::string>{}(item.name.value_or("")));
    mix(std::hash<std::string>{}(item.icon.value_or("")));
    return h;
}
