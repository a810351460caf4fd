// The agents page: the AI coding tools running on the machine with their
// agent sessions, how many more sessions fit in RAM, idle sessions, the AI
// tools' memory and MCP servers running in several copies. Read-only: its
// only actions expand rows, open the free-RAM page and start the Claude app,
// offered only where it is installed.
#pragma once

#include "agents/AgentsModel.hpp"
#include "agents/AgentsToolTable.hpp"
#include "monitor/Monitor.hpp"
#include "processes/AITool.hpp"
#include "processes/SessionHeadroom.hpp"

#include <QStringList>
#include <QWidget>

class QLabel;

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tolvane {

class PageContainer;

class AgentsPage : public QWidget {
    Q_OBJECT
  public:
    // `clock` gives "now" for idle counts and ages (the real time by default).
    explicit AgentsPage(Monitor& monitor, std::function<TimePoint()> clock = {}, QWidget* parent = nullptr);

    // The tool with the most sessions, the earlier one on a tie; none without sessions.
    static std::optional<std::string> autoExpandChoice(const std::vector<AITool>& tools);

    struct HeadroomLook {
        QString colour; // theme colour name
        QString figure; // "~N" / "~9+"; empty when a symbol is shown
        std::string symbol;
        QString headline;
        bool freeRAMButton = false;
    };
    static HeadroomLook headroomLook(const SessionHeadroom& headroom);

    // A status text and the theme colour name it is drawn in.
    struct StatusLook {
        QString text;
        QString colour;
        bool operator==(const StatusLook&) const = default;
    };
    // Frontmost, else the idle sessions, else the activity status.
    StatusLook toolStatus(const AITool& tool, TimePoint now) const;
    // The Monitor's status, "-" while it has not watched long enough.
    StatusLook activity(double cpu, TimePoint lastActive, TimePoint now) const;

    // The argument list of a desktop entry's Exec= value: quoting undone,
    // field codes dropped ("%%" is a literal "%"); none when it is empty or
    // its quoting is broken.
    static std::optional<QStringList> execArguments(const QString& exec);
    // The command of the first desktop entry in `folders` whose Name= is
    // exactly "Claude" and that is not Hidden. Reads the folders: kept off
    // the GUI thread.
    static std::optional<QStringList> claudeCommand(const QStringList& folders);

    const std::set<std::string>& expanded() const { return expanded_; }
    const std::set<std::string>& showAllSessions() const { return showAllSessions_; }
    void toggle(const std::string& tool);
    void toggleShowAll(const std::string& tool);

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void rebuild();
    QWidget* headroomCard(const SessionHeadroom& headroom);
    QWidget* statBoxes(const AgentsModel::Page& model);
    QWidget* duplicateMCPCard(const std::vector<MCPDuplicate>& duplicates);
    QWidget* footer();
    bool idle(const AgentSession& session, TimePoint now) const;
    // Looks for the Claude app off the GUI thread; the button follows.
    void lookForClaude();
    // Starts the app off the GUI thread; a failure is shown under the button.
    void openClaude();
    void showClaude(bool found, bool failed);

    Monitor& monitor_;
    std::function<TimePoint()> clock_;
    PageContainer* container_;
    std::set<std::string> expanded_;
    std::set<std::string> showAllSessions_;
    bool didAutoExpand_ = false;
    bool rebuilding_ = false;
    AgentsToolTable tables_;
    bool offersClaude_ = false; // Claude Code runs
    bool claudeFound_ = false;  // the app is there to open
    bool claudeFailed_ = false; // the last start failed, this visit
    unsigned claudeLookups_ = 0;
};

} // namespace tolvane
