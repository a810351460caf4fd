// Raw values and titles of the settings tabs.
#include "settings/SettingsTab.hpp"

#include <QCoreApplication>

namespace tolvane::SettingsTabs {

// Maps each tab to the text stored for it and to its title. fromStored() has no table of its own
// but compares against rawValue(), so the two directions can't drift apart.
QString rawValue(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("general");
    case SettingsTab::look: return QStringLiteral("look");
    case SettingsTab::notifications: return QStringLiteral("notifications");
    case SettingsTab::thresholds: return QStringLiteral("thresholds");
    case SettingsTab::agents: return QStringLiteral("agents");
    }
    // Reached only by a value outside the enum, such as one from a cast.
    return QStringLiteral("general");
}

// The match is exact and case-sensitive: "look" gives the look tab, "Look" the general one.
SettingsTab fromStored(const QString& raw) {
    for (SettingsTab tab : all)
        if (rawValue(tab) == raw) return tab;
    return SettingsTab::general;
}

QString title(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return QCoreApplication::translate("Tolvane", "Chung");
    case SettingsTab::look: return QCoreApplication::translate("Tolvane", "Giao diện");
    case SettingsTab::notifications: return QCoreApplication::translate("Tolvane", "Thông báo");
    case SettingsTab::thresholds: return QCoreApplication::translate("Tolvane", "Ngưỡng");
    case SettingsTab::agents: return QCoreApplication::translate("Tolvane", "Agent AI");
    }
    return {};
}

} // namespace tolvane::SettingsTabs
