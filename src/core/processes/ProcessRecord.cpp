// Derived values of a process record.
#include "processes/ProcessRecord.hpp"

#include "base/Numbers.hpp"
#include "base/Text.hpp"

#include <unordered_map>

namespace tolvane {

// The "@" keeps the two numbers apart: pid 1 with start 23 gives "1@23", pid 12 with start 3 gives
// "12@3".
std::string ProcessRecord::key() const {
    return Numbers::formatInteger(pid) + "@" + Numbers::formatInteger(Numbers::toInt64(startDate));
}

// Walks the path from its root one segment at a time, so the outermost bundle wins:
// "/Applications/Foo.app/Contents/Helper.app/x" gives "Foo", and a helper nested in a bundle
// counts toward the outer application.
std::string ProcessRecord::appName() const {
    std::string_view rest = path;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        // Drops the segment with its slash; after the last segment, where no slash is found, it
        // drops all that is left, which ends the loop.
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        if (segment.ends_with(".app")) return std::string(segment.substr(0, segment.size() - 4));
    }
    const std::string last = Text::lastPathComponent(path);
    // Reached when no segment ends in ".app": "/usr/lib/firefox/firefox" is looked up as "firefox"
    // and comes back as "Firefox".
    if (!last.empty()) return ProcessNames::alias(last);
    return ProcessNames::alias(name);
}

namespace ProcessNames {

std::string alias(const std::string& executable) {
    // Desktop programs on Linux run from plain executables; these are the ones
    // whose application names the classifier knows.
    static const std::unordered_map<std::string, std::string> table = {
        {"google-chrome", "Google Chrome"},
        {"google-chrome-stable", "Google Chrome"},
        {"chrome", "Google Chrome"},
        {"firefox", "Firefox"},
        {"firefox-esr", "Firefox"},
        {"firefox-bin", "Firefox"},
        {"microsoft-edge", "Microsoft Edge"},
        {"microsoft-edge-stable", "Microsoft Edge"},
        {"msedge", "Microsoft Edge"},
        {"brave", "Brave Browser"},
        {"brave-browser", "Brave Browser"},
        {"opera", "Opera"},
        {"zoom", "zoom.us"},
        {"teams", "Microsoft Teams"},
        {"teams-for-linux", "Microsoft Teams"},
        {"slack", "Slack"},
        {"discord", "Discord"},
        {"Discord", "Discord"},
        {"skypeforlinux", "Skype"},
        {"telegram-desktop", "Telegram"},
        {"Telegram", "Telegram"},
        {"signal-desktop", "Signal"},
        {"dropbox", "Dropbox"},
        {"onedrive", "OneDrive"},
        {"code", "Code"},
        {"cursor", "Cursor"},
        {"windsurf", "Windsurf"},
        {"zed", "Zed"},
        {"zeditor", "Zed"},
        {"antigravity", "Antigravity"},
    };
    // The match is exact and case-sensitive, so "discord" and "Discord" each need a row; "Slack"
    // is not a key and comes back unchanged.
    const auto it = table.find(executable);
    return it == table.end() ? executable : it->second;
}

} // namespace ProcessNames
} // namespace tolvane
