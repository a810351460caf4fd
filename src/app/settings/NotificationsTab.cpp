// The notifications tab: the switch stores the setting and follows it when it
// changes elsewhere.
#include "settings/NotificationsTab.hpp"

#include "services/Settings.hpp"
#include "widgets/FormLabel.hpp"
#include "settings/SettingsSection.hpp"
#include "widgets/ToggleRow.hpp"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace tolvane {

NotificationsTab::NotificationsTab(Settings& settings, QWidget* parent) : QWidget(parent) {
    setObjectName("notificationsTab");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* section = new SettingsSection(QCoreApplication::translate("Tolvane", "Thông báo"));
    // The row receives the stored value in its constructor, before toggled is connected, so the
    // starting state is not written back.
    auto* row =
        new ToggleRow(new FormLabel(QCoreApplication::translate("Tolvane", "Báo khi vượt ngưỡng"),
                                    QCoreApplication::translate(
                                        "Tolvane", "Mỗi chỉ số báo tối đa 30 phút một lần, chỉ khi mức độ tăng.")),
                      settings.sendNotifications());
    row->setObjectName("sendNotificationsRow");
    connect(row, &ToggleRow::toggled, &settings, &Settings::setSendNotifications);
    // The row is the context object, so the connection ends when the row is destroyed and the
    // lambda never runs with a dangling pointer. The settings are held by reference.
    connect(&settings, &Settings::changed, row, [row, &settings](Settings::Key key) {
        // Changes to other keys are ignored. For this one the value is read again from the
        // settings, so the switch shows what is stored, whoever changed it.
        if (key == Settings::Key::sendNotifications) row->setOn(settings.sendNotifications());
    });
    section->addRow(row);
    column->addWidget(section);
}

} // namespace tolvane
