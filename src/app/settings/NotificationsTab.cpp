// The notifications tab: the switch writes the monitor's property, which
// stores it, and follows it when it changes elsewhere.
#include "settings/NotificationsTab.hpp"

#include "monitor/Monitor.hpp"
#include "widgets/FormLabel.hpp"
#include "settings/SettingsSection.hpp"
#include "widgets/ToggleRow.hpp"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace tolvane {

NotificationsTab::NotificationsTab(Monitor& monitor, QWidget* parent) : QWidget(parent) {
    setObjectName("notificationsTab");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* section = new SettingsSection(QCoreApplication::translate("Tolvane", "Thông báo"));
    auto* row =
        new ToggleRow(new FormLabel(QCoreApplication::translate("Tolvane", "Báo khi vượt ngưỡng"),
                                    QCoreApplication::translate(
                                        "Tolvane", "Mỗi chỉ số báo tối đa 30 phút một lần, chỉ khi mức độ tăng.")),
                      monitor.sendNotifications());
    row->setObjectName("sendNotificationsRow");
    connect(row, &ToggleRow::toggled, &monitor, &Monitor::setSendNotifications);
    connect(&monitor, &Monitor::sendNotificationsChanged, row,
            [row, &monitor] { row->setOn(monitor.sendNotifications()); });
    section->addRow(row);
    column->addWidget(section);
}

} // namespace tolvane
