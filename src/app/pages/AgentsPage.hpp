// The agents page: the AI coding tools running on the machine with their
// agent sessions, how many more sessions fit in RAM, idle sessions, the AI
// tools' memory and MCP servers running in several copies. Read-only: its
// only actions expand rows, open the free-RAM page and start the Claude app.
#pragma once

#include "monitor/Monitor.hpp"
#include "processes/AITool.hpp"
#include "processes/SessionHeadroom.hpp"

#include <QWidget>

#include <functional>
#include <set>
#include <string>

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

    const std::set<std::string>& expanded() const { return expanded_; }
    void toggle(const std::string& tool);
    void toggleShowAll(const std::string& tool);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void rebuild();
    QWidget* headroomCard(const SessionHeadroom& headroom);
    QWidget* table(const std::vector<const AITool*>& tools, TimePoint now);
    QWidget* toolRow(const AITool& tool, TimePoint now);
    QWidget* sessionRow(const AgentSession& session, TimePoint now);
    bool idle(const AgentSession& session, TimePoint now) const;
    static void openClaude();

    Monitor& monitor_;
    std::function<TimePoint()> clock_;
    PageContainer* container_;
    std::set<std::string> expanded_;
    std::set<std::string> showAllSessions_;
    bool didAutoExpand_ = false;
};

} // namespace tolvane
