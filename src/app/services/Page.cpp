// The page table (raw value, title, symbol, shortcut, live) and the menu-bar
// styles, each written once so every lookup reads the same row.
#include "services/Page.hpp"

#include <QCoreApplication>

#include <array>

namespace tolvane {

namespace {

// Keeps the facts about pages and menu-bar styles in two constant tables and answers lookups from
// them. Lookups by enum value index straight into a table, so its rows must stand in the order the
// enum declares; lookups by raw text scan the rows and give none when nothing matches. Titles are
// held as untranslated keys and pass through localized on each request. The sidebar groups and the
// list of styles are written out separately, so a new page or style has to be added there as well.
struct PageRow {
    Page page;
    std::string_view raw;
    const char* title; // translation key, context "Tolvane"
    std::string_view symbol;
    std::optional<char> shortcut;
    bool live;
};

// QT_TRANSLATE_NOOP marks the keys for lupdate; the lookup happens at each call
// so a translator installed later is honoured.
const std::array<PageRow, 13> pageRows{{
    {Page::overview, "overview", QT_TRANSLATE_NOOP("Tolvane", "Tổng quan"), "gauge.with.dots.needle.67percent", '1',
     true},
    {Page::memory, "memory", QT_TRANSLATE_NOOP("Tolvane", "Bộ nhớ"), "memorychip", '4', true},
    {Page::agents, "agents", QT_TRANSLATE_NOOP("Tolvane", "Agent AI"), "sparkles", '2', true},
    {Page::devServers, "devServers", QT_TRANSLATE_NOOP("Tolvane", "Dev server"), "server.rack", '3', true},
    {Page::processes, "processes", QT_TRANSLATE_NOOP("Tolvane", "Tiến trình"), "list.bullet.rectangle", '6', true},
    {Page::disk, "disk", QT_TRANSLATE_NOOP("Tolvane", "Ổ đĩa"), "internaldrive", '7', false},
    {Page::backgroundItems, "backgroundItems", QT_TRANSLATE_NOOP("Tolvane", "Chạy nền"), "power", '8', false},
    {Page::machine, "machine", QT_TRANSLATE_NOOP("Tolvane", "Máy"), "laptopcomputer", 'i', false},
    {Page::freeRAM, "freeRAM", QT_TRANSLATE_NOOP("Tolvane", "Dọn RAM"), "wand.and.stars", '5', true},
    {Page::log, "log", QT_TRANSLATE_NOOP("Tolvane", "Nhật ký"), "clock.arrow.circlepath", '9', false},
    {Page::inbox, "inbox", QT_TRANSLATE_NOOP("Tolvane", "Thông báo"), "bell", '0', false},
    {Page::settings, "settings", QT_TRANSLATE_NOOP("Tolvane", "Cài đặt"), "gearshape", ',', false},
    {Page::about, "about", QT_TRANSLATE_NOOP("Tolvane", "Giới thiệu"), "info.circle", std::nullopt, false},
}};

// Uses the enum value as index without a check: Page::freeRAM is 8 and must be the ninth row. A
// row out of place would give one page another's title, shortcut and raw value.
const PageRow& row(Page page) { return pageRows[static_cast<size_t>(page)]; }

// Follows the same rule as PageRow: position equals enum value. The raw texts are what settings
// store, so changing one would make values already saved unreadable to fromRaw.
struct StyleRow {
    MenuBarStyle style;
    std::string_view raw;
    const char* name;
};

const std::array<StyleRow, 3> styleRows{{
    {MenuBarStyle::ringAndSwap, "vongVaSwap", QT_TRANSLATE_NOOP("Tolvane", "Vòng tròn và swap")},
    {MenuBarStyle::ringOnly, "chiVong", QT_TRANSLATE_NOOP("Tolvane", "Chỉ vòng tròn")},
    {MenuBarStyle::ringAndRAM, "vongVaRAM", QT_TRANSLATE_NOOP("Tolvane", "Vòng tròn và % RAM")},
}};

// Returns the key itself when no installed translator knows it, so the Vietnamese source text is
// the fallback.
QString localized(const char* key) { return QCoreApplication::translate("Tolvane", key); }

} // namespace

namespace Pages {

const std::vector<Page>& all() {
    // Built from the table on the first call and kept for the life of the program, so the returned
    // reference stays valid and the order is that of the rows.
    static const std::vector<Page> pages = [] {
        std::vector<Page> v;
        for (const auto& r : pageRows) v.push_back(r.page);
        return v;
    }();
    return pages;
}

std::string_view rawValue(Page page) { return row(page).raw; }

// Empty or unknown text matches no row and gives none, which callers must handle for stored values
// they read back.
std::optional<Page> fromRaw(std::string_view raw) {
    for (const auto& r : pageRows)
        if (r.raw == raw) return r.page;
    return std::nullopt;
}

QString name(Page page) { return localized(row(page).title); }

std::string_view symbol(Page page) { return row(page).symbol; }

std::optional<char> shortcut(Page page) { return row(page).shortcut; }

std::optional<QString> shortcutHint(Page page) {
    const auto key = row(page).shortcut;
    if (!key) return std::nullopt;
    // Upper-casing changes letters only: 'i' gives "Ctrl+I", while '1' and ',' stay as they are.
    return QStringLiteral("Ctrl+") + QChar(QChar::toUpper(char16_t(*key)));
}

bool showsLiveProcesses(Page page) { return row(page).live; }

QString SidebarGroup::title() const { return localized(titleKey); }

// Each of the thirteen pages appears in exactly one group, and the order here differs from the
// enum's. The first title is not marked for lupdate, so it normally comes back from localized
// unchanged.
const std::vector<SidebarGroup>& sidebarGroups() {
    // The titles are kept as keys: a title is translated where it is shown.
    static const std::vector<SidebarGroup> groups{
        {"Tolvane", {Page::agents, Page::devServers}},
        {QT_TRANSLATE_NOOP("Tolvane", "Xem"),
         {Page::overview, Page::memory, Page::processes, Page::disk, Page::backgroundItems, Page::machine}},
        {QT_TRANSLATE_NOOP("Tolvane", "Xử lý"), {Page::freeRAM, Page::log, Page::inbox}},
        {QT_TRANSLATE_NOOP("Tolvane", "Ứng dụng"), {Page::settings, Page::about}},
    };
    return groups;
}

} // namespace Pages

namespace MenuBarStyles {

const std::vector<MenuBarStyle>& all() {
    // Listed by hand rather than taken from styleRows, so a new style needs an entry in both.
    static const std::vector<MenuBarStyle> styles{MenuBarStyle::ringAndSwap, MenuBarStyle::ringOnly,
                                                  MenuBarStyle::ringAndRAM};
    return styles;
}

// Indexes by enum value, as row does for pages: ringAndRAM is 2 and reads the third row,
// "vongVaRAM".
std::string_view rawValue(MenuBarStyle style) { return styleRows[static_cast<size_t>(style)].raw; }

std::optional<MenuBarStyle> fromRaw(std::string_view raw) {
    for (const auto& r : styleRows)
        if (r.raw == raw) return r.style;
    return std::nullopt;
}

QString name(MenuBarStyle style) { return localized(styleRows[static_cast<size_t>(style)].name); }

} // namespace MenuBarStyles

} // namespace tolvane
