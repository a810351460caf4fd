// AgentAccessSettings: two settings sections (access level, activity) and the
// client setup view below them. A failed save of the level shows a red line
// and the picker returns to what the policy file holds.
#include "settings/AgentAccessSettings.hpp"
#include "hub/HubRecords.hpp"
#include "services/QtText.hpp"

#include "services/MCPSetupController.hpp"

#include "widgets/FormLabel.hpp"
#include "widgets/LabeledRow.hpp"
#include "settings/MCPClientsView.hpp"
#include "settings/OverdueSlotsView.hpp"
#include "widgets/PickerRow.hpp"
#include "settings/SettingsSection.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

#include <chrono>

namespace tolvane {

namespace {} // namespace

// Shows the agents' policy and activity from the Monitor and sends the user's choice of level back
// to it. The constructor builds the rows, connects the Monitor's two signals and then fills the
// rows once by hand. After that showPolicy and showSummary redraw from the Monitor's current
// values, so no copy of the policy or hub state is kept here. The summary text is built by a
// static function from a state and a time alone, and the server path questions go to
// MCPSetupController.
QString AgentAccessSettings::expectedServerPath(const QString& executableFolder) {
    return MCPSetupController::expectedServerPath(executableFolder);
}

std::optional<QString> AgentAccessSettings::serverPath(const QString& executableFolder) {
    return MCPSetupController::serverPath(executableFolder);
}

QString AgentAccessSettings::connectedSummary(const HubState& state, TimePoint now) {
    std::vector<const AgentRecord*> active;
    // The limit is inclusive: an agent seen exactly 600 s ago still counts, one seen 601 s ago
    // does not. The pointers refer into `state`, which outlives this list.
    for (const auto& agent : state.agents)
        if (now - agent.lastSeen <= 600) active.push_back(&agent);
    // Without an active agent the line ends here, so slots and queue entries still in the state
    // are not mentioned.
    if (active.empty()) return QCoreApplication::translate("Tolvane", "Chưa có agent nào đăng ký.");
    QString text = QCoreApplication::translate("Tolvane", "%n agent", nullptr, int(active.size()));
    for (const auto& slot : state.slots) {
        // A slot that expires exactly at `now` already counts as over.
        if (!(slot.expiresAt > now)) continue;
        // The raw id stays as the name when the holder is not among the active agents, for example
        // when it was last seen 700 s ago but its slot is still running.
        QString name = QString::fromStdString(slot.agentID);
        for (const auto* agent : active)
            if (agent->id == slot.agentID) {
                name = QString::fromStdString(agent->tool + " (" + agent->project + ")");
                break;
            }
        // The cast drops the fraction: 150 s left reads as 2 minutes, and anything under 60 s as
        // 0.
        const long long minutes = (long long)((slot.expiresAt - now) / 60);
        // translate fills in %n first. The two-argument arg then replaces %1 and %2 in a single
        // pass, so a tool or project name that itself contains "%2" is left as it is.
        text += QCoreApplication::translate("Tolvane", "; %1 giữ chỗ %2, còn %n phút", nullptr, int(minutes))
                    .arg(name, QString::fromStdString(HeavyKinds::label(slot.kind)));
    }
    if (!state.queue.empty()) text += QCoreApplication::translate("Tolvane", "; %1 đang chờ").arg(state.queue.size());
    return text;
}

AgentAccessSettings::AgentAccessSettings(Monitor& monitor, MCPSetupController* controller,
                                         std::function<TimePoint()> clock, QWidget* parent)
    : QWidget(parent), monitor_(monitor), clock_(clock ? std::move(clock) : Time::now) {
    setObjectName("agentAccessSettings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto* access = new SettingsSection(QCoreApplication::translate("Tolvane", "Quyền"), {}, this);
    // The picker starts with no options; showPolicy supplies them at the end of the constructor,
    // because the list depends on the current level.
    level_ = new PickerRow(
        new FormLabel(QCoreApplication::translate("Tolvane", "Quyền của agent"),
                      QCoreApplication::translate(
                          "Tolvane", "Agent đọc trạng thái máy và phối hợp với nhau qua MCP. Không tool nào "
                                     "tắt tiến trình hay xoá tệp.")),
        {});
    level_->setObjectName("levelPicker");
    access->addRow(level_);
    saveError_ = new TintedLabel({}, Theme::TextStyle::callout, "red");
    saveError_->setObjectName("policySaveError");
    saveError_->setWordWrap(true);
    saveError_->hide();
    access->addRow(saveError_);
    lowRiskNote_ =
        new TintedLabel(QCoreApplication::translate(
                            "Tolvane", "Bản này chưa có việc tự làm nào: mức này hiện giống \"Đọc + phối hợp\"."),
                        Theme::TextStyle::callout, "secondaryText");
    lowRiskNote_->setObjectName("lowRiskNote");
    lowRiskNote_->setWordWrap(true);
    access->addRow(lowRiskNote_);
    auto* soon = new LabeledRow(
        new FormLabel(QCoreApplication::translate("Tolvane", "Agent tự dừng mồ côi của chính phiên"),
                      QCoreApplication::translate("Tolvane",
                                                  "Chưa hỗ trợ. Bạn có thể tự chọn dừng tại trang Dev server; app "
                                                  "sẽ hỏi xác nhận.")),
        new StatusPill(QCoreApplication::translate("Tolvane", "Sắp có"), Theme::colour("secondaryText")));
    soon->setObjectName("orphanStopRow");
    access->addRow(soon);
    column->addWidget(access);

    auto* activity = new SettingsSection(QCoreApplication::translate("Tolvane", "Hoạt động"), {}, this);
    // The blank detail only holds the place until showSummary sets the real text.
    connected_ = new FormLabel(QCoreApplication::translate("Tolvane", "Đang kết nối"), " ");
    connected_->setObjectName("connectedLabel");
    activity->addRow(new LabeledRow(connected_, nullptr));
    activity->addRow(new OverdueSlotsView(monitor_));
    column->addWidget(activity);

    column->addWidget(new MCPClientsView(monitor_, controller ? *controller : MCPSetupController::shared(), this));
    column->addStretch(1);

    // The options carry the level as an int, so the value is cast back to the enum here. A new
    // option must keep an AgentPolicy::Level value for this to hold.
    connect(level_, &PickerRow::selected, this,
            [this](const QVariant& value) { pick(AgentPolicy::Level(value.toInt())); });
    connect(&monitor_, &Monitor::agentPolicyChanged, this, &AgentAccessSettings::showPolicy);
    connect(&monitor_, &Monitor::agentStateChanged, this, &AgentAccessSettings::showSummary);
    // The signals only report later changes, so the first display has to be asked for. Both calls
    // need the widgets created above.
    showPolicy();
    showSummary();
}

void AgentAccessSettings::showPolicy() {
    const auto level = monitor_.agentPolicy().level;
    std::vector<PickerRow::Option> options = {
        {QCoreApplication::translate("Tolvane", "Chỉ đọc"), int(AgentPolicy::Level::readOnly)},
        {QCoreApplication::translate("Tolvane", "Đọc + phối hợp"), int(AgentPolicy::Level::coordinate)}};
    // The third level is offered only while the policy already holds it, so that the selection has
    // an entry to match. After a change to another level, the next showPolicy leaves it out of the
    // list.
    if (level == AgentPolicy::Level::lowRiskActions)
        options.push_back({QCoreApplication::translate("Tolvane", "Tự làm việc rủi ro thấp"),
                           int(AgentPolicy::Level::lowRiskActions)});
    // Options go in before the selection, since the selected level may be one that the previous
    // list lacked.
    level_->setOptions(std::move(options));
    level_->setSelection(int(level));
    lowRiskNote_->setVisible(level == AgentPolicy::Level::lowRiskActions);
}

void AgentAccessSettings::pick(AgentPolicy::Level level) {
    AgentPolicy policy = monitor_.agentPolicy(); // keeps allowOwnOrphanStopWhenShort
    policy.level = level;
    if (monitor_.setAgentPolicy(policy)) {
        // A successful save also removes the message left by an earlier failure.
        saveError_->hide();
    } else {
        saveError_->setText(QCoreApplication::translate("Tolvane", "Không lưu được quyền: %1")
                                .arg(QString::fromStdString(monitor_.agentHub().policyFile())));
        saveError_->show();
    }
}

// The minutes are worked out against the clock at the moment of this call; it runs at construction
// and on each agentStateChanged.
void AgentAccessSettings::showSummary() { connected_->setDetail(connectedSummary(monitor_.agentState(), clock_())); }

} // namespace tolvane
