// The setup of the tolvane MCP server in the user's agent clients, owned by the
// application rather than by the settings view: detection and every install or
// removal run off the GUI thread, and an operation that ends after its view is
// gone still stores its result and writes its action-log entry.
#pragma once

#include "setup/MCPClients.hpp"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tolvane {

class MCPSetupController : public QObject {
    Q_OBJECT
  public:
    // One operation the user asked for: install or remove the entry in a client.
    struct Pending {
        MCPClient client;
        bool install = true;
        // "<kind raw value>+" for an install, "-" for a removal.
        QString id() const;
    };

    struct Options {
        // The machine the clients are looked for on (the live probe by default).
        std::optional<MCPProbe> probe;
        // Prefix of the system-wide application folders (empty: this machine).
        std::string systemRoot;
        // tolvane-mcp's path, asked anew on each detection and install: none
        // when no executable server is there (installs are then refused).
        std::function<std::optional<QString>()> server;
        // Where the server was looked for, shown when there is none.
        std::function<QString()> expectedServer;
        double commandTimeoutSeconds = 120;
        // Install ledger; empty: the data folder's mcp-installs.json.
        QString ledger;
    };

    explicit MCPSetupController(Options options, QObject* parent = nullptr);
    ~MCPSetupController() override;

    // The application's instance, made on first use with the real machine and
    // the server beside the application; destroyed with the application.
    static MCPSetupController& shared();

    // The tolvane-mcp the clients are given: <dir>/../libexec/tolvane/tolvane-mcp
    // (canonical) when executable, else <dir>/tolvane-mcp when executable (the
    // build tree), else none; <dir> is the running executable's folder by default.
    static std::optional<QString> serverPath(const QString& executableFolder = {});
    // Where an installed server is looked for first (shown when there is none).
    static QString expectedServerPath(const QString& executableFolder = {});

    // Starts a detection off the GUI thread; `scanned` follows when it ends.
    // A detection started while another runs replaces its result.
    void scan();
    // Runs a confirmed operation off the GUI thread. Refused (false) while
    // another operation runs, and for an install when the server is missing
    // (the refusal becomes the client's result).
    bool perform(const Pending& pending);

    bool isScanned() const { return scanned_; }
    const std::vector<MCPClient>& clients() const { return clients_; }
    // A client without a stored state counts as not installed.
    MCPConfigState state(MCPClientKind kind) const;
    // The client whose operation runs now.
    std::optional<MCPClientKind> busy() const { return busy_; }
    // The text of the last operation's result on a client.
    std::optional<QString> result(MCPClientKind kind) const;

    // The server path the clients get; none when it is missing.
    std::optional<QString> server() const;
    // The path written into command lines, previews and snippets: the server,
    // else where it was looked for.
    QString serverOrExpected() const;
    // "Không tìm thấy tolvane-mcp tại %1. Không cài được.", empty when the server is there.
    QString missingServerText() const;

    // The user's message for an error of the file installer.
    static QString describe(const std::exception& error);
    // The confirmation's title and message; the message promises a backup
    // only when the client's configuration file exists.
    QString title(const Pending& pending) const;
    QString detail(const Pending& pending) const;

  Q_SIGNALS:
    // A detection ended: clients and states replaced.
    void scanned();
    // An operation started or ended.
    void busyChanged();
    // An operation ended: its result and the client's state were stored.
    void finished(MCPClientKind kind, bool ok);

  private:
    struct Outcome {
        bool ok = false;
        QString message;
        QString target;
    };
    Outcome work(const Pending& pending, const QString& server) const;
    void store(const Pending& pending, const Outcome& outcome);

    Options options_;
    bool scanned_ = false;
    unsigned generation_ = 0;
    std::vector<MCPClient> clients_;
    std::map<MCPClientKind, MCPConfigState> states_;
    std::map<MCPClientKind, QString> results_;
    std::optional<MCPClientKind> busy_;
};

} // namespace tolvane
