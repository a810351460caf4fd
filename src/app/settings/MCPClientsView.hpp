// The setup of the tolvane MCP server in the agent clients of this user: one
// row per detected client with its state and an install or remove button that
// asks first (or, for a client whose tool was not found, the line to run in a
// terminal, to copy), and a folded section of snippets to copy into other
// clients.
// The work itself belongs to an MCPSetupController, which outlives the view.
#pragma once

#include "monitor/Monitor.hpp"
#include "services/MCPSetupController.hpp"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>

class QLabel;
class QMessageBox;
class QToolButton;
class QVBoxLayout;

namespace tolvane {

class Spinner;

class MCPClientsView : public QWidget {
    Q_OBJECT
  public:
    MCPClientsView(Monitor& monitor, MCPSetupController& controller, QWidget* parent = nullptr);

    struct Status {
        QString text;
        QColor colour;
    };
    // The state pill of a client with `connected` agents in the hub.
    static Status status(const MCPConfigState& state, int connected);
    static QString describe(const std::exception& error) { return MCPSetupController::describe(error); }

    // The open confirmation, if any (closed ones are deleted).
    QMessageBox* confirmation() const { return confirm_; }

  protected:
    // Every appearance detects the clients again.
    void showEvent(QShowEvent* event) override;

  private:
    void rebuild();
    QWidget* row(const MCPClient& client);
    void ask(const MCPClient& client, bool install);
    QWidget* snippet(const QString& label, const QString& code);
    // A label with a copy button beside it above a code plate.
    QWidget* copyable(const QString& label, const QString& code, const char* name, const char* copyName);

    Monitor& monitor_;
    MCPSetupController& controller_;
    Spinner* progress_;
    QLabel* empty_;
    QLabel* missing_;
    QVBoxLayout* rows_;
    QToolButton* othersToggle_;
    QWidget* others_;
    QPointer<QMessageBox> confirm_;
};

} // namespace tolvane
