// The free-RAM page over a real Monitor: the first automatic selection, a
// preselection request (blocked and kept ids dropped, request consumed),
// kept, ended and quit rows leaving the selection, the buttons and
// Ctrl+Backspace, the empty-list text, the header's figure as the sum of the listed rows, empty lists and the time
// before the first reading saying so, rows that keep their places under a
// resting pointer, a tick in a scrolled list that moves nothing, the hover
// following the rows a wheel turn brings under a resting pointer, same-named
// candidates told apart in the rows, the confirmation and the log, a double
// click on "Giữ" or "Bỏ giữ" changing one item, and pictures with
// suggested, other, kept and blocked rows and the slow strip.
#include "support/PagesTestSupport.hpp"

#include "freeram/BeforeAfterBar.hpp"
#include "freeram/CandidateRow.hpp"
#include "freeram/FreeRAMPage.hpp"
#include "freeram/QuitConfirmation.hpp"
#include "freeram/SlowMacPanel.hpp"
#include "services/ActionLog.hpp"
#include "services/AppLanguage.hpp"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {

std::vector<std::string> ids(const std::optional<std::vector<QuitCandidate>>& list) {
    std::vector<std::string> out;
    if (list)
        for (const auto& c : *list) out.push_back(c.id);
    return out;
}

// One of two busy "Python (webapp)" servers, told apart by their folders' paths.
AppUsage twin(const std::string& path, uint64_t footprint, int32_t pid, int others = 0) {
    auto a = app("Python (webapp)", footprint, 40, 0);
    a.app.bundlePath = "/opt/" + path;
    a.app.pid = pid;
    a.identity = ProcessIdentity(pid, 1, 0);
    for (int i = 1; i <= others; ++i) a.otherInstances.push_back(ProcessIdentity(pid + i, 1, 0));
    return a;
}

CandidateRow* rowOf(QWidget& page, const char* id) {
    for (auto* row : page.findChildren<CandidateRow*>("candidateRow"))
        if (row->isVisibleTo(&page) && row->property("candidateId") == id) return row;
    return nullptr;
}

// The row drawn at `at` in the page's viewport.
QString rowAt(FreeRAMPage& page, QPoint at) {
    for (QWidget* w = page.viewport()->childAt(at); w; w = w->parentWidget())
        if (auto* row = qobject_cast<CandidateRow*>(w)) return row->property("candidateId").toString();
    return {};
}

// The shown rows of one table, top to bottom.
QStringList order(QWidget& page, const char* table) {
    QStringList out;
    if (auto* t = shown<QWidget>(page, table))
        for (auto* row : t->findChildren<CandidateRow*>("candidateRow")) out << row->property("candidateId").toString();
    return out;
}

