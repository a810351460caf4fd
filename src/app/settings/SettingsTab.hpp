// The five tabs of the settings page, their stored raw values ("tabCaiDat")
// and their titles.
#pragma once

#include <QString>

#include <array>

namespace tolvane {

enum class SettingsTab { general, look, notifications, thresholds, agents };

namespace SettingsTabs {
inline constexpr std::array<SettingsTab, 5> all = {SettingsTab::general, SettingsTab::look, SettingsTab::notifications,
                                                   SettingsTab::thresholds, SettingsTab::agents};
// The case name ("thresholds").
QString rawValue(SettingsTab tab);
// A stored value that names no tab ("bogus", "") gives the general tab.
SettingsTab fromStored(const QString& raw);
// Localized title ("Chung", "Giao diện", …).
QString title(SettingsTab tab);
} // namespace SettingsTabs

} // namespace tolvane
