// One line per page or hosted view: PageFactory::add(Page::x, …) or
// HostedViews::…() = ….
#include "pages/AllPages.hpp"

#include "pages/BackgroundPage.hpp"
#include "pages/DevServersPage.hpp"
#include "pages/DiskPage.hpp"
#include "pages/ProcessesPage.hpp"
#include "settings/SettingsPage.hpp"
#include "shell/HostedViews.hpp"
#include "shell/PageFactory.hpp"

namespace tolvane::AllPages {

void registerAll() {
    PageFactory::add(Page::devServers, [](Monitor& m) { return new DevServersPage(m); });
    PageFactory::add(Page::processes, [](Monitor& m) { return new ProcessesPage(m); });
    PageFactory::add(Page::disk, [](Monitor& m) { return new DiskPage(m); });
    PageFactory::add(Page::backgroundItems, [](Monitor& m) { return new BackgroundPage(m); });
    PageFactory::add(Page::settings, [](Monitor& m) { return new SettingsPage(m); });
}

} // namespace tolvane::AllPages
