// The free-RAM page over a real Monitor: the first automatic selection, a
// preselection request (blocked and kept ids dropped, request consumed),
// kept, ended and quit rows leaving the selection, the buttons and
// Ctrl+Backspace, the empty-list text, the header's figure as the sum of the listed rows, empty lists and the time
// before the first reading saying so, and pictures with suggested, other,
// kept and blocked rows and the slow strip.
#include "support/PagesTestSupport.hpp"

#include "freeram/BeforeAfterBar.hpp"
#include "freeram/CandidateRow.hpp"
#include "freeram/FreeRAMPage.hpp"
#include "freeram/SlowMacPanel.hpp"

#include <QLabel>
#include <QPushButton>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {

std::vector<std::string> ids(const std::optional<std::vector<QuitCandidate>>& list) {
    std::vector<std::string> out;
    if (list)
        for (const auto& c : *list) out.push_back(c.id);
    return out;
}

} // namespace

class FreeRAMPageTest : public QObject {
    Q_OBJECT
    Harness h_;

    void standardApps() {
        auto claude = app("Claude", 700 * MiB, 0, 7200);
        claude.app.bundlePath = "/opt/Claude.app";
        h_.snapshot->apps = {app("Slack", 900 * MiB, 0, 7200), claude,
                             app("Zed", 400 * MiB, 0.5, 3600), app("Firefox", 300 * MiB, 40, 0),
                             app("Kept", 250 * MiB, 0, 7200),  app("Tiny", 20 * MiB, 0, 7200)};
        h_.snapshot->sessions.clear();
        h_.analyse();
    }

  private Q_SLOTS:
    void initTestCase() {
        CandidateBuilder::ramThreshold = 10 * MiB;
        h_.make();
    }

    void init() {
        for (auto id : std::set<std::string>(h_.monitor->keptIDs())) h_.monitor->keep(id, false);
        h_.monitor->keep("app:/opt/Kept", true);
        h_.monitor->setPendingConfirmation(std::nullopt);
        h_.monitor->setFreeRAMPreselect(std::nullopt);
        standardApps();
    }

    void firstAppearanceSelectsTheSuggestionsOnce() {
        FreeRAMPage page(*h_.monitor);
        page.resize(800, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.selection(), (FreeRAMModel::Ids{"app:/opt/Slack", "app:/opt/Zed"}));
        QTRY_COMPARE(find<QLabel>(page, "freeRAMCount")->text(), QString("Đã chọn 2 mục"));
        QTRY_VERIFY(find<QWidget>(page, "keptCard"));
        // Unticking everything, then showing the same page again, ticks nothing.
        find<QPushButton>(page, "freeRAMClear")->click();
        QTRY_VERIFY(!find<QPushButton>(page, "freeRAMFree")->isEnabled());
        QVERIFY(!find<QPushButton>(page, "freeRAMQuit")->isEnabled());
        QCOMPARE(find<QLabel>(page, "freeRAMCount")->text(), QString("Chọn app muốn thoát ở danh sách dưới."));
        page.hide();
        page.show();
        QVERIFY(page.selection().empty());
    }

