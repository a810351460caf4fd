// The picture of an MCP client in the setup view: the icon of the client's
// desktop application when one is installed (Claude, Cursor, Antigravity,
// Codex/ChatGPT), else the "terminal" symbol on a faint rounded tile.
#pragma once

#include "setup/MCPClients.hpp"

#include <QString>
#include <QWidget>

#include <optional>

namespace tolvane {

class ClientIcon : public QWidget {
    Q_OBJECT
  public:
    ClientIcon(MCPClientKind kind, int size = 28, QWidget* parent = nullptr);

    // The first desktop entry of the kind's applications, in table order,
    // found in the user's and then the system's application folders
    // (`systemRoot` prefixes the system folders); none for Gemini CLI.
    static std::optional<QString> entry(MCPClientKind kind, const QString& home, const QString& systemRoot = {});
    // True when the tile stands in for a missing application.
    bool isTile() const { return !app_; }

    QSize sizeHint() const override { return {size_, size_}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int size_;
    QWidget* app_ = nullptr;
};

} // namespace tolvane
