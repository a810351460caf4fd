// The MCP client setup view and its controller in a temporary HOME with real
// files and real child processes: a fake `claude` on PATH records the argument
// lists it gets, a fake that hangs is ended by the (shortened) time limit,
// Cursor's file is edited with a backup and the ledger and a later removal
// keeps what the user added, a missing server refuses installs, damaged
// configurations are never written, and pictures of the access settings.
#include "settings/AgentAccessSettings.hpp"
#include "settings/ClientIcon.hpp"
#include "settings/MCPClientsView.hpp"

#include "support/ShellTestSupport.hpp"
#include "platform/DataPaths.hpp"
#include "services/ActionLog.hpp"
#include "services/AppLanguage.hpp"
#include "services/MCPSetupController.hpp"
#include "setup/MCPInstall.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Theme.hpp"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTranslator>
#include <QToolButton>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace tolvane;

namespace {

// Creates missing parent folders first, so a test can name a deep path such as
// ~/.nvm/versions/node/... in one call. Old content is truncated. A failed QVERIFY here leaves
// only this helper; the calling test is marked failed but runs on.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // Without the execute bit QStandardPaths::findExecutable would pass over a fake tool and the
    // client would look as if it had no command.
    if (executable) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A file that can't be opened reads as empty bytes, the same as an empty file, so check for
// existence with QFile::exists when the difference matters.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The parser throws on damaged JSON, and on the empty text that readFile gives for a missing file.
// Use it only where the file must exist and be valid.
nlohmann::json readJSON(const QString& path) { return nlohmann::json::parse(readFile(path).toStdString()); }

// Records each call as one line of bracketed arguments, then edits
// ~/.claude.json the way the real tool would.
const QByteArray recordingClaude = R"(#!/bin/sh
for a in "$@"; do printf '[%s]' "$a"; done >> "$HOME/claude-calls"
echo >> "$HOME/claude-calls"
case "$2" in
  add) printf '{"mcpServers":{"tolvane":{"command":"x","args":[]}}}' > "$HOME/.claude.json" ;;
  remove) printf '{"mcpServers":{}}' > "$HOME/.claude.json" ;;
esac
)";

// The line printed before the sleep gives hungCommandEndsWithError some output to look for in the
// error. exec puts sleep in the shell's place, so ending the started process ends the sleep too
// and leaves no orphan behind.
const QByteArray hangingClaude = "#!/bin/sh\necho starting\nexec sleep 300\n";

} // namespace

