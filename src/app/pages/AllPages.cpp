// One line per page or hosted view: PageFactory::add(Page::x, …) or
// HostedViews::…() = ….
#include "pages/AllPages.hpp"

#include "pages/AgentsPage.hpp"

#include "shell/HostedViews.hpp"
#include "shell/PageFactory.hpp"

namespace tolvane::AllPages {

void registerAll() {
    PageFactory::add(Page::agents, [](Monitor& m) { return new AgentsPage(m); });
}

} // namespace tolvane::AllPages
