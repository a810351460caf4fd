// The agents page's tables of AI tools, one per group: a row per tool that
// opens onto its sessions (the eight largest of more than ten until the user
// asks for all), and one status column shared by every table of the page. The
// column is as wide as its longest status, up to its cap; where a session line
// needs the room to show its age and PID whole, it gives way, down to its
// longest word. Built anew at each rebuild of the page.
#pragma once

#include "processes/AITool.hpp"

#include <QObject>
#include <QString>

#include <vector>

class QLabel;
class QWidget;

namespace tolvane {

class AgentsPage;
class Monitor;

class AgentsToolTable final : public QObject {
  public:
    // The page gives the rows their view state (expanded rows, "show all"),
    // their statuses and their clicks.
    AgentsToolTable(AgentsPage& page, Monitor& monitor);

    // Forgets the rows of the last build: they are on their way out.
    void clear();
    // One group's table.
    QWidget* table(const std::vector<AITool>& tools, TimePoint now);
    // Sizes the status column once every table of a build is made.
    void measureStatusColumn();

    // A figure in a column of its own, aligned right.
    static QLabel* fixedRight(const QString& text, int width, const char* colour = "primaryText");

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* toolRow(const AITool& tool, TimePoint now);
    QWidget* sessionRow(const AgentSession& session, TimePoint now);
    QWidget* showAllButton(const AITool& tool, size_t sessions);
    QLabel* statusCell(const QString& text, const QString& colour);
    void fitStatusColumn();

    AgentsPage& page_;
    Monitor& monitor_;
    static constexpr int statusWidth = 130; // the status column's cap
    std::vector<QLabel*> statusCells_;
    std::vector<QWidget*> toolRows_;
    int wantedStatus_ = statusWidth;
    int leastStatus_ = statusWidth;
    int statusColumn_ = statusWidth;
    int openedNeed_ = 0; // the widest session line of age and PID, whole
    int rowWidth_ = 0;   // the tables' rows, once laid out
};

} // namespace tolvane
