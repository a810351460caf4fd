// MCPSetupController: detection and operations run on the global thread pool
// with copies of everything they need, so nothing they touch can go away under
// them; the results come back through future watchers owned by the controller.
#include "services/MCPSetupController.hpp"
#include "services/QtText.hpp"

#include "services/ActionLog.hpp"
#include "setup/MCPConfigError.hpp"
#include "setup/MCPFileInstaller.hpp"
#include "setup/MCPInstall.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <utility>

namespace tolvane {

namespace {

// isFile keeps directories out, which usually carry the execute permission too. Both checks follow
// symbolic links, so a link to an executable file passes and a dangling link fails.
bool executable(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// An empty folder stands for the running executable's own, which Qt can only tell once a
// QCoreApplication exists. Tests and other callers can pass a folder instead.
QString folderOr(const QString& folder) { return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder; }

// What one detection brings back from the pool thread. The states are keyed by kind, so two
// clients of the same kind would share one entry, the later one's.
struct Detection {
    std::vector<MCPClient> clients;
    std::map<MCPClientKind, MCPConfigState> states;
};

// The result of one operation, as it crosses from the pool thread. A free function cannot name the
// controller's private Outcome, so perform copies these three fields over. The target is the
// command line or the configuration file's path, and ends up in the action log.
struct Work {
    bool ok = false;
    QString message;
    QString target;
};

// The tool's standard output and error as one text, trimmed at both ends.
QString merged(const MCPInstall::CommandResult& ran) {
    // Each stream is trimmed before the test for emptiness, so a tool that prints only a newline
    // on one of them adds no blank line to the text.
    const QString out = QString::fromUtf8(ran.output).trimmed();
    const QString err = QString::fromUtf8(ran.errorOutput).trimmed();
    if (out.isEmpty()) return err;
    if (err.isEmpty()) return out;
    return out + "\n" + err;
}

// Blocking: runs on a pool thread with its own copies.
Work operate(const MCPSetupController::Pending& pending, const std::string& server, double timeout,
             const std::string& ledger) {
    const MCPClient& client = pending.client;
    if (const auto* command = client.method.asCommand()) {
        // For a command client the server argument plays no part here: the arguments to run are
        // already in the client as detected, one list for adding and one for removing.
        const auto& argv = pending.install ? command->add : command->remove;
        const QString shown = q(MCPInstall::display(argv));
        // An empty command fails here, before run gets it and before argv.front() below, which
        // needs at least one element.
        if (argv.empty()) return {false, {}, shown};
        const auto ran = MCPInstall::run(argv, timeout);
        QString message = merged(ran);
        // A command that never started has nothing useful to quote, so this text replaces the
        // output. After a timeout the output is kept behind the notice: with 120 seconds and the
        // output "waiting", the message is "Quá 120 giây chưa xong nên đã dừng lệnh. waiting".
        if (!ran.started) message = QCoreApplication::translate("Tolvane", "Không chạy được %1.").arg(q(argv.front()));
        else if (ran.timedOut)
            message = QCoreApplication::translate("Tolvane", "Quá %1 giây chưa xong nên đã dừng lệnh.").arg(timeout) +
                      (message.isEmpty() ? QString() : " " + message);
        return {ran.succeeded(), message, shown};
    }
    const QString path = q(client.configFile);
    // The installer reports failure by throwing. The exception becomes an ordinary failed result
    // here, so the watcher's handler reaches store, which clears busy_ and records the error.
    try {
        const auto outcome = MCPFileInstaller::apply(client, pending.install, server, Time::now(), ledger);
        const QString message =
            outcome.backup ? QCoreApplication::translate("Tolvane", "Sao lưu: %1").arg(q(*outcome.backup)) : QString();
        return {true, message, path};
    } catch (const std::exception& error) {
        return {false, MCPSetupController::describe(error), path};
    }
}

} // namespace

QString MCPSetupController::Pending::id() const { return q(client.id()) + (install ? "+" : "-"); }

MCPSetupController::MCPSetupController(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    // Filling both functions here means the rest of the class can call them without testing for
    // empty ones. The lambdas are needed because the static functions take a folder, and a default
    // argument is lost when a function is stored in a std::function.
    if (!options_.server) options_.server = [] { return MCPSetupController::serverPath(); };
    if (!options_.expectedServer) options_.expectedServer = [] { return MCPSetupController::expectedServerPath(); };
}

// The watchers are children and go with the controller, so their handlers cannot run on a dead
// object. A task already on the pool carries on with its own copies, and its result is dropped.
MCPSetupController::~MCPSetupController() = default;

MCPSetupController& MCPSetupController::shared() {
    static MCPSetupController* instance = nullptr;
    if (!instance) {
        instance = new MCPSetupController(Options{}, QCoreApplication::instance());
        // The application owns the instance and deletes it as a child. Clearing the pointer then
        // keeps it from dangling, and a later application in the same process, as in tests, gets a
        // new instance.
        QObject::connect(instance, &QObject::destroyed, [] { instance = nullptr; });
    }
    return *instance;
}

std::optional<QString> MCPSetupController::server() const { return options_.server(); }

QString MCPSetupController::serverOrExpected() const {
    if (auto path = server()) return *path;
    return options_.expectedServer();
}

QString MCPSetupController::missingServerText() const {
    if (server()) return {};
    return QCoreApplication::translate("Tolvane", "Không tìm thấy tolvane-mcp tại %1. Không cài được.")
        .arg(options_.expectedServer());
}

MCPConfigState MCPSetupController::state(MCPClientKind kind) const {
    const auto it = states_.find(kind);
    return it == states_.end() ? MCPConfigState::notInstalled() : it->second;
}

std::optional<QString> MCPSetupController::result(MCPClientKind kind) const {
    const auto it = results_.find(kind);
    if (it == results_.end()) return std::nullopt;
    return it->second;
}

// Everything that reads options_ happens before the task starts, on the caller's thread. The task
// sees only the copies it captures and never touches members; the members change in the finished
// handler.
void MCPSetupController::scan() {
    // The handler keeps the number of its own run. If scans 1 and 2 overlap, generation_ is 2 when
    // scan 1 ends, so its result is dropped whichever finishes first, and scanned is emitted once,
    // for scan 2.
    const unsigned generation = ++generation_;
    const std::string server = serverOrExpected().toStdString();
    const MCPProbe probe = options_.probe ? *options_.probe : MCPProbe::live();
    const std::string systemRoot = options_.systemRoot;
    auto* watcher = new QFutureWatcher<Detection>(this);
    // Connected before setFuture, so that a task which ends at once cannot finish unnoticed.
    connect(watcher, &QFutureWatcher<Detection>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != generation_) return; // a newer detection will answer
        Detection found = watcher->result();
        clients_ = std::move(found.clients);
        states_ = std::move(found.states);
        scanned_ = true;
        Q_EMIT scanned();
    });
    watcher->setFuture(QtConcurrent::run([server, probe, systemRoot] {
        Detection found;
        found.clients = MCPClients::detect(server, probe, systemRoot);
        for (const auto& client : found.clients) found.states[client.kind] = MCPClients::state(client);
        return found;
    }));
}

