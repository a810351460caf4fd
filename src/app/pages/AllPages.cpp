// One line per page or hosted view: PageFactory::add(Page::x, …) or
// HostedViews::…() = ….
#include "pages/AllPages.hpp"

#include "pages/BackgroundPage.hpp"
#include "pages/DevServersPage.hpp"
#include "pages/DiskPage.hpp"
#include "pages/ProcessesPage.hpp"
#include "pages/AgentsPage.hpp"
#include "pages/AboutPage.hpp"
#include "pages/CommandPaletteView.hpp"
#include "pages/WelcomeSheet.hpp"
#include "pages/FreeRAMPage.hpp"
#include "pages/MemoryPage.hpp"
#include "pages/OverviewPage.hpp"
#include "pages/QuitConfirmation.hpp"
#include "pages/RewardCard.hpp"
#include "pages/InboxPage.hpp"
#include "pages/LogPage.hpp"
#include "pages/MachinePage.hpp"
#include "settings/SettingsPage.hpp"
#include "settings/AgentAccessSettings.hpp"
#include "settings/AgentSettingsSlot.hpp"
#include "shell/HostedViews.hpp"
#include "shell/PageFactory.hpp"

namespace tolvane::AllPages {

// Fills the page table and the hosted-view slots with factories rather than with widgets. Each
// lambda captures nothing and gets its Monitor when it is called, so registering builds no page
// and needs no Monitor yet. Each call makes a new widget without a parent here and returns it as a
// raw pointer, which leaves placing and owning it to the caller. A page added to the app needs its
// own line here, keyed by its Page value or its HostedViews slot.
void registerAll() {
    AgentSettingsSlot::set([](Monitor& m) { return new AgentAccessSettings(m); });
    PageFactory::add(Page::devServers, [](Monitor& m) { return new DevServersPage(m); });
    PageFactory::add(Page::processes, [](Monitor& m) { return new ProcessesPage(m); });
    PageFactory::add(Page::disk, [](Monitor& m) { return new DiskPage(m); });
    PageFactory::add(Page::backgroundItems, [](Monitor& m) { return new BackgroundPage(m); });
    PageFactory::add(Page::agents, [](Monitor& m) { return new AgentsPage(m); });
    HostedViews::palette() = [](Monitor& m) { return new CommandPaletteView(m); };
    PageFactory::add(Page::about, [](Monitor& m) { return new AboutPage(m); });
    HostedViews::welcome() = [](Monitor& m) { return new WelcomeSheet(m); };
    PageFactory::add(Page::overview, [](Monitor& m) { return new OverviewPage(m); });
    PageFactory::add(Page::memory, [](Monitor& m) { return new MemoryPage(m); });
    PageFactory::add(Page::freeRAM, [](Monitor& m) { return new FreeRAMPage(m); });
    HostedViews::quitConfirmation() = [](Monitor& m, const std::vector<QuitCandidate>& items) {
        return new QuitConfirmation(m, items);
    };
    // Both callbacks come by value so they can be moved into the card.
    HostedViews::resultCard() = [](Monitor& m, const FreedSummary& s, std::function<void()> close,
                                   std::function<void()> openLog) {
        return new RewardCard(m, s, std::move(close), std::move(openLog));
    };
    // Inbox::shared() is called when the page is built, not while registering.
    PageFactory::add(Page::inbox, [](Monitor& m) { return new InboxPage(m, Inbox::shared()); });
    PageFactory::add(Page::machine, [](Monitor& m) { return new MachinePage(m); });
    // The parameter is unnamed because LogPage takes no Monitor; it stays so the lambda has the
    // same signature as the other page factories.
    PageFactory::add(Page::log, [](Monitor&) { return new LogPage(); });
    PageFactory::add(Page::settings, [](Monitor& m) { return new SettingsPage(m); });
}

} // namespace tolvane::AllPages