    void preselectionReplacesTheSelectionOnce() {
        h_.monitor->setFreeRAMPreselect(FreeRAMModel::Ids{"app:/opt/Firefox", "app:/opt/Claude.app", "app:/opt/Kept"});
        FreeRAMPage page(*h_.monitor);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.selection(), (FreeRAMModel::Ids{"app:/opt/Firefox"}));
        QVERIFY(!h_.monitor->freeRAMPreselect());
        // A request while shown replaces what was ticked.
        h_.monitor->setFreeRAMPreselect(FreeRAMModel::Ids{"app:/opt/Zed"});
        QCOMPARE(page.selection(), (FreeRAMModel::Ids{"app:/opt/Zed"}));
        QVERIFY(!h_.monitor->freeRAMPreselect());
    }

    // Kept, ended and quit rows leave the selection, each as soon as its event comes in.
    void keptEndedAndQuitRowsLeaveTheSelection() {
        FreeRAMPage page(*h_.monitor);
        page.resize(800, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.selection(), (FreeRAMModel::Ids{"app:/opt/Slack", "app:/opt/Zed"}));
        QTRY_VERIFY(shown<CandidateRow>(page, "candidateRow"));
        for (auto* row : page.findChildren<CandidateRow*>("candidateRow"))
            if (row->isVisibleTo(&page) && row->property("candidateId") == "app:/opt/Firefox") row->setSelected(true);
        QTRY_COMPARE(page.selection().size(), size_t(3));

        h_.monitor->keep("app:/opt/Zed", true);
        QCOMPARE(page.selection(), (FreeRAMModel::Ids{"app:/opt/Firefox", "app:/opt/Slack"}));
        QTRY_COMPARE(shown<QLabel>(page, "freeRAMCount")->text(), QString("Đã chọn 2 mục"));

        h_.snapshot->apps.erase(h_.snapshot->apps.begin()); // Slack ends
        h_.analyse();
        QTRY_COMPARE(page.selection(), (FreeRAMModel::Ids{"app:/opt/Firefox"}));
        shown<QPushButton>(page, "freeRAMFree")->click();
        QCOMPARE(ids(h_.monitor->pendingConfirmation()), (std::vector<std::string>{"app:/opt/Firefox"}));
        h_.monitor->setPendingConfirmation(std::nullopt);
        // Ctrl+Backspace does the same.
        page.activateWindow();
        QTest::keyClick(&page, Qt::Key_Backspace, Qt::ControlModifier);
        QTRY_COMPARE(ids(h_.monitor->pendingConfirmation()), (std::vector<std::string>{"app:/opt/Firefox"}));
        QCOMPARE(page.selection().size(), size_t(1)); // the selection is not changed

        // The quit ends Firefox; its row stays listed until a reading drops it.
        const auto confirmed = *h_.monitor->pendingConfirmation();
        h_.monitor->setPendingConfirmation(std::nullopt);
        h_.monitor->quitAll(confirmed);
        QTRY_VERIFY_WITH_TIMEOUT(h_.monitor->actionStates().at("app:/opt/Firefox") == ActionState::quit, 10000);
        QVERIFY(page.selection().empty());
        QTRY_COMPARE(shown<QLabel>(page, "freeRAMCount")->text(), QString("Chọn app muốn thoát ở danh sách dưới."));
        QVERIFY(!shown<QPushButton>(page, "freeRAMFree")->isEnabled());
        QVERIFY(!shown<QPushButton>(page, "freeRAMQuit")->isEnabled());
        QVERIFY(std::any_of(h_.monitor->candidates().begin(), h_.monitor->candidates().end(),
                            [](const QuitCandidate& c) { return c.id == "app:/opt/Firefox"; }));
    }

    void rowsTickThePage() {
        FreeRAMPage page(*h_.monitor);
        page.resize(800, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        CandidateRow* firefox = nullptr;
        QTRY_VERIFY([&] {
            for (auto* row : page.findChildren<CandidateRow*>("candidateRow"))
                if (row->property("candidateId") == "app:/opt/Firefox") firefox = row;
            return firefox != nullptr;
        }());
        firefox->setSelected(true);
        QTRY_VERIFY(page.selection().count("app:/opt/Firefox"));
        QTRY_COMPARE(find<QLabel>(page, "freeRAMCount")->text(), QString("Đã chọn 3 mục"));
    }

    void emptySuggestionsExplainWhy() {
        h_.snapshot->apps = {app("Firefox", 300 * MiB, 40, 0)};
        h_.analyse();
        FreeRAMPage page(*h_.monitor);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(find<QLabel>(page, "suggestedEmpty"));
        // Monitoring began just now: still watching for the idle time.
        QVERIFY(find<QLabel>(page, "suggestedEmpty")->text().startsWith("Đang theo dõi"));
        QVERIFY(!find<QWidget>(page, "slowMacPanel"));
        QVERIFY(!find<QWidget>(page, "sessionsStrip"));
    }

    // Nothing ticked: the figure is the sum of the rows listed (not of small ones left out).
    // Nothing to list: lines that say so, no empty table, no pointer to a list below.
    void headerSumsTheListAndEmptyListsSaySo() {
        h_.snapshot->apps = {app("Firefox", 300 * MiB, 40, 0), app("Tiny", 40 * MiB, 0, 7200)};
        h_.analyse();
        FreeRAMPage page(*h_.monitor);
        page.resize(800, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(shown<QWidget>(page, "otherTable"));
        QVERIFY(page.selection().empty());
        QCOMPARE(shown<QLabel>(page, "freeRAMAmount")->text(), "300 MB");
        QCOMPARE(shown<QLabel>(page, "freeRAMCount")->text(), "Chọn app muốn thoát ở danh sách dưới.");
        QVERIFY(shown<BeforeAfterBar>(page, "beforeAfterBar"));

        h_.snapshot->apps = {app("Tiny", 40 * MiB, 0, 7200)};
        h_.analyse();
        QTRY_VERIFY(shown<QLabel>(page, "otherEmpty"));
        QVERIFY(!shown<QWidget>(page, "otherTable"));
        QVERIFY(!shown<QWidget>(page, "suggestedTable"));
        QCOMPARE(shown<QLabel>(page, "freeRAMAmount")->text(), "0 MB");
        QCOMPARE(shown<QLabel>(page, "freeRAMCount")->text(), "Không có mục nào cần đóng lúc này.");
        QVERIFY(!shown<QLabel>(page, "suggestedEmpty")->text().contains("danh sách dưới"));
        QVERIFY(!shown<BeforeAfterBar>(page, "beforeAfterBar")); // its "choose an app" has nothing to choose
        QVERIFY(pagestest::pictures(page, "free-ram-empty"));
    }

    // Before the Monitor's first reading the page is reading, not empty.
    void beforeTheFirstReading() {
        QTemporaryDir home;
        Monitor fresh(shelltest::sources(home.path(), home.path() + "/Tolvane.conf"));
        // The start-up reading comes through the event loop, which has not run.
        FreeRAMPage page(fresh);
        QCOMPARE(find<QLabel>(page, "freeRAMCount")->text(), "Đang đọc…");
        QVERIFY(find<QLabel>(page, "freeRAMReading"));
        QVERIFY(!find<QLabel>(page, "otherEmpty") && !find<QLabel>(page, "suggestedEmpty"));
    }

    void pictures() {
        ClaudeCodeSession session;
        session.id = "s1";
        session.footprint = 1200 * MiB;
        h_.snapshot->sessions = {session};
        h_.analyse();
        h_.system->pressure = MemoryPressure::critical;
        h_.monitor->sampleSystem();
        QTRY_VERIFY(SlowMacPanel::shown(h_.monitor->levels()));
        FreeRAMPage page(*h_.monitor);
        page.resize(820, 1250);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(find<QWidget>(page, "slowMacPanel"));
        QVERIFY(find<QWidget>(page, "sessionsStrip"));
        QVERIFY(pagestest::pictures(page, "free-ram"));
        h_.system->pressure = MemoryPressure::normal;
        h_.monitor->sampleSystem();
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(FreeRAMPageTest)
#include "FreeRAMPageTest.moc"