bool MCPSetupController::perform(const Pending& pending) {
    // A tool that was not found is run by the user, in a terminal.
    if (busy_ || pending.client.method.asManual()) return false;
    const auto path = server();
    // A removal goes ahead without a server, since it only takes the entry out; serverOrExpected
    // then supplies the path that operate still asks for.
    if (pending.install && !path) {
        results_[pending.client.kind] = missingServerText();
        Q_EMIT finished(pending.client.kind, false);
        return false;
    }
    // Set before the signal and before the task starts, so a slot on busyChanged sees the client
    // as busy and a second perform is refused.
    busy_ = pending.client.kind;
    Q_EMIT busyChanged();
    const std::string serverText = serverOrExpected().toStdString();
    const double timeout = options_.commandTimeoutSeconds;
    const std::string ledger =
        options_.ledger.isEmpty() ? MCPFileInstaller::defaultLedger() : options_.ledger.toStdString();
    auto* watcher = new QFutureWatcher<Work>(this);
    connect(watcher, &QFutureWatcher<Work>::finished, this, [this, watcher, pending] {
        watcher->deleteLater();
        const Work done = watcher->result();
        store(pending, Outcome{done.ok, done.message, done.target});
    });
    watcher->setFuture(QtConcurrent::run(
        [pending, serverText, timeout, ledger] { return operate(pending, serverText, timeout, ledger); }));
    return true;
}

