// The thirteen pages of the main window, the menu-bar label's text styles, and
// the raw values by which both are stored (inbox entries, user settings).
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// Declared in the order the page list gives them.
enum class Page {
    overview,
    memory,
    agents,
    devServers,
    processes,
    disk,
    backgroundItems,
    machine,
    freeRAM,
    log,
    inbox,
    settings,
    about
};

namespace Pages {
const std::vector<Page>& all();
// The case name ("freeRAM").
std::string_view rawValue(Page page);
// Whole text, case-sensitive: "FreeRAM" gives none.
std::optional<Page> fromRaw(std::string_view raw);
// Localized title ("Tổng quan").
QString name(Page page);
// The design's symbol name ("memorychip"); resolved by Symbol.
std::string_view symbol(Page page);
// The key pressed with Ctrl ('1', 'i', ','); none for about.
std::optional<char> shortcut(Page page);
// "Ctrl+1", "Ctrl+I", "Ctrl+,"; none for about.
std::optional<QString> shortcutHint(Page page);
// overview, memory, agents, devServers, processes, freeRAM.
bool showsLiveProcesses(Page page);

struct SidebarGroup {
    const char* titleKey;
    std::vector<Page> pages;
    // In the language in force when asked, as the page names are.
    QString title() const;
};
const std::vector<SidebarGroup>& sidebarGroups();
} // namespace Pages

// The text beside the tray ring. Raw values are not the case names.
enum class MenuBarStyle { ringAndSwap, ringOnly, ringAndRAM };

namespace MenuBarStyles {
const std::vector<MenuBarStyle>& all();
// "vongVaSwap", "chiVong", "vongVaRAM".
std::string_view rawValue(MenuBarStyle style);
// Exact, case-sensitive; "ringOnly" gives none.
std::optional<MenuBarStyle> fromRaw(std::string_view raw);
// Localized display name.
QString name(MenuBarStyle style);
} // namespace MenuBarStyles

} // namespace tolvane
