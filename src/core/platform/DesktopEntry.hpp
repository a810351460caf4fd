// The one reader of XDG desktop entries (the .desktop files of applications
// and autostart): the [Desktop Entry] group with its keys, localized values,
// the escapes of string values, and the quoting and field codes of Exec; and
// the writing side of the same rules for the login item.
#pragma once

#include "platform/Root.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform::DesktopEntry {

// One Exec argument as a desktop entry wants it: bare when it holds nothing
// special, else in double quotes with `"`, `` ` ``, `$` and `\` escaped; `%`
// doubled so it is not read as a field code.
std::string quoteArgument(std::string_view argument);
// A string value with its `\` escapes (`\\`, `\n`, `\t`, `\r`; leading space `\s`).
std::string escapeValue(std::string_view value);
// Undoes escapeValue; any other backslash is kept for the Exec quoting.
std::string unescapeValue(std::string_view value);
// The arguments of an Exec value (already unescaped as a string value), `%%`
// read as `%`; no value when its quoting is broken.
std::optional<std::vector<std::string>> execArguments(std::string_view exec);
// The command an Exec value starts when no files or URLs are handed to it:
// its arguments with every other field code (`%f`, `%U`, …) dropped, and an
// argument made of field codes alone left out. No value when the quoting is
// broken or no program remains.
std::optional<std::vector<std::string>> command(std::string_view exec);

// The [Desktop Entry] group of one file.
struct Entry {
    // Every key of the group with the value of its first assignment (a key
    // may not repeat; the first one counts), string escapes undone. Localized
    // keys keep their suffix: "Name[vi]".
    std::map<std::string, std::string, std::less<>> keys;
    // The file keeps to the format: nothing but comments before the group,
    // every line a comment, a group header or "key=value", no group twice.
    // Readers that only look at a few keys take a file that strays.
    bool wellFormed = true;
    // Where it was read from; empty when parsed from text.
    std::string path;

    bool operator==(const Entry&) const = default;

    std::optional<std::string> value(std::string_view key) const;
    // A localestring for `locale` ("vi", "vi_VN", "sr_RS@latin"): Key[lang_COUNTRY@MODIFIER],
    // Key[lang_COUNTRY], Key[lang@MODIFIER], Key[lang], then Key.
    std::optional<std::string> localized(std::string_view key, std::string_view locale) const;
    // A boolean: only "true" is true.
    bool flag(std::string_view key) const;

    std::optional<std::string> name(std::string_view locale) const { return localized("Name", locale); }
    // The icon: an absolute file path or a name of the icon theme.
    std::optional<std::string> icon() const;
    std::optional<std::string> type() const { return value("Type"); }
    bool hidden() const { return flag("Hidden"); }
    bool noDisplay() const { return flag("NoDisplay"); }
    // Listed in menus and launchers: neither Hidden nor NoDisplay.
    bool shown() const { return !hidden() && !noDisplay(); }

    // The command Exec starts with no files or URLs: the field codes that
    // stand for this entry become its parts (%i → "--icon" and the icon, %c →
    // the name for `locale`, %k → the file), the others are dropped. No value
    // without Exec, with broken quoting or when no program remains.
    std::optional<std::vector<std::string>> command(std::string_view locale = {}) const;
};

// No value when the text has no [Desktop Entry] group.
std::optional<Entry> parse(std::string_view text);

// Reads a desktop entry file (a symlink is followed; at most 1 MiB) under
// `root`; no value when it can't be read or is no desktop entry. The entry's
// path is the one under the root.
std::optional<Entry> read(std::string_view path, const Root& root = Root());

// The first entry of the given application folders, in their order and by
// file name within each, whose Name is `name` and that is not Hidden.
std::optional<Entry> findByName(const std::vector<std::string>& folders, std::string_view name,
                                const Root& root = Root());

} // namespace tolvane::platform::DesktopEntry
