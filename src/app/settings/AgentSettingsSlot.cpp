// The agents tab's maker, a stand-in label unless one was set.
#include "settings/AgentSettingsSlot.hpp"

#include <QCoreApplication>
#include <QLabel>

namespace tolvane::AgentSettingsSlot {

namespace {
Maker& maker() {
    static Maker m;
    return m;
}
} // namespace

void set(Maker m) { maker() = std::move(m); }

QWidget* make(Monitor& monitor) {
    if (maker()) return maker()(monitor);
    auto* label = new QLabel(QCoreApplication::translate("Tolvane", "Agent AI"));
    label->setObjectName(QStringLiteral("agentSettingsStandIn"));
    return label;
}

} // namespace tolvane::AgentSettingsSlot
