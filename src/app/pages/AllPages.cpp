// One line per page or hosted view: PageFactory::add(Page::x, …) or
// HostedViews::…() = ….
#include "pages/AllPages.hpp"

#include "pages/InboxPage.hpp"
#include "pages/LogPage.hpp"
#include "pages/MachinePage.hpp"
#include "shell/HostedViews.hpp"
#include "shell/PageFactory.hpp"

namespace tolvane::AllPages {

void registerAll() {
    PageFactory::add(Page::inbox, [](Monitor& m) { return new InboxPage(m, Inbox::shared()); });
    PageFactory::add(Page::machine, [](Monitor& m) { return new MachinePage(m); });
    PageFactory::add(Page::log, [](Monitor&) { return new LogPage(); });
}

} // namespace tolvane::AllPages
