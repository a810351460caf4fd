// End to end in the main window with real child processes: a `sleep` child
// confirmed in the quit sheet is stopped, logged as "Dừng" and reported by
// the result card, which then closes itself; a child that ignores SIGTERM
// ends "Chưa thoát" and the force-quit dialog ends it with "Buộc dừng";
// same-named children are logged with the PIDs the sheet told them apart by;
// the free-RAM page's selection is gone after switching away and back; and a
// child that ended before the press (reaped, ended with the sheet open, a
// zombie, one of three) greys in the sheet and is neither logged nor counted.
#include "support/PagesTestSupport.hpp"

#include "freeram/FreeRAMPage.hpp"
#include "freeram/QuitConfirmation.hpp"
#include "freeram/RewardCard.hpp"
#include "services/ActionLog.hpp"
#include "shell/ForceQuitDialog.hpp"
#include "shell/MainWindow.hpp"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>

#include <csignal>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {

QuitCandidate childCandidate(QProcess& child, const std::string& name) {
    const auto identity = ProcessIdentity::read(int32_t(child.processId()));
    QuitCandidate c = processCandidate("dev:" + name, name, 50 * MiB);
    if (identity) c.quitMethod = QuitCandidate::QuitMethod::processes({identity->first});
    return c;
}

// One `sleep` child, or with `zombie` a child of a shell that becomes a
// zombie after a second (its parent execs a sleep that never collects it);
// the candidate is pinned while it still runs.
struct Target {
    std::unique_ptr<QProcess> parent = std::make_unique<QProcess>();
    int32_t pid = 0;
    QuitCandidate candidate;

    bool start(const std::string& name, bool zombie) {
        if (zombie) {
            parent->start("sh", {"-c", "sleep 1 & echo $!; exec sleep 300"});
            if (!parent->waitForStarted() || !parent->waitForReadyRead(10000)) return false;
            pid = parent->readLine().trimmed().toInt();
        } else {
            parent->start("sleep", {"300"});
            if (!parent->waitForStarted()) return false;
            pid = int32_t(parent->processId());
        }
        const auto identity = ProcessIdentity::read(pid);
        if (!identity) return false;
        candidate = processCandidate("dev:" + name, name, 50 * MiB);
        candidate.quitMethod = QuitCandidate::QuitMethod::processes({identity->first});
        return true;
    }
    char state() const {
        QFile stat(QString("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return 0;
        const QByteArray line = stat.readAll();
        const int end = line.lastIndexOf(')');
        return end > 0 && end + 2 < line.size() ? line[end + 2] : char(0);
    }
    ~Target() {
        parent->kill();
        parent->waitForFinished();
    }
};

QWidget* sheetRow(QWidget& sheet, const std::string& id) {
    for (auto* row : sheet.findChildren<QWidget*>("quitItem"))
        if (row->property("candidateId") == QString::fromStdString(id)) return row;
    return nullptr;
}

bool loggedAbout(const std::string& name) {
    const auto entries = ActionLog::read(300);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const LogEntry& e) { return e.target == QString::fromStdString(name); });
}

bool hasLine(const QString& action, const QString& target, const QString& outcome) {
    for (const auto& e : ActionLog::read(300))
        if (e.action == action && e.target == target && e.outcome == outcome) return true;
    return false;
}

} // namespace

class HealthPagesFlowTest : public QObject {
    Q_OBJECT
    Harness h_;
    std::unique_ptr<MainWindow> window_;

