// The jobs the system starts in the background for the user, for everyone and
// as system services: systemd units and desktop autostart entries, read from
// their folders and described the same way for the background-items page.
// It only reads descriptions; it neither asks what is running nor changes anything.
#pragma once

#include "platform/Root.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// One job description, identified by its file.
struct BackgroundItem {
    // Which group of folders the description came from. The raw values are
    // the texts shown to the user.
    enum class Scope {
        currentUser, // ~/.config/systemd/user, ~/.config/autostart
        allUsers,    // /etc/systemd/user, /etc/xdg/autostart
        system,      // /etc/systemd/system
    };

    std::string label;
    std::string program; // empty when the description names none
    Scope scope = Scope::currentUser;
    bool runAtLoad = false; // starts as soon as it is loaded (enabled unit, active autostart entry)
    bool keepAlive = false; // restarted always or under conditions
    std::string file;       // full path of the description file
    // What a desktop entry says of itself: its Name (in the process's
    // language when it has one) and Icon (a file path or a theme icon name).
    std::optional<std::string> name = std::nullopt;
    std::optional<std::string> icon = std::nullopt;

    bool operator==(const BackgroundItem&) const = default;

    // "Của bạn", "Mọi người dùng", "Dịch vụ hệ thống (root)".
    static std::string_view rawValue(Scope scope);
    // Exactly one of the three raw values; anything else gives none.
    static std::optional<Scope> fromRaw(std::string_view raw);
};

namespace BackgroundItemReader {

// Every description of the three scopes in scope order, and within a folder
// in name order. Folders that are missing or unreadable, unreadable files,
// masked units and files that are not descriptions are passed over. Never fails.
// The system's folders are read under `root`, the user's own as they are.
// Autostart entries come with their name and icon, so nobody needs to open
// the file again to show them.
std::vector<BackgroundItem> readAll(const platform::Root& root = platform::Root());

// One job description as a dictionary with the job keys "Label", "Program",
// "ProgramArguments", "RunAtLoad" and "KeepAlive" (boolean, or a dictionary
// of conditions); missing or mistyped keys fall back as documented in the
// source.
BackgroundItem analyze(const nlohmann::json& job, const std::string& file, BackgroundItem::Scope scope);

// A systemd unit file as a job dictionary: the program of the first
// ExecStart= (prefixes and quoting removed), RunAtLoad when the unit is
// enabled, KeepAlive from Restart=.
nlohmann::json unitDescription(std::string_view unitText, bool enabled);

// A desktop entry as a job dictionary: the program of Exec=, RunAtLoad unless
// Hidden=true or X-GNOME-Autostart-enabled=false. No value when the text has
// no [Desktop Entry] group.
std::optional<nlohmann::json> desktopEntryDescription(std::string_view entryText);

} // namespace BackgroundItemReader
} // namespace tolvane

template <> struct std::hash<tolvane::BackgroundItem> {
    std::size_t operator()(const tolvane::BackgroundItem& item) const noexcept;
};
