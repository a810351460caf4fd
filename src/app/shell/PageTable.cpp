// The page table: one line per page, then the hosted views.
#include "shell/PageTable.hpp"

#include "agents/AgentsPage.hpp"
#include "freeram/FreeRAMPage.hpp"
#include "health/MemoryPage.hpp"
#include "health/OverviewPage.hpp"
#include "freeram/QuitConfirmation.hpp"
#include "freeram/RewardCard.hpp"
#include "inbox/InboxPage.hpp"
#include "inbox/LogPage.hpp"
#include "machine/BackgroundPage.hpp"
#include "machine/DiskPage.hpp"
#include "machine/MachinePage.hpp"
#include "monitor/Monitor.hpp"
#include "popover/CommandPaletteView.hpp"
#include "running/DevServersPage.hpp"
#include "running/ProcessesPage.hpp"
#include "services/Inbox.hpp"
#include "settings/SettingsPage.hpp"
#include "shell/AboutPage.hpp"
#include "shell/WelcomeSheet.hpp"

#include <array>
#include <utility>

namespace tolvane::PageTable {

namespace {

// Only the settings page takes the relauncher.
using Relaunch = const AppLanguage::Relauncher&;
using Maker = QWidget* (*)(Monitor&, Relaunch);

// In the order of Page's cases, so a page missing here fails to compile.
constexpr std::array<std::pair<Page, Maker>, 13> pages{{
    {Page::overview, [](Monitor& m, Relaunch) -> QWidget* { return new OverviewPage(m); }},
    {Page::memory, [](Monitor& m, Relaunch) -> QWidget* { return new MemoryPage(m); }},
    {Page::agents, [](Monitor& m, Relaunch) -> QWidget* { return new AgentsPage(m); }},
    {Page::devServers, [](Monitor& m, Relaunch) -> QWidget* { return new DevServersPage(m); }},
    {Page::processes, [](Monitor& m, Relaunch) -> QWidget* { return new ProcessesPage(m); }},
    {Page::disk, [](Monitor& m, Relaunch) -> QWidget* { return new DiskPage(m); }},
    {Page::backgroundItems, [](Monitor& m, Relaunch) -> QWidget* { return new BackgroundPage(m); }},
    {Page::machine, [](Monitor& m, Relaunch) -> QWidget* { return new MachinePage(m); }},
    {Page::freeRAM, [](Monitor& m, Relaunch) -> QWidget* { return new FreeRAMPage(m); }},
    {Page::log, [](Monitor&, Relaunch) -> QWidget* { return new LogPage(); }},
    {Page::inbox, [](Monitor& m, Relaunch) -> QWidget* { return new InboxPage(m, Inbox::shared()); }},
    {Page::settings,
     [](Monitor& m, Relaunch relaunch) -> QWidget* { return new SettingsPage(m, nullptr, nullptr, relaunch); }},
    {Page::about, [](Monitor& m, Relaunch) -> QWidget* { return new AboutPage(m); }},
}};

// Runs at compile time and compares each entry's page with its own index, which is what lets
// make() use a page's value directly as the position in the table.
constexpr bool inCaseOrder() {
    // If the memory and agents lines were swapped, i = 1 would find Page::agents where Page(1) is
    // Page::memory, and the result would be false.
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i].first != Page(i)) return false;
    return true;
}
// Dropping a line also fails here: the array keeps its 13 slots, so the last one is
// value-initialised to Page(0) with a null maker, and Page(0) is not Page(12). A new page needs
// its line at its place in the enum and a larger array size.
static_assert(inCaseOrder(), "the page table lists every page once, in the order of Page's cases");

} // namespace

QWidget* make(Page page, Monitor& monitor, const AppLanguage::Relauncher& relaunch) {
    // No search is needed, since the assertion above ties position to value; at() throws
    // std::out_of_range for a value past the table instead of reading beyond it.
    QWidget* widget = pages.at(std::size_t(page)).second(monitor, relaunch);
    // The length is passed along with the pointer, so the conversion does not rely on a
    // terminating zero after the raw value.
    widget->setObjectName(QString::fromUtf8(Pages::rawValue(page).data(), qsizetype(Pages::rawValue(page).size())));
    return widget;
}

QWidget* palette(Monitor& monitor) { return new CommandPaletteView(monitor); }

QWidget* welcome(Monitor& monitor) { return new WelcomeSheet(monitor); }

QWidget* quitConfirmation(Monitor& monitor, const std::vector<QuitCandidate>& items) {
    return new QuitConfirmation(monitor, items);
}

// Both callbacks are taken by value and moved on, so a caller can keep its own copy:
// ResultCardLayer passes `close` here and then stores it for its close() accessor.
QWidget* resultCard(Monitor& monitor, const FreedSummary& summary, std::function<void()> close,
                    std::function<void()> openLog) {
    return new RewardCard(monitor, summary, std::move(close), std::move(openLog));
}

} // namespace tolvane::PageTable