  private Q_SLOTS:
    void initTestCase() {
        RewardCard::reduceMotionOverride() = true;
        RewardCard::closeDelay = 300;
        CandidateBuilder::ramThreshold = 10 * MiB;
        h_.make(true, [](Monitor::Sources& s) {
            s.quitCheckInterval = 0.05;
            s.forceQuitWait = 0.2;
            s.remeasureDelay = 0.1;
        });
        window_ = std::make_unique<MainWindow>(*h_.monitor);
        window_->present();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanupTestCase() {
        window_.reset();
        h_.monitor.reset();
    }

    void aSleepChildIsStoppedThroughTheConfirmation() {
        QProcess child;
        child.start("sleep", {"300"});
        QVERIFY(child.waitForStarted());
        const QuitCandidate c = childCandidate(child, "sleep-child");
        QVERIFY(c.isProcess());
        h_.monitor->setPendingConfirmation(std::vector<QuitCandidate>{c});
        QTRY_VERIFY(window_->quitSheet());
        auto* confirm = window_->quitSheet()->findChild<QPushButton*>("quitConfirm");
        QVERIFY(confirm && confirm->isEnabled());
        QCOMPARE(confirm->text(), QString("Dừng mục đã chọn"));
        confirm->click();
        QTRY_VERIFY(!window_->quitSheet());
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(hasLine("Dừng", "sleep-child", "Đã thoát"), 10000);
        QTRY_VERIFY(window_->resultCard());
        QVERIFY(window_->resultCard()->findChild<RewardCard*>("rewardCard"));
        // The card's own timer closes it.
        QTRY_VERIFY_WITH_TIMEOUT(!window_->resultCard(), 5000);
    }

    void aChildIgnoringTermIsForceQuit() {
        QProcess child;
        child.start("sh", {"-c", "trap '' TERM; exec sleep 300"});
        QVERIFY(child.waitForStarted());
        // exec replaces the shell: wait until the process is the sleep.
        QTRY_VERIFY(QFile::symLinkTarget(QString("/proc/%1/exe").arg(child.processId())).endsWith("sleep"));
        const QuitCandidate c = childCandidate(child, "stubborn-child");
        h_.monitor->setPendingConfirmation(std::vector<QuitCandidate>{c});
        QTRY_VERIFY(window_->quitSheet());
        window_->quitSheet()->findChild<QPushButton*>("quitConfirm")->click();
        QTRY_VERIFY_WITH_TIMEOUT(hasLine("Dừng", "stubborn-child", "Chưa thoát"), 10000);
        QCOMPARE(child.state(), QProcess::Running);
        QCOMPARE(h_.monitor->actionStates().at("dev:stubborn-child"), ActionState::notQuit);
        h_.monitor->setPendingForceQuit(c);
        QTRY_VERIFY(window_->forceQuitDialog());
        window_->forceQuitDialog()->findChild<QPushButton*>("forceQuitConfirm")->click();
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(hasLine("Buộc dừng", "stubborn-child", "Đã thoát"), 10000);
    }

    // Two "Python (pyproj)" servers, one of them two processes: each quit of
    // one of them is logged with the words the sheet told them apart by.
    void sameNamedQuitsAreLoggedWithTheirPIDs() {
        std::vector<std::unique_ptr<QProcess>> children;
        std::vector<ProcessIdentity> identities;
        for (int i = 0; i < 3; ++i) {
            children.push_back(std::make_unique<QProcess>());
            children.back()->start("sleep", {"300"});
            QVERIFY(children.back()->waitForStarted());
            const auto identity = ProcessIdentity::read(int32_t(children.back()->processId()));
            QVERIFY(identity);
            identities.push_back(identity->first);
        }
        QuitCandidate one = processCandidate("dev:pyproj-1", "Python (pyproj)", 50 * MiB);
        one.quitMethod = QuitCandidate::QuitMethod::processes({identities[0]});
        QuitCandidate two = processCandidate("dev:pyproj-2", "Python (pyproj)", 80 * MiB);
        two.quitMethod = QuitCandidate::QuitMethod::processes({identities[1], identities[2]});
        const QString pid = QString::number(identities[0].pid), group = QString::number(identities[1].pid);

        // Each time the sheet lists both, and only one stays ticked.
        for (const auto& [quit, left] : {std::pair{one, two}, std::pair{two, one}}) {
            h_.monitor->setPendingConfirmation(std::vector<QuitCandidate>{one, two});
            QTRY_VERIFY(window_->quitSheet());
            for (auto* box : window_->quitSheet()->findChildren<QCheckBox*>("quitItemCheck"))
                if (box->property("candidateId") == QString::fromStdString(left.id)) box->click();
            window_->quitSheet()->findChild<QPushButton*>("quitConfirm")->click();
            QTRY_VERIFY(!window_->quitSheet());
            QTRY_VERIFY_WITH_TIMEOUT(h_.monitor->actionStates().count(quit.id) &&
                                         h_.monitor->actionStates().at(quit.id) == ActionState::quit,
                                     10000);
        }
        for (auto& child : children) QTRY_VERIFY_WITH_TIMEOUT(child->state() == QProcess::NotRunning, 10000);
        QVERIFY(hasLine("Dừng", "Python (pyproj) · PID " + pid, "Đã thoát"));
        QVERIFY(hasLine("Dừng", "Python (pyproj) · PID " + group + " · 2 tiến trình", "Đã thoát"));
        for (const auto& e : ActionLog::read(300)) QVERIFY(e.target != "Python (pyproj)");
    }

    void aTargetThatEndedIsNotReportedAsStopped_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("others"); // children still running beside it
        QTest::newRow("ended and reaped before the press") << "reaped" << 0;
        QTest::newRow("ended while the sheet is open") << "while open" << 0;
        QTest::newRow("zombie") << "zombie" << 0;
        QTest::newRow("one of three ended") << "reaped" << 2;
    }
    void aTargetThatEndedIsNotReportedAsStopped() {
        QFETCH(QString, how);
        QFETCH(int, others);
        const std::string tag = QTest::currentDataTag();
        const std::string goneName = "gone " + tag;
        Target gone;
        QVERIFY(gone.start(goneName, how == "zombie"));
        std::vector<std::unique_ptr<Target>> alive;
        std::vector<QuitCandidate> items{gone.candidate};
        for (int i = 0; i < others; ++i) {
            alive.push_back(std::make_unique<Target>());
            QVERIFY(alive.back()->start("alive " + std::to_string(i) + " " + tag, false));
            items.push_back(alive.back()->candidate);
        }
        h_.monitor->setLastFreed(std::nullopt);
        // The card closes itself soon here: what it was given is noted.
        std::vector<FreedSummary> summaries;
        QMetaObject::Connection noting = connect(h_.monitor.get(), &Monitor::lastFreedChanged, this, [&] {
            if (h_.monitor->lastFreed()) summaries.push_back(*h_.monitor->lastFreed());
        });
        auto disconnect = qScopeGuard([&] { QObject::disconnect(noting); });
        h_.monitor->setPendingConfirmation(items);
        QTRY_VERIFY(window_->quitSheet());
        QPointer<QDialog> sheet = window_->quitSheet();
        QPointer<QWidget> row = sheetRow(*sheet, gone.candidate.id);
        QVERIFY(row && !row->property("ended").toBool());

        if (how == "zombie") {
            QTRY_COMPARE_WITH_TIMEOUT(gone.state(), 'Z', 10000);
        } else {
            ::kill(gone.pid, SIGKILL);
            QVERIFY(gone.parent->waitForFinished()); // reaped
        }
        if (how == "while open") {
            // The next reading greys it before anything is pressed.
            h_.monitor->sampleSystem();
            QTRY_VERIFY(row->property("ended").toBool());
        }
        auto* confirm = sheet->findChild<QPushButton*>("quitConfirm");
        // A reading may have greyed it already (the monitor's timers run on).
        const bool seen = row->property("ended").toBool();
        confirm->click();
        // Found on the press: the sheet stays to say what ended, and what
        // is left waits for another press.
        if (!seen || others == 0) QVERIFY(sheet && window_->quitSheet() == sheet);
        QVERIFY(row->property("ended").toBool());
        auto* ended = row->findChild<QLabel*>("quitItemEnded");
        QVERIFY(ended && ended->isVisibleTo(row));
        QCOMPARE(ended->text(), QString("Tiến trình này đã kết thúc."));
        auto* check = row->findChild<QCheckBox*>("quitItemCheck");
        QVERIFY(!check->isChecked() && !check->isEnabled());
        if (window_->quitSheet()) {
            QCOMPARE(confirm->isEnabled(), others > 0);
            QVERIFY(pictures(*sheet, "quit-confirmation-ended-" + QString::number(others)));
        }

        if (others > 0) {
            if (window_->quitSheet()) {
                QCOMPARE(sheet->findChild<QLabel*>("quitTitle")->text(), QuitConfirmation::title(2, true));
                confirm->click();
            }
            QTRY_VERIFY(!window_->quitSheet());
            for (auto& child : alive) QTRY_VERIFY_WITH_TIMEOUT(child->parent->state() == QProcess::NotRunning, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!summaries.empty(), 10000);
            QCOMPARE(summaries.front().count, 2);
            QCOMPARE(summaries.front().bytes, uint64_t(2 * 50 * MiB));
        } else {
            sheet->findChild<QPushButton*>("quitCancel")->click();
            QTRY_VERIFY(!window_->quitSheet());
            // Handed on anyway, as when the end and the press cross: still
            // not stopped by the app, so no card and no line.
            h_.monitor->quitAll({gone.candidate});
            QTRY_VERIFY(!h_.monitor->actionStates().count(gone.candidate.id));
            QVERIFY(summaries.empty());
            QVERIFY(!window_->resultCard());
        }
        QVERIFY(!loggedAbout(goneName));
    }

