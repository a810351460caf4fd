// One line per page or hosted view: PageFactory::add(Page::x, …) or
// HostedViews::…() = ….
#include "pages/AllPages.hpp"

#include "pages/AboutPage.hpp"
#include "pages/CommandPaletteView.hpp"
#include "pages/WelcomeSheet.hpp"
#include "shell/HostedViews.hpp"
#include "shell/PageFactory.hpp"

namespace tolvane::AllPages {

void registerAll() {
    HostedViews::palette() = [](Monitor& m) { return new CommandPaletteView(m); };
    PageFactory::add(Page::about, [](Monitor& m) { return new AboutPage(m); });
    HostedViews::welcome() = [](Monitor& m) { return new WelcomeSheet(m); };
}

} // namespace tolvane::AllPages
