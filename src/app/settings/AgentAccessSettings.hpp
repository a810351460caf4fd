// The agents' part of the settings: how far agents may act through the MCP
// server (stored at once through the Monitor), who is connected to the agent
// hub and what they hold, the slots held too long, and the setup of the
// server in the agent clients. Also decides which server executable the
// clients are given.
#pragma once

#include "monitor/Monitor.hpp"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tolvane {

class FormLabel;
class MCPSetupController;
class PickerRow;

class AgentAccessSettings : public QWidget {
    Q_OBJECT
  public:
    // `clock` gives "now" for the connected summary (the real time by default);
    // `controller` runs the client setup (the application's shared one by default).
    explicit AgentAccessSettings(Monitor& monitor, MCPSetupController* controller = nullptr,
                                 std::function<TimePoint()> clock = {}, QWidget* parent = nullptr);

    // The tolvane-mcp the clients are given: <dir>/../libexec/tolvane/tolvane-mcp
    // (canonical) when executable, else <dir>/tolvane-mcp when executable,
    // else none; <dir> is the folder of the running executable by default.
    static std::optional<QString> serverPath(const QString& executableFolder = {});
    // Where an installed server is looked for first (shown when there is none).
    static QString expectedServerPath(const QString& executableFolder = {});

    // The connected-agents line: active agents (seen ≤ 600 s ago), live slots
    // with minutes left, and the queue.
    static QString connectedSummary(const HubState& state, TimePoint now);

  private:
    void showPolicy();
    void pick(AgentPolicy::Level level);
    void showSummary();

    Monitor& monitor_;
    std::function<TimePoint()> clock_;
    PickerRow* level_;
    QLabel* lowRiskNote_;
    QLabel* saveError_;
    FormLabel* connected_;
};

} // namespace tolvane
