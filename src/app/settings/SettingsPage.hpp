// The settings page: a segmented picker of five tabs (the last one shown is
// stored as "tabCaiDat") over the chosen tab's sections: general, look,
// notifications, thresholds and the agents' access settings.
#pragma once

#include "services/AppLanguage.hpp"
#include "settings/SettingsTab.hpp"
#include "widgets/PageContainer.hpp"

#include <map>

namespace tolvane {

class Monitor;
class MCPSetupController;
class SegmentedControl;

class SettingsPage : public PageContainer {
    Q_OBJECT
  public:
    // `controller` is the agents tab's MCP client setup (the shared one when
    // null); `relaunch` reopens the app in a new language (see GeneralTab).
    explicit SettingsPage(Monitor& monitor, QWidget* parent = nullptr, MCPSetupController* controller = nullptr,
                          AppLanguage::Relauncher relaunch = {});

    SettingsTab tab() const { return tab_; }
    QWidget* tabContent(SettingsTab tab) const { return tabs_.at(tab); }

  private:
    void showTab(SettingsTab tab);

    Monitor& monitor_;
    SegmentedControl* picker_;
    SettingsTab tab_ = SettingsTab::general;
    std::map<SettingsTab, QWidget*> tabs_;
};

} // namespace tolvane