// Runs on the controller's thread once the task has ended, for successes and failures alike. The
// result, the state and busy_ are all updated before either signal, so a slot on finished can read
// them and may start the next operation.
void MCPSetupController::store(const Pending& pending, const Outcome& outcome) {
    const MCPClient& client = pending.client;
    const QString name = q(MCPClients::displayName(client.kind));
    ActionLog::write(LogEntry::make(
        Time::now(), ActionLog::key(pending.install ? ActionLog::Action::installMCP : ActionLog::Action::removeMCP),
        name + ": " + outcome.target, 0,
        ActionLog::key(outcome.ok ? ActionLog::Outcome::done : ActionLog::Outcome::failed)));
    // The text is built from up to three parts. A file install with a backup reads "Xong. Sao lưu:
    // <path>", followed by the hint to reopen the client if it needs one; a failure gets "Lỗi:"
    // and its message, without the hint.
    QString text =
        outcome.ok ? QCoreApplication::translate("Tolvane", "Xong.") : QCoreApplication::translate("Tolvane", "Lỗi:");
    if (!outcome.message.isEmpty()) text += " " + outcome.message;
    if (outcome.ok && client.reopenHint)
        text += " " + QCoreApplication::translate("Tolvane", "Cần mở lại %1 để nhận thay đổi.").arg(name);
    results_[client.kind] = text;
    // Detected again rather than assumed from the outcome, because a failed or stopped command may
    // still have changed the client's configuration.
    states_[client.kind] = MCPClients::state(client);
    busy_.reset();
    Q_EMIT finished(client.kind, outcome.ok);
    Q_EMIT busyChanged();
}

// The installer's own errors carry a text meant for the user. Any other exception has only what(),
// which is read in the system's 8-bit encoding.
QString MCPSetupController::describe(const std::exception& error) {
    if (const auto* config = dynamic_cast<const MCPConfigError*>(&error))
        return QString::fromStdString(config->userText());
    return QString::fromLocal8Bit(error.what());
}

QString MCPSetupController::title(const Pending& pending) const {
    const QString name = q(MCPClients::displayName(pending.client.kind));
    return pending.install ? QCoreApplication::translate("Tolvane", "Cài Tolvane vào %1?").arg(name)
                           : QCoreApplication::translate("Tolvane", "Gỡ Tolvane khỏi %1?").arg(name);
}

// Mirrors the choice operate makes: a command client shows the command that will run, a file
// client the file and what changes in it. The two must stay in step, or the user confirms
// something other than what is done.
QString MCPSetupController::detail(const Pending& pending) const {
    const MCPClient& client = pending.client;
    if (const auto* command = client.method.asCommand())
        return QCoreApplication::translate("Tolvane", "Tolvane sẽ chạy lệnh chính thức của client:") + "\n" +
               q(MCPInstall::display(pending.install ? command->add : command->remove));
    const QString path = q(client.configFile);
    // Only a file that is there now is copied aside before the write; a new one has nothing to keep.
    const QString backup =
        QFileInfo::exists(path)
            ? "\n" + QCoreApplication::translate("Tolvane", "Tệp cũ được sao lưu thành %1.bak-tolvane-<giờ> trong cùng "
                                                            "thư mục. Phần khác của tệp giữ nguyên.")
                         .arg(QFileInfo(path).fileName())
            : QString();
    if (pending.install)
        return QCoreApplication::translate("Tolvane", "Thêm vào %1:").arg(path) + "\n" +
               q(MCPFileInstaller::preview(client, serverOrExpected().toStdString())) + backup;
    return QCoreApplication::translate("Tolvane", "Chỉ xoá mục \"tolvane\" trong %1.").arg(path) + backup;
}

QString MCPSetupController::expectedServerPath(const QString& executableFolder) {
    // cleanPath works on the text alone, so the path can be shown even when nothing is there:
    // /opt/tolvane/bin gives /opt/tolvane/libexec/tolvane/tolvane-mcp.
    return QDir::cleanPath(folderOr(executableFolder) + "/../libexec/tolvane/tolvane-mcp");
}

std::optional<QString> MCPSetupController::serverPath(const QString& executableFolder) {
    const QString installed = expectedServerPath(executableFolder);
    // The canonical path has its symbolic links resolved. It is asked for only after the check,
    // because Qt returns an empty string for a file that does not exist.
    if (executable(installed)) return QFileInfo(installed).canonicalFilePath();
    const QString beside = QDir::cleanPath(folderOr(executableFolder) + "/tolvane-mcp");
    if (executable(beside)) return beside;
    return std::nullopt;
}

} // namespace tolvane
