// End to end in the main window with real child processes: a `sleep` child
// confirmed in the quit sheet is stopped, logged as "Dừng" and reported by
// the result card, which then closes itself; a child that ignores SIGTERM
// ends "Chưa thoát" and the force-quit dialog ends it with "Buộc dừng";
// same-named children are logged with the PIDs the sheet told them apart by;
// and the free-RAM page's selection is gone after switching away and back.
#include "support/PagesTestSupport.hpp"

#include "freeram/FreeRAMPage.hpp"
#include "freeram/RewardCard.hpp"
#include "services/ActionLog.hpp"
#include "shell/ForceQuitDialog.hpp"
#include "shell/MainWindow.hpp"

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {

QuitCandidate childCandidate(QProcess& child, const std::string& name) {
    const auto identity = ProcessIdentity::read(int32_t(child.processId()));
    QuitCandidate c = processCandidate("dev:" + name, name, 50 * MiB);
    if (identity) c.quitMethod = QuitCandidate::QuitMethod::processes({identity->first});
    return c;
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