    void selectionIsGoneAfterSwitchingAway() {
        h_.snapshot->apps = {app("Slack", 900 * MiB, 0, 7200), app("Firefox", 300 * MiB, 40, 0)};
        h_.analyse();
        h_.monitor->setPage(Page::freeRAM);
        QTRY_VERIFY(qobject_cast<FreeRAMPage*>(window_->page()));
        auto* page = qobject_cast<FreeRAMPage*>(window_->page());
        QTRY_COMPARE(page->selection(), (FreeRAMModel::Ids{"app:/opt/Slack"}));
        QTRY_VERIFY(shown<QPushButton>(*page, "freeRAMClear") &&
                    shown<QPushButton>(*page, "freeRAMClear")->isEnabled());
        shown<QPushButton>(*page, "freeRAMClear")->click();
        QTRY_VERIFY(page->selection().empty());
        h_.monitor->setPage(Page::overview);
        h_.monitor->setPage(Page::freeRAM);
        QTRY_VERIFY(qobject_cast<FreeRAMPage*>(window_->page()));
        // A new page: the first selection again, not the emptied one.
        QTRY_COMPARE(qobject_cast<FreeRAMPage*>(window_->page())->selection(), (FreeRAMModel::Ids{"app:/opt/Slack"}));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(HealthPagesFlowTest)
#include "HealthPagesFlowTest.moc"
