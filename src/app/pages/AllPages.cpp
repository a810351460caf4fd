// One line per page or hosted view: PageFactory::add(Page::x, …) or
// HostedViews::…() = ….
#include "pages/AllPages.hpp"

#include "pages/CommandPaletteView.hpp"
#include "pages/WelcomeSheet.hpp"
#include "shell/HostedViews.hpp"
#include "shell/PageFactory.hpp"

namespace tolvane::AllPages {

void registerAll() {
    HostedViews::palette() = [](Monitor& m) { return new CommandPaletteView(m); };
    HostedViews::welcome() = [](Monitor& m) { return new WelcomeSheet(m); };
}

} // namespace tolvane::AllPages