// Lets every pending rebuild and scroll run.
void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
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

    // More rows than a 720×480 page shows, all busy.
    void manyWorkers() {
        h_.snapshot->apps.clear();
        for (int i = 1; i <= 14; ++i)
            h_.snapshot->apps.push_back(app("worker-" + std::to_string(i), (100 + 10 * i) * MiB, 40, 0));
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
        // Ctrl+Backspace does the same, once the page's window has the focus
        // (another program on the same display may hold it for a moment).
        QTRY_VERIFY([&] {
            page.activateWindow();
            if (!page.isActiveWindow()) return false;
            QTest::keyClick(&page, Qt::Key_Backspace, Qt::ControlModifier);
            return h_.monitor->pendingConfirmation().has_value();
        }());
        QCOMPARE(ids(h_.monitor->pendingConfirmation()), (std::vector<std::string>{"app:/opt/Firefox"}));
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

    // Two same-named servers trade places in size every reading while the
    // pointer rests on the second: it stays the second, under the pointer.
    void rowsHoldTheirPlacesUnderThePointer() {
        auto python = [&](uint64_t a, uint64_t b, bool withA = true) {
            h_.snapshot->apps = {app("Firefox", 300 * MiB, 40, 0), twin("webapp-b", b, 4102)};
            if (withA) h_.snapshot->apps.push_back(twin("webapp-a", a, 4101));
            h_.analyse();
        };
        python(260 * MiB, 200 * MiB);
        FreeRAMPage page(*h_.monitor);
        page.resize(800, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QStringList first{"app:/opt/Firefox", "app:/opt/webapp-a", "app:/opt/webapp-b"};
        QTRY_COMPARE(order(page, "otherTable"), first);
        CandidateRow* second = rowOf(page, "app:/opt/webapp-b");
        const QPoint at = second->mapTo(page.viewport(), second->rect().center());
        QTest::mouseMove(page.viewport(), at);
        QTRY_VERIFY(page.held());
        for (auto [a, b] : {std::pair{150 * MiB, 260 * MiB}, {260 * MiB, 150 * MiB}, {150 * MiB, 260 * MiB}}) {
            python(a, b);
            const QString size = QString::fromStdString(Format::bytes(b));
            QTRY_COMPARE(rowOf(page, "app:/opt/webapp-b")->findChild<QLabel*>("candidateSize")->text(), size);
            QCOMPARE(order(page, "otherTable"), first);
            QCOMPARE(rowAt(page, at), QString("app:/opt/webapp-b"));
        }
        // One that ends while held stays in its place, greyed, and cannot be ticked.
        python(0, 260 * MiB, false);
        QTRY_VERIFY(rowOf(page, "app:/opt/webapp-a") && rowOf(page, "app:/opt/webapp-a")->isGone());
        QCOMPARE(order(page, "otherTable"), first);
        QTest::mouseClick(rowOf(page, "app:/opt/webapp-a"), Qt::LeftButton);
        QVERIFY(!page.selection().count("app:/opt/webapp-a"));
        QVERIFY(!rowOf(page, "app:/opt/webapp-a")->findChild<QCheckBox*>("candidateCheck")->isEnabled());
        // The pointer leaves the lists: the order catches up a moment later.
        QTest::mouseMove(page.viewport(), shown<QWidget>(page, "freeRAMHeader")->geometry().center());
        QTRY_VERIFY_WITH_TIMEOUT(!page.held(), 10000);
        QTRY_COMPARE(order(page, "otherTable"), (QStringList{"app:/opt/Firefox", "app:/opt/webapp-b"}));
    }

    // A real double click on "Giữ", then on "Bỏ giữ" of a row too small to
    // be listed elsewhere: each changes exactly one item, whose row stays
    // under the pointer, marked, until the pointer has left the lists.
    void aDoubleClickKeepsAndUnkeepsOneItem() {
        h_.snapshot->apps.push_back(app("Wee", 15 * MiB, 0, 7200));
        h_.analyse();
        for (const char* id : {"app:/opt/Tiny", "app:/opt/Wee"}) h_.monitor->keep(id, true);
        FreeRAMPage page(*h_.monitor);
        page.resize(800, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(order(page, "suggestedTable"), (QStringList{"app:/opt/Slack", "app:/opt/Zed"}));
        QWindow* window = page.windowHandle();
        // Pressed through the window, so that each press goes to the widget
        // under the pointer then; the second press is the double click's.
        const auto doubleClick = [&](QPoint at, const std::function<bool()>& rebuilt) {
            // The rebuild the first click causes runs before the second, as it does between a user's clicks.
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
            QTRY_VERIFY(rebuilt());
            settle();
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
            settle();
        };
        const auto toWindow = [&](QWidget* w) { return w->mapTo(&page, w->rect().center()); };

        const auto keepOf = [&]() -> QPushButton* {
            auto* row = rowOf(page, "app:/opt/Slack");
            return row ? row->findChild<QPushButton*>("candidateKeep") : nullptr;
        };
        QPointer<QPushButton> keep = keepOf();
        QTest::mouseMove(&page, toWindow(keep));
        // A reading may rebuild the rows meanwhile: the button is looked up
        // again, and aimed at where it stands once the rows hold still.
        QTRY_VERIFY(page.held() && (keep = keepOf()) && keep->isVisible());
        const QPoint at = toWindow(keep);
        QTest::mouseMove(&page, at);
        doubleClick(at, [&] { return h_.monitor->keptIDs().count("app:/opt/Slack") && (!keep || !keep->isVisible()); });
        QCOMPARE(h_.monitor->keptIDs(),
                 (std::set<std::string>{"app:/opt/Kept", "app:/opt/Slack", "app:/opt/Tiny", "app:/opt/Wee"}));
        QCOMPARE(rowAt(page, page.viewport()->mapFrom(&page, at)), QString("app:/opt/Slack"));
        QVERIFY(rowOf(page, "app:/opt/Slack")->findChild<QWidget*>("candidateKept"));
        QVERIFY(!page.selection().count("app:/opt/Slack"));
        QCOMPARE(order(page, "suggestedTable"), (QStringList{"app:/opt/Slack", "app:/opt/Zed"}));
        QVERIFY(pagestest::pictures(page, "free-ram-kept-in-place"));

        // The pointer leaves: the kept row joins the kept list.
        QTest::mouseMove(&page, toWindow(shown<QWidget>(page, "freeRAMHeader")));
        QTRY_VERIFY_WITH_TIMEOUT(!page.held(), 10000);
        QTRY_COMPARE(order(page, "suggestedTable"), (QStringList{"app:/opt/Zed"}));
        QWidget* card = shown<QWidget>(page, "keptCard");
        QVERIFY(card);
        QPointer<QPushButton> unkeep;
        for (auto* row : card->findChildren<QWidget*>("keptRow"))
            if (row->property("candidateId") == "app:/opt/Tiny") unkeep = row->findChild<QPushButton*>("keptUnkeep");
        QVERIFY(unkeep);
        const QPoint there = toWindow(unkeep);
        QTest::mouseMove(&page, there);
        QTRY_VERIFY(page.held());
        doubleClick(there, [&] { return !unkeep || !unkeep->isVisible(); });
        QCOMPARE(h_.monitor->keptIDs(), (std::set<std::string>{"app:/opt/Kept", "app:/opt/Slack", "app:/opt/Wee"}));
        QVERIFY(shown<QLabel>(page, "keptUnkept"));
        QVERIFY(pagestest::pictures(page, "free-ram-unkept-in-place"));
    }

    // Ticks in the middle of a long list at the smallest window: each ticks
    // the row clicked, which stays under the pointer; a reading keeps the row
    // under the pointer.
    void aTickMovesNothing() {
        manyWorkers();
        FreeRAMPage page(*h_.monitor);
        page.resize(720, 480);
        page.show();
        // Active, so that a clicked box takes the focus as it does for a user.
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QElapsedTimer since;
        since.start();
        // The page's own returns to the top come first.
        QTRY_VERIFY_WITH_TIMEOUT(since.elapsed() > PageContainer::topDelays.back() + 300, 10000);
        QScrollBar* bar = page.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        settle();
        FreeRAMModel::Ids ticked;
        for (int y :
             {page.viewport()->height() / 3, page.viewport()->height() / 2, 2 * page.viewport()->height() / 3}) {
            const int value = bar->value();
            const QString id = rowAt(page, QPoint(page.viewport()->width() / 2, y));
            QVERIFY2(!id.isEmpty(), "no row there");
            auto* check = rowOf(page, id.toUtf8().constData())->findChild<QCheckBox*>("candidateCheck");
            const QPoint at = check->mapTo(page.viewport(), check->rect().center());
            const int top = check->mapTo(page.viewport(), QPoint(0, 0)).y();
            QTest::mouseMove(page.viewport(), at);
            QTest::mouseClick(check, Qt::LeftButton);
            QVERIFY(check->hasFocus());
            settle();
            ticked.insert(id.toStdString());
            QCOMPARE(page.selection(), ticked);
            QCOMPARE(rowAt(page, at), id);
            check = rowOf(page, id.toUtf8().constData())->findChild<QCheckBox*>("candidateCheck");
            QCOMPARE(check->mapTo(page.viewport(), QPoint(0, 0)).y(), top);
            // The first tick lengthens the header's memory line above: the
            // view follows it by exactly that much. Later ones move nothing.
            if (ticked.size() > 1) QCOMPARE(bar->value(), value);
            QTRY_COMPARE(shown<QLabel>(page, "freeRAMCount")->text(), QString("Đã chọn %1 mục").arg(ticked.size()));
        }
        // A reading rebuilds the rows: the one under the pointer stays there.
        const QPoint at = page.viewport()->mapFromGlobal(QCursor::pos());
        const QString under = rowAt(page, at);
        auto topOf = [&] {
            auto* row = rowOf(page, under.toUtf8().constData());
            return row->mapTo(page.viewport(), QPoint(0, 0)).y();
        };
        const int top = topOf();
        for (auto& a : h_.snapshot->apps) a.footprint += 5 * MiB;
        h_.analyse();
        settle();
        QCOMPARE(rowAt(page, at), under);
        QCOMPARE(topOf(), top);
        QCOMPARE(page.selection(), ticked);
    }

    // A wheel turn under a resting pointer scrolls other rows under it: the
    // hover and its "Giữ" go to the row now under the pointer at once, not
    // when the pointer next moves.
    void theHoverFollowsAWheelTurn() {
        manyWorkers();
        FreeRAMPage page(*h_.monitor);
        page.resize(720, 480);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QElapsedTimer since;
        since.start();
        QTRY_VERIFY_WITH_TIMEOUT(since.elapsed() > PageContainer::topDelays.back() + 300, 10000);
        QScrollBar* bar = page.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 3);
        settle();
        const QPoint at(page.viewport()->width() / 2, page.viewport()->height() / 2);
        const QString before = rowAt(page, at);
        QVERIFY2(!before.isEmpty(), "no row there");
        QTest::mouseMove(page.viewport(), at);
        QTRY_VERIFY(rowOf(page, before.toUtf8().constData())->isHovering());

        const int value = bar->value();
        const QPoint local = page.viewport()->mapTo(&page, at);
        QWheelEvent wheel(local, page.mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Spontaneous, as the window system's (sendEvent would make it not):
        // the row under the pointer passes it on to the page.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QCoreApplication::instance()->notify(page.windowHandle(), &wheel);
        QVERIFY(bar->value() > value);
        settle();
        const QString under = rowAt(page, at);
        QVERIFY(!under.isEmpty() && under != before);
        QStringList hovered, keeps;
        for (auto* row : page.findChildren<CandidateRow*>("candidateRow")) {
            if (!row->isVisibleTo(&page)) continue;
            if (row->isHovering()) hovered << row->candidateId().c_str();
            if (auto* keep = row->findChild<QPushButton*>("candidateKeep"); keep && keep->isVisibleTo(&page))
                keeps << row->candidateId().c_str();
        }
        QCOMPARE(hovered, QStringList{under});
        QCOMPARE(keeps, QStringList{under});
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

    // Last: the English translation, once installed, stays.
    void sameNamesAreToldApart_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("group");
        QTest::newRow("vi") << int(Language::vietnamese) << "PID 4101"
                            << "PID 4102 · 3 tiến trình";
        QTest::newRow("en") << int(Language::english) << "PID 4101"
                            << "PID 4102 · 3 processes";
    }
    void sameNamesAreToldApart() {
        QFETCH(int, language);
        QFETCH(QString, single);
        QFETCH(QString, group);
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language(language)));
        h_.snapshot->apps = {twin("webapp-a", 260 * MiB, 4101), twin("webapp-b", 200 * MiB, 4102, 2),
                             app("Firefox", 300 * MiB, 40, 0)};
        h_.analyse();
        FreeRAMPage page(*h_.monitor);
        page.resize(800, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(rowOf(page, "app:/opt/webapp-b"));
        auto apart = [&](const char* id) {
            auto* label = rowOf(page, id)->findChild<QLabel*>("candidateApart");
            return label ? label->text() : QString();
        };
        QCOMPARE(apart("app:/opt/webapp-a"), single);
        QCOMPARE(apart("app:/opt/webapp-b"), group);
        QCOMPARE(apart("app:/opt/Firefox"), QString());
        // Only one of them ticked: the confirmation still says which.
        rowOf(page, "app:/opt/webapp-b")->setSelected(true);
        page.confirm();
        QuitConfirmation sheet(*h_.monitor, *h_.monitor->pendingConfirmation());
        h_.monitor->setPendingConfirmation(std::nullopt);
        QCOMPARE(find<QLabel>(sheet, "quitItemName")->text(), "Python (webapp) · " + group);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(pagestest::pictures(page, "free-ram-same-names-" + tag));
        sheet.adjustSize();
        QVERIFY(pagestest::pictures(sheet, "free-ram-same-names-confirmation-" + tag));
        // The log names it with the same words, stored in Vietnamese and shown in the app's language.
        const auto before = ActionLog::read(300).size();
        find<QPushButton>(sheet, "quitConfirm")->click();
        QTRY_VERIFY_WITH_TIMEOUT(ActionLog::read(300).size() > before, 10000);
        const LogEntry line = ActionLog::read(1).front();
        QCOMPARE(line.target, QString("Python (webapp) · PID 4102 · 3 tiến trình"));
        QCOMPARE(ActionLog::shownTarget(line), "Python (webapp) · " + group);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(FreeRAMPageTest)
#include "FreeRAMPageTest.moc"
