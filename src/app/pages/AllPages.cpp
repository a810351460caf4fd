// One line per page or hosted view: PageFactory::add(Page::x, …) or
// HostedViews::…() = ….
#include "pages/AllPages.hpp"

#include "pages/CommandPaletteView.hpp"
#include "shell/HostedViews.hpp"
#include "shell/PageFactory.hpp"

namespace tolvane::AllPages {

void registerAll() {
    HostedViews::palette() = [](Monitor& m) { return new CommandPaletteView(m); };
}

} // namespace tolvane::AllPages
