// The settings page. Every tab is built once with the page and only the
// chosen one shown, so view state (the login error line) lives as long as the
// page; the language the page started from is read once, here. Every tab
// writes its settings through Settings, which the monitor follows.
#include "settings/SettingsPage.hpp"

#include "monitor/Monitor.hpp"
#include "services/Settings.hpp"
#include "settings/AgentAccessSettings.hpp"
#include "settings/GeneralTab.hpp"
#include "settings/LookTab.hpp"
#include "settings/NotificationsTab.hpp"
#include "widgets/SegmentedControl.hpp"
#include "settings/ThresholdsTab.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace tolvane {

SettingsPage::SettingsPage(Monitor& monitor, QWidget* parent, MCPSetupController* controller,
                           AppLanguage::Relauncher relaunch)
    : PageContainer(parent), monitor_(monitor) {
    Settings& settings = monitor.settings();

    auto* pickerLine = new QWidget;
    auto* pickerRow = new QHBoxLayout(pickerLine);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    picker_ = new SegmentedControl;
    picker_->setObjectName("settingsTabs");
    picker_->setAccessibleName(QCoreApplication::translate("Tolvane", "Nhóm cài đặt"));
    QStringList titles;
    for (SettingsTab t : SettingsTabs::all) titles << SettingsTabs::title(t);
    picker_->setItems(titles);
    pickerRow->addWidget(picker_);
    pickerRow->addStretch(1);
    addSection(pickerLine);

    tabs_[SettingsTab::general] = new GeneralTab(settings, AppLanguage::current(settings), std::move(relaunch));
    tabs_[SettingsTab::look] = new LookTab(monitor);
    tabs_[SettingsTab::notifications] = new NotificationsTab(settings);
    tabs_[SettingsTab::thresholds] = new ThresholdsTab(monitor);
    tabs_[SettingsTab::agents] = new AgentAccessSettings(monitor, controller);
    auto* content = new QWidget;
    content->setObjectName("settingsContent");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    for (SettingsTab t : SettingsTabs::all) {
        column->addWidget(tabs_[t]);
        tabs_[t]->hide();
    }
    addSection(content);

    connect(picker_, &SegmentedControl::activated, this, [this, &settings](int index) {
        const SettingsTab t = SettingsTabs::all.at(index);
        settings.setSettingsTab(SettingsTabs::rawValue(t));
        showTab(t);
    });
    showTab(SettingsTabs::fromStored(settings.settingsTab()));
}

void SettingsPage::showTab(SettingsTab tab) {
    tab_ = tab;
    for (SettingsTab t : SettingsTabs::all) tabs_[t]->setVisible(t == tab);
    picker_->setCurrentIndex(static_cast<int>(tab));
}

} // namespace tolvane
