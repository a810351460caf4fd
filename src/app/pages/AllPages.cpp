// One line per page or hosted view: PageFactory::add(Page::x, …) or
// HostedViews::…() = ….
#include "pages/AllPages.hpp"

#include "pages/FreeRAMPage.hpp"
#include "pages/MemoryPage.hpp"
#include "pages/OverviewPage.hpp"
#include "pages/QuitConfirmation.hpp"
#include "pages/RewardCard.hpp"
#include "shell/HostedViews.hpp"
#include "shell/PageFactory.hpp"

namespace tolvane::AllPages {

void registerAll() {
    PageFactory::add(Page::overview, [](Monitor& m) { return new OverviewPage(m); });
    PageFactory::add(Page::memory, [](Monitor& m) { return new MemoryPage(m); });
    PageFactory::add(Page::freeRAM, [](Monitor& m) { return new FreeRAMPage(m); });
    HostedViews::quitConfirmation() = [](Monitor& m, const std::vector<QuitCandidate>& items) {
        return new QuitConfirmation(m, items);
    };
    HostedViews::resultCard() = [](Monitor& m, const FreedSummary& s, std::function<void()> close,
                                   std::function<void()> openLog) {
        return new RewardCard(m, s, std::move(close), std::move(openLog));
    };
}

} // namespace tolvane::AllPages
