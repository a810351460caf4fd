// A kept item is never ticked for stopping, whichever page opens the quit
// confirmation: two real `sleep` children stand for orphaned servers, one of
// them kept on the free-RAM page; the dev-servers page's orphans button, the
// processes page's quit button over both rows and the free-RAM page's quit
// button over both (asked for as the tray's advice asks) each open the sheet
// in the main window, where the kept one is unticked and marked kept.
#include "support/PagesTestSupport.hpp"

#include "freeram/FreeRAMPage.hpp"
#include "running/DevServersPage.hpp"
#include "running/ProcessesPage.hpp"
#include "shell/MainWindow.hpp"

#include <QCheckBox>
#include <QDialog>
#include <QProcess>
#include <QPushButton>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {

// One live `sleep` process described twice, as a process row and as a dev server, both built from
// the same ProcessIdentity. That lets different pages list the same process under different ids.
struct Child {
    QProcess process;
    ProcessIdentity identity;
    ProcessRow row;
    DevServer server;

    bool start(const std::string& id) {
        process.start("sleep", {"300"});
        if (!process.waitForStarted()) return false;
        // The identity is read while the child is running, and a failed read fails the start, so
        // the row and server are never filled from an empty identity.
        const auto live = ProcessIdentity::read(int32_t(process.processId()));
        if (!live) return false;
        identity = live->first;
        row.pid = identity.pid;
        // The row id is the pid and start ticks joined by "@", with 0 when no ticks were read: pid
        // 4242 with ticks 98765 gives "4242@98765".
        row.id = std::to_string(identity.pid) + "@" + std::to_string(identity.ticks.value_or(0));
        row.name = "python3";
        row.footprint = 120 * MiB;
        // Seconds and microseconds are joined into one fractional value: 100 s and 250000 µs give
        // 100.25.
        row.startDate = double(identity.seconds) + double(identity.microseconds) / 1e6;
        row.startTicks = identity.ticks;
        server.id = id;
        server.pid = identity.pid;
        server.serverKind = "Python";
        server.command = "python3 script.py";
        // Drops the four characters of "dev:", so "dev:kept-script" becomes "kept-script". An id
        // shorter than four characters would throw here.
        server.projectName = id.substr(4);
        server.owner = DevServer::Owner::orphaned();
        server.processIdentities = {identity};
        server.footprint = 120 * MiB;
        return true;
    }
    // Kills and then waits, so the QProcess is not destroyed with its child still running.
    ~Child() {
        process.kill();
        process.waitForFinished();
    }
};

// Returns null when the sheet has no row for the id. The free-RAM case relies on that to show that
// the kept item was left out.
QWidget* sheetRow(QWidget& sheet, const QString& id) {
    for (auto* row : sheet.findChildren<QWidget*>("quitItem"))
        if (row->property("candidateId") == id) return row;
    return nullptr;
}

} // namespace

class KeptInSheetsTest : public QObject {
    Q_OBJECT
    Harness h_;
    // Both children are shared by every data row, so no row may really stop them.
    Child kept_;
    Child other_;
    std::unique_ptr<MainWindow> window_;

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(kept_.start("dev:kept-script"));
        QVERIFY(other_.start("dev:other-script"));
        h_.snapshot->devServers = {kept_.server, other_.server};
        h_.snapshot->processes = {kept_.row, other_.row};
        h_.make();
        h_.monitor->setShowWelcome(false);
        h_.monitor->keep(kept_.server.id, true);
        // Waits for the kept id to be present before analysing, so the analysis below runs with it
        // already set.
        QTRY_VERIFY(h_.monitor->keptIDs().count(kept_.server.id));
        h_.analyse();
        window_ = std::make_unique<MainWindow>(*h_.monitor);
        window_->resize(980, 680);
        window_->present();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanupTestCase() {
        // The window was built on a reference to the monitor, so it has to go first.
        window_.reset();
        h_.monitor.reset();
    }

    void keptItemsAreNeverTicked_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("dev servers' orphans") << int(Page::devServers);
        QTest::newRow("processes page") << int(Page::processes);
        QTest::newRow("free RAM") << int(Page::freeRAM);
    }
    void keptItemsAreNeverTicked() {
        QFETCH(int, page);
        h_.monitor->setPage(Page(page));
        QTRY_VERIFY(window_->page());
        // These are the ids the dev-servers and free-RAM pages use; the processes branch below
        // replaces them with its own.
        QString keptID = QString::fromStdString(kept_.server.id);
        QString otherID = QString::fromStdString(other_.server.id);
        if (Page(page) == Page::devServers) {
            auto* devServers = qobject_cast<DevServersPage*>(window_->page());
            QVERIFY(devServers);
            auto* orphans = devServers->findChild<QPushButton*>("stopOrphans");
            QTRY_VERIFY(orphans->isVisible());
            // The count of 2 includes the kept server: the button still offers it, and it is the
            // sheet that must leave it unticked.
            QCOMPARE(orphans->text(), QString("Dừng 2 mồ côi…"));
            orphans->click();
        } else if (Page(page) == Page::processes) {
            auto* processes = qobject_cast<ProcessesPage*>(window_->page());
            QVERIFY(processes);
            // The item was kept as "dev:kept-script", but this page hands it on as "pid:" plus the
            // row id, for example "pid:4242@98765". The checks below therefore need the kept mark
            // to follow the process, not the id string.
            processes->setSelection({kept_.row.id, other_.row.id});
            auto* quit = processes->findChild<QPushButton*>("quitButton");
            QTRY_VERIFY(quit->isEnabled());
            quit->click();
            keptID = QString::fromStdString("pid:" + kept_.row.id);
            otherID = QString::fromStdString("pid:" + other_.row.id);
        } else {
            QTRY_VERIFY(qobject_cast<FreeRAMPage*>(window_->page()));
            auto* freeRAM = qobject_cast<FreeRAMPage*>(window_->page());
            // Both ids are asked for, the kept one too, so its absence from the sheet is the
            // page's doing and not the request's.
            h_.monitor->setFreeRAMPreselect(std::set<std::string>{kept_.server.id, other_.server.id});
            QTRY_VERIFY(shown<QPushButton>(*freeRAM, "freeRAMQuit") &&
                        shown<QPushButton>(*freeRAM, "freeRAMQuit")->isEnabled());
            shown<QPushButton>(*freeRAM, "freeRAMQuit")->click();
        }
        QTRY_VERIFY(window_->quitSheet() && window_->quitSheet()->isVisible());
        QDialog* sheet = window_->quitSheet();
        QWidget* otherRow = sheetRow(*sheet, otherID);
        QVERIFY(otherRow);
        QVERIFY(otherRow->findChild<QCheckBox*>("quitItemCheck")->isChecked());
        QVERIFY(!otherRow->findChild<QWidget*>("quitItemKept"));
        // The free-RAM page leaves a kept item out of what it asks for; the
        // others list it, unticked and marked kept.
        QWidget* keptRow = sheetRow(*sheet, keptID);
        QCOMPARE(bool(keptRow), Page(page) != Page::freeRAM);
        if (keptRow) {
            QVERIFY(!keptRow->findChild<QCheckBox*>("quitItemCheck")->isChecked());
            QVERIFY(keptRow->findChild<QWidget*>("quitItemKept")->isVisibleTo(keptRow));
            QVERIFY(pictures(*sheet, "quit-confirmation-kept"));
        }
        // Closes without confirming: both children must still run for the next data row, which
        // also needs to start with no sheet open.
        sheet->reject();
        QTRY_VERIFY(!window_->quitSheet());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(KeptInSheetsTest)
#include "KeptInSheetsTest.moc"