// Each test builds its own Monitor, MCPSetupController and view over one shared temporary HOME,
// then drives them through widget object names. What a test leaves in HOME is visible to the next
// one unless cleanup() or the test itself removes it.
class MCPClientsViewTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Kept apart from HOME, so the settings file never lies among the client folders that the
    // tests create and delete.
    QTemporaryDir settings_;
    QTemporaryDir systemRoot_; // no applications installed system-wide
    QString bin_;
    QString server_;

    QString home() const { return home_.path(); }

    // The shared setup of the controller. The callbacks capture this and read server_ when they
    // are called, so initTestCase has to fill it in first. A test that needs another server
    // replaces the two callbacks on the returned copy.
    MCPSetupController::Options options(double timeout = 30) {
        MCPSetupController::Options o;
        o.probe = MCPProbe::fake(home().toStdString(), {});
        // Searches the PATH of this process at the time of the call, so a script that a test has
        // just put in bin_ is found without rebuilding the options. Not found is nullopt, not an
        // empty string.
        o.probe->which = [](const std::string& name) -> std::optional<std::string> {
            const QString found = QStandardPaths::findExecutable(QString::fromStdString(name));
            if (found.isEmpty()) return std::nullopt;
            return found.toStdString();
        };
        // Points at an empty folder in place of "/", so desktop entries installed on the machine
        // can't change which clients are detected.
        o.systemRoot = systemRoot_.path().toStdString();
        o.server = [this] { return std::optional<QString>(server_); };
        o.expectedServer = [this] { return server_; };
        o.commandTimeoutSeconds = timeout;
        return o;
    }

    // Finds a client's row by its "kind" property. Search again after every scan and don't keep
    // the pointer, because a scan draws the rows anew. Null means the client isn't listed.
    static QWidget* row(QWidget& view, const QString& kind) {
        for (auto* r : view.findChildren<QWidget*>("clientRow"))
            if (r->property("kind").toString() == kind) return r;
        return nullptr;
    }
    // An unlisted client gives an empty text rather than a crash, so QTRY_COMPARE can poll this
    // from before the first scan has produced any rows.
    static QString pill(QWidget& view, const QString& kind) {
        auto* r = row(view, kind);
        return r ? r->findChild<StatusPill*>("clientPill")->text() : QString();
    }
    // Null has two meanings: no such row, or a row that offers no action, as for an unreadable
    // file or a tool that wasn't found. Tests that expect no button therefore check the row's pill
    // or note as well.
    static QPushButton* button(QWidget& view, const QString& kind) {
        auto* r = row(view, kind);
        return r ? r->findChild<QPushButton*>("clientAction") : nullptr;
    }
    // Empty both when the row is missing and when it has no result yet, so this too can be polled
    // while a command runs.
    static QString result(QWidget& view, const QString& kind) {
        auto* r = row(view, kind);
        auto* label = r ? r->findChild<QLabel*>("clientResult") : nullptr;
        return label ? label->text() : QString();
    }
    // Presses the row's button and answers the dialog.
    static void confirm(MCPClientsView& view, const QString& kind, bool accept) {
        QPushButton* action = button(view, kind);
        // A failure here returns from confirm() only. The test carries on and fails again at its
        // next comparison.
        QVERIFY(action && action->isEnabled());
        action->click();
        QTRY_VERIFY(view.confirmation());
        // With no active modal widget the expected name stands in and the check passes. It fails
        // only when some other modal dialog is in front, which would take the click's place.
        QCOMPARE(QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName() : "mcpConfirm",
                 QString("mcpConfirm"));
        view.confirmation()->findChild<QPushButton*>(accept ? "confirmAction" : "confirmCancel")->click();
        // Waits until the view has let go of the box; otherwise a second confirm() right after
        // this one could pick up the old dialog.
        QTRY_VERIFY(!view.confirmation());
    }

    // The confirmation's message as read: without the invisible marks that set where its paths break.
    static QString detail(QMessageBox* box) {
        // U+200B allows a line break and U+2060 forbids one. Neither is visible, but both would
        // make a comparison with a plain path fail.
        return box->informativeText().remove(QChar(0x200B)).remove(QChar(0x2060));
    }

    Monitor::Sources sources() { return shelltest::sources(home(), settings_.path() + "/Tolvane.conf"); }

  private Q_SLOTS:
    // Runs once, before any Monitor or controller exists, since the environment set here decides
    // which folders they use and is inherited by the child processes. Without a session bus
    // address the test doesn't reach the desktop's own bus.
    void initTestCase() {
        qputenv("HOME", home().toUtf8());
        qunsetenv("TOLVANE_MEASUREMENTS_DIR");
        qunsetenv("TOLVANE_AGENTS_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        bin_ = home() + "/bin";
        QDir().mkpath(bin_);
        // The fake folder goes in front, so a fake `claude` wins over a real one. The rest of PATH
        // stays, because the scripts still need tools such as sleep.
        qputenv("PATH", (bin_ + ":" + qgetenv("PATH")).toUtf8());
        // A folder with a space: the path stays one argument.
        server_ = home() + "/my tools/tolvane-mcp";
        writeFile(server_, "#!/bin/sh\n", true);
    }

    // Qt Test calls this after each test function and each data row. Removing something that was
    // never made does no harm, as the results are ignored. The action log isn't cleared here, so
    // tests compare its size with a count taken earlier or look only at the newest entry.
    void cleanup() {
        QFile::remove(bin_ + "/claude");
        QFile::remove(home() + "/.claude.json");
        QFile::remove(home() + "/claude-calls");
        QDir(home() + "/.cursor").removeRecursively();
        QDir(home() + "/.gemini").removeRecursively();
        QDir(home() + "/.nvm").removeRecursively();
        QFile::remove(QString::fromStdString(platform::DataPaths::dataFolder()) + "/mcp-installs.json");
    }

    // The state column holds the number of an MCPConfigState::Kind: 2 is installed, 1 not
    // installed and 0 unreadable. Reordering that enum would break these rows.
    void statusPill_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("connected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("installed, none connected") << 2 << 0 << "Đã cài"
                                                   << "blue";
        QTest::newRow("installed, two connected") << 2 << 2 << "Đã kết nối · 2"
                                                  << "green";
        // Three connected agents don't matter here. The count shows only when the configuration
        // has the server, so the pill still reads "Chưa cài"; the unreadable row checks the same
        // with one connected.
        QTest::newRow("not installed") << 1 << 3 << "Chưa cài"
                                       << "secondaryText";
        QTest::newRow("unreadable") << 0 << 1 << "Lỗi"
                                    << "orange";
    }
    void statusPill() {
        QFETCH(int, state);
        QFETCH(int, connected);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        // Only the unreadable state carries an error code; for the other two the optional stays
        // empty.
        const auto status = MCPClientsView::status(
            MCPConfigState{MCPConfigState::Kind(state),
                           state == 0 ? std::optional(MCPConfigErrorCode::corrupt) : std::nullopt},
            connected);
        QCOMPARE(status.text, text);
        QCOMPARE(status.colour, Theme::colour(colour.toStdString()));
    }

    // With no client folder in HOME the scan ends with an empty list, and the view must show its
    // note instead of rows.
    void noClientFound() {
        Monitor monitor(sources());
        MCPSetupController controller(options());
        MCPClientsView view(monitor, controller);
        // Uses isHidden() because the view isn't shown yet: isVisible() would be false for every
        // child, while isHidden() tells whether the widget itself was hidden.
        QVERIFY(!view.findChild<QWidget*>("scanProgress")->isHidden());
        view.show();
        QTRY_VERIFY(controller.isScanned());
        QVERIFY(view.findChild<QWidget*>("scanProgress")->isHidden());
        QVERIFY(!view.findChild<QLabel*>("noClients")->isHidden());
        QVERIFY(view.findChildren<QWidget*>("clientRow").isEmpty());
    }

    void claudeCommandInstallAndRemove() {
        writeFile(bin_ + "/claude", recordingClaude, true);
        Monitor monitor(sources());
        MCPSetupController controller(options());
        // On the heap because it is deleted below while the controller lives on.
        auto* view = new MCPClientsView(monitor, controller);
        view->show();
        QTRY_COMPARE(pill(*view, "claudeCode"), QString("Chưa cài"));
        QCOMPARE(button(*view, "claudeCode")->text(), QString("Cài"));
        // A baseline, since earlier tests may have logged already. The limit of 1000 has to stay
        // above the number of entries, or the later +1 and +2 would be cut off.
        const auto logged = ActionLog::read(1000).size();

        // Cancelling runs nothing and logs nothing.
        confirm(*view, "claudeCode", false);
        QVERIFY(!QFile::exists(home() + "/claude-calls"));
        QCOMPARE(ActionLog::read(1000).size(), logged);

        button(*view, "claudeCode")->click();
        QTRY_VERIFY(view->confirmation());
        // The quotes belong to the displayed command only. The process gets the path as one bare
        // argument, as the recorded calls show further down.
        const QString quoted = "'" + server_ + "'";
        QCOMPARE(view->confirmation()->text(), QString("Cài Tolvane vào Claude Code?"));
        QCOMPARE(detail(view->confirmation()), "Tolvane sẽ chạy lệnh chính thức của client:\n" + bin_ +
                                                   "/claude mcp add --transport stdio --scope user tolvane -- " +
                                                   quoted);
        view->confirmation()->findChild<QPushButton*>("confirmAction")->click();
        QTRY_COMPARE(pill(*view, "claudeCode"), QString("Đã cài"));
        QCOMPARE(result(*view, "claudeCode"), QString("Xong. Cần mở lại Claude Code để nhận thay đổi."));
        QCOMPARE(button(*view, "claudeCode")->text(), QString("Gỡ"));
        auto log = ActionLog::read(1000);
        // One entry more than before: the cancelled attempt left none. front() is the newest
        // entry.
        QCOMPARE(log.size(), logged + 1);
        QCOMPARE(log.front().action, QString("Cài MCP"));
        QCOMPARE(log.front().outcome, QString("Xong"));
        QCOMPARE(log.front().target,
                 "Claude Code: " + bin_ + "/claude mcp add --transport stdio --scope user tolvane -- " + quoted);

        // The removal finishes after its view is gone: still logged and stored.
        confirm(*view, "claudeCode", true);
        // The command belongs to the controller, so deleting the view must neither stop it nor
        // lose its result.
        delete view;
        // busy() holds the client whose command is running and is empty again when it has ended.
        // With the view gone it is the only thing left to wait on.
        QTRY_VERIFY(!controller.busy());
        log = ActionLog::read(1000);
        QCOMPARE(log.size(), logged + 2);
        QCOMPARE(log.front().action, QString("Gỡ MCP"));
        QCOMPARE(log.front().outcome, QString("Xong"));
        // Exactly two calls, in order, which also proves that the cancelled dialog ran nothing.
        // The server path stands in a single pair of brackets in spite of its space, and "--"
        // comes before it so that the client doesn't read it as an option.
        QCOMPARE(readFile(home() + "/claude-calls"), ("[mcp][add][--transport][stdio][--scope][user][tolvane][--][" +
                                                      server_ + "]\n[mcp][remove][--scope][user][tolvane]\n")
                                                         .toUtf8());
        // This view is never shown, so it starts no scan of its own. Its pill and result are right
        // at once because the controller keeps both the detected clients and the last outcome.
        MCPClientsView again(monitor, controller);
        QCOMPARE(pill(again, "claudeCode"), QString("Chưa cài"));
        QCOMPARE(result(again, "claudeCode"), QString("Xong. Cần mở lại Claude Code để nhận thay đổi."));
    }

    // A command that never returns must be ended at the time limit, give both buttons back and
    // leave an error in the row and in the log.
    void hungCommandEndsWithError() {
        writeFile(bin_ + "/claude", hangingClaude, true);
        writeFile(home() + "/.cursor/keep", ""); // a second row, to see its button held too
        Monitor monitor(sources());
        MCPSetupController controller(options(0.5));
        MCPClientsView view(monitor, controller);
        view.show();
        QTRY_COMPARE(pill(view, "claudeCode"), QString("Chưa cài"));
        confirm(view, "claudeCode", true);
        // This and the checks after it don't wait: they have to run within the half second before
        // the command is ended.
        QVERIFY(controller.busy() == MCPClientKind::claudeCode);
        QVERIFY(!button(view, "claudeCode")->isEnabled());
        // Only one command may run at a time, so the other client's button is held as well, while
        // the progress mark appears only in the row that is working.
        QVERIFY(!button(view, "cursor")->isEnabled());
        QVERIFY(row(view, "claudeCode")->findChild<QWidget*>("clientProgress"));
        QVERIFY(!row(view, "cursor")->findChild<QWidget*>("clientProgress"));
        // 15 seconds in place of the usual 5 leaves a slow machine time to end the process and
        // report it.
        QTRY_VERIFY_WITH_TIMEOUT(result(view, "claudeCode").startsWith("Lỗi: "), 15000);
        // What the command printed before it was ended is part of the error message.
        QVERIFY(result(view, "claudeCode").contains("starting"));
        QVERIFY(button(view, "claudeCode")->isEnabled());
        QVERIFY(button(view, "cursor")->isEnabled());
        // The hanging fake never writes ~/.claude.json, so the client still counts as not
        // installed.
        QCOMPARE(pill(view, "claudeCode"), QString("Chưa cài"));
        const auto log = ActionLog::read(1);
        QCOMPARE(log.front().action, QString("Cài MCP"));
        QCOMPARE(log.front().outcome, QString("Lỗi"));
    }

    // Cursor has no command to run: the controller edits its JSON file directly. This follows the
    // file through install, an edit by the user and removal.
    void cursorFileInstallThenRemovalKeepsOtherServer() {
        const QString file = home() + "/.cursor/mcp.json";
        // Valid JSON with a key of the user's and no mcpServers table, so the install has to
        // create the table and leave "theme" as it was.
        writeFile(file, "{\n  \"theme\": \"dark\"\n}\n");
        Monitor monitor(sources());
        MCPSetupController controller(options());
        MCPClientsView view(monitor, controller);
        view.show();
        QTRY_COMPARE(pill(view, "cursor"), QString("Chưa cài"));
        button(view, "cursor")->click();
        QTRY_VERIFY(view.confirmation());
        QVERIFY(detail(view.confirmation()).startsWith("Thêm vào " + file + ":\n\"tolvane\": "));
        QVERIFY(detail(view.confirmation())
                    .endsWith("Tệp cũ được sao lưu thành mcp.json.bak-tolvane-<giờ> trong cùng thư mục. Phần khác của "
                              "tệp giữ nguyên."));
        view.confirmation()->findChild<QPushButton*>("confirmAction")->click();
        QTRY_COMPARE(pill(view, "cursor"), QString("Đã cài"));

        auto json = readJSON(file);
        // The JSON holds the bare path without shell quotes, even though it contains a space.
        QCOMPARE(json.at("mcpServers").at("tolvane").at("command").get<std::string>(), server_.toStdString());
        QCOMPARE(json.at("theme").get<std::string>(), std::string("dark"));
        // The backup's name ends in a time the test can't know, so it is found by pattern. There
        // must be exactly one after a single install.
        const auto backups = QDir(home() + "/.cursor").entryList({"mcp.json.bak-tolvane-*"}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        const QString backup = home() + "/.cursor/" + backups.front();
        // Compared byte for byte: the backup is a copy of the old file, not the same JSON written
        // out again.
        QCOMPARE(readFile(backup), QByteArray("{\n  \"theme\": \"dark\"\n}\n"));
        QCOMPARE(result(view, "cursor"), "Xong. Sao lưu: " + backup + " Cần mở lại Cursor để nhận thay đổi.");
        // The ledger lives in Tolvane's data folder, not beside the client's file. It is enough
        // here that it mentions the edited file.
        const auto ledger = readJSON(QString::fromStdString(platform::DataPaths::dataFolder()) + "/mcp-installs.json");
        QVERIFY(ledger.dump().find("mcp.json") != std::string::npos);
        QCOMPARE(ActionLog::read(1).front().target, "Cursor: " + file);

        // The user adds a server of their own; removing ours keeps it, its table and the file.
        json["mcpServers"]["other"] = {{"command", "/usr/bin/other"}};
        // Writes the whole file anew with other spacing, so the removal can't depend on finding
        // the bytes that the install wrote.
        writeFile(file, QByteArray::fromStdString(json.dump(2)));
        confirm(view, "cursor", true);
        QTRY_COMPARE(pill(view, "cursor"), QString("Chưa cài"));
        // Removal changes the user's file too, so it also makes a backup first.
        QVERIFY(result(view, "cursor").startsWith("Xong. Sao lưu: "));
        json = readJSON(file);
        QVERIFY(!json.at("mcpServers").contains("tolvane"));
        QCOMPARE(json.at("mcpServers").at("other").at("command").get<std::string>(), std::string("/usr/bin/other"));
        QCOMPARE(json.at("theme").get<std::string>(), std::string("dark"));
        QCOMPARE(ActionLog::read(1).front().action, QString("Gỡ MCP"));
        QCOMPARE(ActionLog::read(1).front().outcome, QString("Xong"));
    }

    // A file that is not there yet is not promised a backup; the box is wide
    // enough for a path, and at any width its lines end between words or
    // after a slash, never inside a folder's name (nor at its hyphens).
    void confirmationWording_data() {
        QTest::addColumn<bool>("exists");
        QTest::newRow("no file yet") << false;
        QTest::newRow("a file to keep") << true;
    }
    void confirmationWording() {
        QFETCH(bool, exists);
        const QString file = home() + "/.cursor/mcp.json";
        // Any file in ~/.cursor makes the folder exist, and that is enough for Cursor to be listed
        // without an mcp.json.
        writeFile(home() + "/.cursor/keep", "");
        if (exists) writeFile(file, "{}");
        Monitor monitor(sources());
        MCPSetupController controller(options());
        MCPClientsView view(monitor, controller);
        view.show();
        QTRY_COMPARE(pill(view, "cursor"), QString("Chưa cài"));
        button(view, "cursor")->click();
        // Waits for the box to be visible as well, because its width and its label's width are
        // used below and are settled only once it is shown.
        QTRY_VERIFY(view.confirmation() && view.confirmation()->isVisible());
        QMessageBox* box = view.confirmation();
        QVERIFY(detail(box).startsWith("Thêm vào " + file + ":\n\"tolvane\": "));
        // One comparison covers both rows: the backup sentence must be there when the file exists
        // and absent when it doesn't.
        QCOMPARE(detail(box).contains("Tệp cũ được sao lưu thành mcp.json.bak-tolvane-<giờ> trong cùng thư mục."),
                 exists);
        QVERIFY2(box->width() >= 440, qPrintable(QString::number(box->width())));
        // This is the object name Qt itself gives the label with the informative text.
        auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
        // Two widths narrower than the box and the real one, so the break rule is tested with
        // other wraps than the one on screen.
        for (int width : {260, 340, label->width()}) {
            // QTextLayout lays out one paragraph, so the text is split at its line ends first. The
            // invisible marks stay in, because they are what is being tested.
            for (const QString& paragraph : label->text().split('\n')) {
                QTextLayout layout(paragraph, label->font());
                QTextOption option;
                option.setWrapMode(QTextOption::WordWrap);
                layout.setTextOption(option);
                layout.beginLayout();
                QList<int> ends;
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(width);
                    // The offset just past the line's last character, trailing space included. If
                    // "ab cd" wraps after the space, the first line starts at 0 with length 3, so
                    // the end is 3 and the character before it, at 2, is the space.
                    ends << line.textStart() + line.textLength();
                }
                layout.endLayout();
                // The last line ends because the paragraph does, not because of a break, so its
                // final character may be anything.
                ends.removeLast();
                for (int end : ends) {
                    const QChar last = paragraph.at(end - 1);
                    // A line may end at a space or at the zero-width mark that follows a slash.
                    // Any other last character means that a name was split.
                    QVERIFY2(last == ' ' || last == QChar(0x200B),
                             qPrintable(QString("at %1 px: \"%2\" breaks after \"%3\"")
                                            .arg(width)
                                            .arg(QString(paragraph).remove(QChar(0x200B)).remove(QChar(0x2060)),
                                                 paragraph.left(end))));
                }
            }
        }
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        QVERIFY(box->grab().save(
            QStringLiteral(TOLVANE_BINARY_DIR "/screens/mcp-confirm-%1.png").arg(exists ? "with-backup" : "new-file")));
        // Cancels, so nothing is written, and waits for the box to go before the view is
        // destroyed.
        box->findChild<QPushButton*>("confirmCancel")->click();
        QTRY_VERIFY(!view.confirmation());
    }

    // Without a server there is nothing to install, so the button is disabled and the controller
    // refuses too. Removal needs only the client's file and has to go on working.
    void missingServerRefusesInstall() {
        writeFile(home() + "/.cursor/keep", "");
        auto o = options();
        // An empty optional says the server wasn't found. expectedServer then supplies the path
        // that the refusal names.
        o.server = [] { return std::optional<QString>(); };
        o.expectedServer = [] { return QString("/nowhere/libexec/tolvane/tolvane-mcp"); };
        Monitor monitor(sources());
        MCPSetupController controller(o);
        MCPClientsView view(monitor, controller);
        view.show();
        QTRY_COMPARE(pill(view, "cursor"), QString("Chưa cài"));
        const QString refusal = "Không tìm thấy tolvane-mcp tại /nowhere/libexec/tolvane/tolvane-mcp. Không cài được.";
        QVERIFY(!view.findChild<QLabel*>("serverMissing")->isHidden());
        QCOMPARE(view.findChild<QLabel*>("serverMissing")->text(), refusal);
        QVERIFY(!button(view, "cursor")->isEnabled());
        const auto logged = ActionLog::read(1000).size();
        // False means refused before anything started, so there is nothing to wait for and no log
        // entry. The refusal still appears as the row's result.
        QVERIFY(!controller.perform({controller.clients().front(), true}));
        QCOMPARE(result(view, "cursor"), refusal);
        QVERIFY(!QFile::exists(home() + "/.cursor/mcp.json"));
        QCOMPARE(ActionLog::read(1000).size(), logged);

        // Removal still works.
        writeFile(home() + "/.cursor/mcp.json",
                  R"({"mcpServers":{"tolvane":{"command":"/old/tolvane-mcp","args":[]}}})");
        view.hide();
        view.show(); // each appearance detects again
        QTRY_COMPARE(pill(view, "cursor"), QString("Đã cài"));
        confirm(view, "cursor", true);
        QTRY_COMPARE(pill(view, "cursor"), QString("Chưa cài"));
        QCOMPARE(ActionLog::read(1).front().outcome, QString("Xong"));
    }

    // Two kinds of damage with different messages: text that doesn't parse, and valid JSON in
    // which mcpServers is a list instead of an object.
    void damagedConfigurationIsNeverWritten_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("{\"mcpServers\": {")
                                  << "Tệp cấu hình hỏng hoặc không phải JSON thường. Không ghi gì.";
        QTest::newRow("servers not an object")
            << QByteArray(R"({"mcpServers": ["tolvane"]})") << "Mục mcpServers trong tệp có dạng lạ. Không ghi gì.";
    }
    void damagedConfigurationIsNeverWritten() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        const QString file = home() + "/.cursor/mcp.json";
        writeFile(file, text);
        Monitor monitor(sources());
        MCPSetupController controller(options());
        MCPClientsView view(monitor, controller);
        view.show();
        QTRY_COMPARE(pill(view, "cursor"), QString("Lỗi"));
        // The row offers no action at all, not just a disabled button, and shows a note in its
        // place.
        QVERIFY(!button(view, "cursor"));
        QVERIFY(row(view, "cursor")->findChild<QLabel*>("unreadableNote"));
        // Even when asked directly, the installer refuses and says why.
        QVERIFY(controller.perform({controller.clients().front(), true}));
        QTRY_VERIFY(!controller.busy());
        QCOMPARE(result(view, "cursor"), "Lỗi: " + message);
        QCOMPARE(readFile(file), text);
        // No backup either: the file is refused before any step of writing begins.
        QCOMPARE(QDir(home() + "/.cursor").entryList({"mcp.json.bak-tolvane-*"}, QDir::Files).size(), 0);
        QCOMPARE(ActionLog::read(1).front().outcome, QString("Lỗi"));
    }

    // Looks up desktop entries under two roots, the user's ~/.local/share/applications and
    // usr/share/applications below the system root. The temporary folders stand in for both, so
    // the machine's real entries play no part.
    void clientIconFromDesktopEntries() {
        const QString system = systemRoot_.path();
        // Checked while both folders are still empty, so the later hits must come from the files
        // written here.
        QCOMPARE(ClientIcon::entry(MCPClientKind::cursor, home(), system), std::nullopt);
        writeFile(system + "/usr/share/applications/cursor.desktop", "[Desktop Entry]\nName=Cursor\n");
        QCOMPARE(ClientIcon::entry(MCPClientKind::cursor, home(), system),
                 system + "/usr/share/applications/cursor.desktop");
        // The user's own entry comes first; Claude Code shows the Claude app's icon.
        writeFile(home() + "/.local/share/applications/claude.desktop", "[Desktop Entry]\nName=Claude\n");
        QCOMPARE(ClientIcon::entry(MCPClientKind::claudeCode, home(), system),
                 home() + "/.local/share/applications/claude.desktop");
        QCOMPARE(ClientIcon::entry(MCPClientKind::geminiCLI, home(), system), std::nullopt);
        // A client without a desktop entry is drawn as a tile. The icons are made while
        // claude.desktop is still in the temporary home, so the files are removed only afterwards.
        QVERIFY(ClientIcon(MCPClientKind::geminiCLI).isTile());
        QVERIFY(!ClientIcon(MCPClientKind::claudeDesktop).isTile());
        // cleanup() doesn't cover these two files, and an entry left behind could make Cursor or
        // Claude look installed to a later test.
        QFile::remove(system + "/usr/share/applications/cursor.desktop");
        QFile::remove(home() + "/.local/share/applications/claude.desktop");
    }

    // Clients that the app doesn't set up itself get a text to paste. The section starts folded
    // and its buttons copy what MCPInstall builds for the current server path.
    void snippetsAreCopied() {
        Monitor monitor(sources());
        MCPSetupController controller(options());
        MCPClientsView view(monitor, controller);
        view.show();
        auto* others = view.findChild<QWidget*>("otherClients");
        QVERIFY(others->isHidden());
        view.findChild<QToolButton*>("othersToggle")->click();
        QVERIFY(!others->isHidden());
        const auto labels = view.findChildren<QLabel*>("snippetLabel");
        // No client is listed in this test, so every snippet label found belongs to the folded
        // section and the indexes below are its order.
        QCOMPARE(labels.size(), 2);
        QVERIFY(labels[1]->text().endsWith("Claude Desktop: ~/.config/Claude/claude_desktop_config.json"));
        const auto copies = view.findChildren<QPushButton*>("copySnippet");
        // A known text first, so a button that copies nothing is noticed. The second copy is told
        // from the first because the two snippets differ.
        QGuiApplication::clipboard()->setText("old");
        copies[0]->click();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromStdString(MCPInstall::codexSnippet(server_.toStdString())));
        copies[1]->click();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromStdString(MCPInstall::jsonSnippet(server_.toStdString())));
    }

    // Installed through nvm, whose folder a desktop session's PATH lacks:
    // Claude Code is found there; Gemini CLI, whose tool is nowhere, is still
    // listed, with the exact line to run in a terminal and a button to copy it.
    void aClientWithoutItsToolShowsTheLineToRunInATerminal() {
        // PATH still holds the machine's own folders behind the fake one, and a real gemini there
        // would turn the row into an ordinary one with a button.
        if (!QStandardPaths::findExecutable("gemini").isEmpty()) QSKIP("a real gemini is on PATH");
        writeFile(home() + "/.claude.json", "{}");
        writeFile(home() + "/.gemini/settings.json", "{}");
        // Only under ~/.nvm and not in bin_, so the PATH search can't find this one.
        writeFile(home() + "/.nvm/versions/node/v20.1.0/bin/claude", recordingClaude, true);
        Monitor monitor(sources());
        MCPSetupController controller(options());
        QScrollArea frame;
        frame.setWidgetResizable(true);
        // The scroll area takes ownership of the view and is declared after the controller, so the
        // view is destroyed before the controller and Monitor it refers to.
        auto* view = new MCPClientsView(monitor, controller);
        frame.setWidget(view);
        frame.resize(720, 480);
        frame.show();
        QTRY_COMPARE(pill(*view, "geminiCLI"), QString("Chưa cài"));
        QCOMPARE(pill(*view, "claudeCode"), QString("Chưa cài"));
        QVERIFY(button(*view, "claudeCode"));
        QVERIFY(!row(*view, "claudeCode")->findChild<QWidget*>("terminalCommand"));
        QVERIFY(!button(*view, "geminiCLI")); // the app can't run a tool it did not find

        const QString server = "'" + server_ + "'"; // a path with a space, quoted for the shell
        // Looks the row up on every call, because the scans below replace it. A row without the
        // block gives an empty text.
        auto command = [&] {
            auto* block = row(*view, "geminiCLI")->findChild<QWidget*>("terminalCommand");
            return block ? block->findChild<QLabel*>("snippetCode")->text() : QString();
        };
        QCOMPARE(command(), "gemini mcp add -s user tolvane " + server);
        auto* label = row(*view, "geminiCLI")->findChild<QLabel*>("snippetLabel");
        QCOMPARE(label->text(),
                 QString("Không tìm thấy lệnh gemini trên máy này. Chạy lệnh sau trong terminal để cài:"));
        QGuiApplication::clipboard()->setText("old");
        row(*view, "geminiCLI")->findChild<QPushButton*>("copyCommand")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), "gemini mcp add -s user tolvane " + server);
        // Claude Code comes first in the list and Gemini CLI second. Asked directly, the
        // controller refuses as well, since it has no tool to run.
        QVERIFY(!controller.perform({controller.clients()[1], true}));

        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        for (auto [appearance, theme] :
             {std::pair{AppAppearance::light, "light"}, std::pair{AppAppearance::dark, "dark"}}) {
            AppAppearances::apply(appearance);
            // The spy must exist before the scan starts. wait() returns only for a signal that
            // arrives while it is waiting, so this relies on the scan finishing later, in the
            // event loop.
            QSignalSpy scanned(&controller, &MCPSetupController::scanned);
            controller.scan(); // rows drawn anew in this look
            QVERIFY(scanned.wait());
            for (const QSize size : {QSize(720, 480), QSize(980, 680)}) {
                frame.resize(size);
                // Lets the new size reach the layout before the picture is taken; otherwise grab()
                // could show the old arrangement.
                QApplication::processEvents();
                QVERIFY(frame.grab().save(
                    QStringLiteral(TOLVANE_BINARY_DIR "/screens/mcp-terminal-%1-%2.png").arg(theme).arg(size.width())));
            }
        }
        AppAppearances::apply(AppAppearance::system);
        // Installing a language doesn't change texts already set in the rows. The scan that
        // follows builds them again in English.
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::english));
        QSignalSpy scanned(&controller, &MCPSetupController::scanned);
        controller.scan();
        QVERIFY(scanned.wait());
        QCOMPARE(row(*view, "geminiCLI")->findChild<QLabel*>("snippetLabel")->text(),
                 QString("The gemini command wasn't found on this computer. To install, run this in a terminal:"));
        frame.resize(720, 480);
        QApplication::processEvents();
        QVERIFY(frame.grab().save(QStringLiteral(TOLVANE_BINARY_DIR "/screens/mcp-terminal-en-720.png")));
        // A translator is taken out of use before it is deleted. The texts must be Vietnamese
        // again afterwards, since the rest of this test and the later ones compare against them.
        for (auto* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese));

        // Once the user ran it, the next look offers the line that removes it.
        writeFile(home() + "/.gemini/settings.json", R"({"mcpServers":{"tolvane":{"command":"x","args":[]}}})");
        controller.scan();
        QTRY_COMPARE(pill(*view, "geminiCLI"), QString("Đã cài"));
        // The removal line names no server path: the client needs only the entry's name.
        QCOMPARE(command(), QString("gemini mcp remove -s user tolvane"));
        QVERIFY(row(*view, "geminiCLI")->findChild<QLabel*>("snippetLabel")->text().endsWith("để gỡ:"));
    }

    // Takes one picture of the whole access page per appearance, with Claude Code already
    // installed, Cursor installed during the pass and the section for other clients unfolded.
    void pictures() {
        writeFile(bin_ + "/claude", recordingClaude, true);
        writeFile(home() + "/.claude.json", R"({"mcpServers":{"tolvane":{"command":"x","args":[]}}})");
        writeFile(home() + "/.cursor/mcp.json", "{}");
        writeFile(home() + "/.codex/config.toml", "[mcp_servers.other]\ncommand = \"x\"\n");
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        for (auto [appearance, name] :
             {std::pair{AppAppearance::light, "light"}, std::pair{AppAppearance::dark, "dark"}}) {
            AppAppearances::apply(appearance);
            Monitor monitor(sources());
            MCPSetupController controller(options());
            QScrollArea frame;
            frame.setWidgetResizable(true);
            // A fixed clock, so that times on the page don't differ from one run to the next.
            auto* settings = new AgentAccessSettings(monitor, &controller, [] { return TimePoint(1'800'000'000); });
            frame.setWidget(settings);
            frame.resize(640, 1100);
            frame.show();
            QTRY_COMPARE(pill(*settings, "cursor"), QString("Chưa cài"));
            // The helpers search any widget, but confirm() needs the view itself because it asks
            // it for the open dialog.
            confirm(*settings->findChild<MCPClientsView*>(), "cursor", true);
            QTRY_COMPARE(pill(*settings, "cursor"), QString("Đã cài"));
            settings->findChild<QToolButton*>("othersToggle")->click();
            QApplication::processEvents();
            QVERIFY(frame.grab().save(QString(TOLVANE_BINARY_DIR) + "/screens/agent-access-" + name + ".png"));
            // Puts Cursor back to not installed for the second pass. With the entry still there,
            // the wait for "Chưa cài" at the top of the loop would time out.
            QFile::remove(home() + "/.cursor/mcp.json");
            writeFile(home() + "/.cursor/mcp.json", "{}");
        }
        AppAppearances::apply(AppAppearance::system);
        // cleanup() leaves ~/.codex alone, so it is removed here, and the appearance goes back to
        // the system's.
        QDir(home() + "/.codex").removeRecursively();
    }
};

#include "support/AppTestMain.hpp"
// The class is defined in a .cpp file, so its moc output has to be included after it for the slots
// to be found.
TOLVANE_TEST_MAIN(MCPClientsViewTest)
#include "MCPClientsViewTest.moc"
