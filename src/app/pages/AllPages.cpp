// One line per page or hosted view: PageFactory::add(Page::x, …) or
// HostedViews::…() = ….
#include "pages/AllPages.hpp"

#include "pages/FreeRAMPage.hpp"
#include "pages/OverviewPage.hpp"
#include "pages/QuitConfirmation.hpp"
#include "shell/HostedViews.hpp"
#include "shell/PageFactory.hpp"

namespace tolvane::AllPages {

void registerAll() {
    PageFactory::add(Page::overview, [](Monitor& m) { return new OverviewPage(m); });
    PageFactory::add(Page::freeRAM, [](Monitor& m) { return new FreeRAMPage(m); });
    HostedViews::quitConfirmation() = [](Monitor& m, const std::vector<QuitCandidate>& items) {
        return new QuitConfirmation(m, items);
    };
}

} // namespace tolvane::AllPages
