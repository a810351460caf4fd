// The overdue slots view over a Monitor whose hub folder is temporary: which
// slots count as overdue and how their holder reads (a holder no longer
// registered by its bare id); no space at all without a slot; rows seeded in
// state.json in the hub's order; the confirmation's texts and buttons;
// releasing one slot leaves the other and the holder's real process alone;
// a slot someone else released meanwhile logs "Chỗ đã không còn"; the time
// keeps Latin digits under any locale.
#include "settings/OverdueSlotsView.hpp"

#include "support/ShellTestSupport.hpp"
#include "hub/HubStateCodec.hpp"
#include "platform/DataPaths.hpp"
#include "services/ActionLog.hpp"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <csignal>

using namespace tolvane;

namespace {

// A fixed present: every time below is an offset from it, so the limits can be tested to the
// second.
constexpr TimePoint now = 1'800'000'000;

// One pid serves as both the MCP process and the session. A test that needs them to differ
// replaces session afterwards.
AgentRecord agent(const std::string& id, const std::string& tool, const std::string& project, pid_t pid) {
    AgentRecord a;
    a.id = id;
    a.tool = tool;
    a.project = project;
    a.pid = pid;
    a.lastSeen = now - 30;
    a.registeredAt = now - 8000;
    a.mcp = ProcessIdentity(pid, 1, 0);
    a.session = ProcessIdentity(pid, 1, 0);
    return a;
}

// busy has three values: true, false, and nullopt for a slot on which it was never recorded. Only
// true can make a slot overdue.
SlotRecord slot(const std::string& id, const std::string& agentID, const std::string& kind, TimePoint acquired,
                TimePoint expires, std::optional<bool> busy, std::vector<std::string> jobs) {
    SlotRecord s;
    s.id = id;
    s.agentID = agentID;
    s.kind = kind;
    s.acquiredAt = acquired;
    s.expiresAt = expires;
    s.expiredBusy = busy;
    s.busyWith = std::move(jobs);
    return s;
}

} // namespace

// Needed to pass a SlotRecord through a test data column, and it has to stand outside any
// namespace.
Q_DECLARE_METATYPE(SlotRecord)

class OverdueSlotsViewTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // The hub's folder, reached through TOLVANE_AGENTS_DIR. The test writes its state.json here.
    QTemporaryDir hub_;
    // Set by the quit and the forced quit alike, so a single check shows that releasing asked for
    // neither.
    bool quitCalled_ = false;

    Monitor::Sources sources() {
        auto s = shelltest::sources(home_.path(), home_.path() + "/Tolvane.conf");
        // Every holder is alive and still runs its jobs: an odd session
        // identity runs docker, an even one a build.
        s.hubChecks = HubChecks{[](const ProcessIdentity&) { return true; },
                                [](const ProcessIdentity& session) {
                                    // Session pid 3 gives 3 % 2 = 1 and so docker; pid 2 gives 0
                                    // and so the two build jobs. The seeded agents below pick
                                    // their pids to match.
                                    return session.pid % 2 ? std::vector<std::string>{"docker"}
                                                           : std::vector<std::string>{"gradle", "xcodebuild"};
                                }};
        // Only notes the call and answers that the process is running. No signal is sent, so a
        // wrong call shows up in the flag and not as a dead process.
        s.quit = [this](const QuitCandidate&) {
            quitCalled_ = true;
            return ProcessActions::Found::running;
        };
        s.forceQuit = s.quit;
        return s;
    }

    // Reads titles in the order in which the rows are found. Hidden rows are skipped, since a row
    // may still exist as a widget after its slot has gone.
    static QStringList titles(QWidget& view) {
        QStringList all;
        for (auto* row : view.findChildren<QWidget*>("overdueRow"))
            if (row->isVisibleTo(&view)) all << row->findChild<QLabel*>("overdueTitle")->text();
        return all;
    }
    // Picks the row by slot id, not by position, so a release can't hit its neighbour when rows
    // move. Null when the slot has no visible row.
    static QPushButton* releaseButton(QWidget& view, const QString& slotID) {
        for (auto* row : view.findChildren<QWidget*>("overdueRow"))
            if (row->isVisibleTo(&view) && row->property("slotID").toString() == slotID)
                return row->findChild<QPushButton*>("releaseButton");
        return nullptr;
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid() && hub_.isValid());
        // Set before the first Monitor is built, so that the hub, the log and the settings all go
        // to temporary folders.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("TOLVANE_AGENTS_DIR", hub_.path().toUtf8());
        qunsetenv("TOLVANE_MEASUREMENTS_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // A slot is overdue when three things hold together: its lease has ended, it has been held for
    // at least two hours, and it was marked busy when it ran out. Each later row breaks one of
    // them, apart from the last.
    void whichSlotsAreOverdue_data() {
        QTest::addColumn<SlotRecord>("record");
        QTest::addColumn<QString>("holder"); // empty: not overdue
        const std::vector<std::string> jobs{"gradle"};
        // Both limits at once and both included: 7200 seconds held is exactly two hours, and a
        // lease that ends at now has ended.
        QTest::newRow("lease ends now, two hours held")
            << slot("s1", "a1", "gradle", now - 7200, now, true, jobs) << "Claude Code (shop)";
        // Held for 7199 seconds, so not yet overdue although the lease ended 10 seconds ago.
        QTest::newRow("one second short of two hours")
            << slot("s1", "a1", "gradle", now - 7199, now - 10, true, jobs) << "";
        // Held for two and a half hours, but the lease has one second left.
        QTest::newRow("lease still running") << slot("s1", "a1", "gradle", now - 9000, now + 1, true, jobs) << "";
        QTest::newRow("not marked busy") << slot("s1", "a1", "gradle", now - 9000, now - 10, false, jobs) << "";
        QTest::newRow("busy never recorded")
            << slot("s1", "a1", "gradle", now - 9000, now - 10, std::nullopt, jobs) << "";
        // Agent a9 isn't in the state, so there is no tool or project to show. The slot still
        // counts and its holder reads as the bare id.
        QTest::newRow("holder no longer registered: its id")
            << slot("s1", "a9", "xcode_build", now - 9000, now - 10, true, jobs) << "a9";
    }
    void whichSlotsAreOverdue() {
        QFETCH(SlotRecord, record);
        QFETCH(QString, holder);
        HubState state;
        state.agents = {agent("a1", "Claude Code", "shop", 4242)};
        state.slots = {record};
        const auto rows = OverdueSlot::of(state, now);
        QCOMPARE(rows.size(), size_t(holder.isEmpty() ? 0 : 1));
        // Stops here for the rows that expect nothing, because front() on an empty list is
        // undefined.
        if (rows.empty()) return;
        QCOMPARE(QString::fromStdString(rows.front().holder), holder);
        QCOMPARE(rows.front().kind, record.kind); // stored text, shown as it is
        QCOMPARE(rows.front().since, record.acquiredAt);
    }

    void timeKeepsLatinDigits() {
        // A default QLocale is a copy of the current default, kept so that it can be put back for
        // the later tests.
        const QLocale before;
        // This locale writes numbers with Arabic-Indic digits, so a format that followed the
        // locale would fail the comparison.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        // Built in local time and shown in local time, so the expected text is the same in any
        // time zone.
        const QDateTime at(QDate(2026, 2, 3), QTime(9, 5));
        QCOMPARE(OverdueSlotsView::time(at.toSecsSinceEpoch()), QString("09:05 03/02/2026"));
        QLocale::setDefault(before);
    }

    void seededSlotsAreShownAndReleased() {
        // The holder's session is a real process: releasing must leave it running.
        QProcess holder;
        holder.start("sleep", {"300"});
        QVERIFY(holder.waitForStarted());
        Monitor monitor(sources());
        QWidget frame;
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        // Known margins and spacing make the positions exact. With the view hidden, the lower
        // label sits at the upper one's height + 6; an empty but visible view would add a second
        // gap and make it + 12.
        column->setSpacing(6);
        auto* above = new QLabel("above");
        auto* view = new OverdueSlotsView(monitor);
        auto* below = new QLabel("below");
        column->addWidget(above);
        column->addWidget(view);
        column->addWidget(below);
        column->addStretch(1);
        frame.resize(600, 400);
        frame.show();
        // Positions are compared from here on, and a layout is settled only when its window has
        // been shown.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // No slot in the hub yet: no heading, no text, no space.
        QVERIFY(view->isHidden());
        QTRY_COMPARE(below->y(), above->height() + 6);

        {
            HubState state;
            auto shop = agent("a1", "Claude Code", "shop", pid_t(holder.processId()));
            // Only session changes; mcp still names the real sleep process, which must survive the
            // release.
            shop.session = ProcessIdentity(2, 1, 0); // runs "gradle, xcodebuild"
            auto web = agent("a2", "Codex", "web", pid_t(holder.processId()));
            web.session = ProcessIdentity(3, 1, 0); // runs "docker"
            state.agents = {shop, web};
            // s1 has been held for 7300 seconds and s2 for 9000. The older slot is listed second,
            // so the rows below prove the hub's order and not an order by time.
            state.slots = {slot("s1", "a1", "gradle", now - 7300, now - 100, true, {"gradle", "xcodebuild"}),
                           slot("s2", "a2", "docker", now - 9000, now - 5, true, {"docker"})};
            state.seq = 10;
            const auto bytes = HubStateCodec::encode(state);
            QVERIFY(bytes);
            QFile f(hub_.path() + "/state.json");
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file is closed at the end of this block, which puts all its bytes on disk before
            // the Monitor is asked to look.
            f.write(QByteArray::fromStdString(*bytes));
        }

        monitor.sampleSystem();
        QTRY_COMPARE(monitor.overdueSlots().size(), size_t(2));
        QVERIFY(!view->isHidden());
        QTRY_COMPARE(titles(*view), (QStringList{"Claude Code (shop) giữ chỗ build Gradle quá 2 giờ",
                                                 "Codex (web) giữ chỗ Docker quá 2 giờ"}));
        // More than the two gaps could account for, so the rows really take up height.
        QTRY_VERIFY(below->y() > above->height() + 6 + 20);

        // The confirmation: its texts and buttons, in order.
        releaseButton(*view, "s2")->click();
        // No waiting needed: the click returns with the box already open, so the dialog doesn't
        // block the caller.
        QMessageBox* box = view->confirmation();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QString("Nhả chỗ việc nặng?"));
        QCOMPARE(box->text(),
                 QString("Chỉ bỏ lượt giữ chỗ của Codex (web). Không dừng tiến trình nào; docker vẫn chạy. Agent khác "
                         "có thể bắt đầu việc nặng sau đó."));
        QStringList buttons;
        for (auto* b : box->buttons()) buttons << b->text();
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons.contains("Nhả chỗ") && buttons.contains("Huỷ"));
        // Counted with the dialog open and before the release, so the entries added from here come
        // from the two releases.
        const auto logged = ActionLog::read(100).size();
        box->findChild<QPushButton*>("confirmRelease")->click();
        QTRY_VERIFY(!view->confirmation());

        // Only that slot went; the other row stays, and the process runs on.
        QTRY_COMPARE(titles(*view), QStringList{"Claude Code (shop) giữ chỗ build Gradle quá 2 giờ"});
        QCOMPARE(monitor.agentState().slots.size(), size_t(1));
        QCOMPARE(monitor.agentState().slots.front().id, std::string("s1"));
        auto log = ActionLog::read(100);
        QCOMPARE(log.size(), logged + 1);
        QCOMPARE(log.front().action, QString("Nhả chỗ việc nặng"));
        QCOMPARE(log.front().target, QString("Codex (web), docker"));
        QCOMPARE(log.front().outcome, QString("Nhả chỗ xong, không dừng tiến trình"));
        QCOMPARE(holder.state(), QProcess::Running);
        // Signal 0 delivers nothing and only asks whether the process exists, so 0 confirms from
        // the system what QProcess reports.
        QCOMPARE(::kill(pid_t(holder.processId()), 0), 0);
        QVERIFY(!quitCalled_);

        // Released elsewhere meanwhile: "Chỗ đã không còn", and the row goes.
        releaseButton(*view, "s1")->click();
        QVERIFY(view->confirmation());
        // The order matters: the slot goes while its confirmation is open, so pressing the button
        // afterwards finds nothing to release. That is still logged, with its own outcome.
        QVERIFY(monitor.agentHub().releaseByUser("s1", now));
        view->confirmation()->findChild<QPushButton*>("confirmRelease")->click();
        QTRY_VERIFY(view->isHidden());
        log = ActionLog::read(100);
        QCOMPARE(log.size(), logged + 2);
        QCOMPARE(log.front().target, QString("Claude Code (shop), gradle"));
        QCOMPARE(log.front().outcome, QString("Chỗ đã không còn"));
        // Back to a single gap: the emptied view is hidden and takes no space again.
        QTRY_COMPARE(below->y(), above->height() + 6);
        QCOMPARE(holder.state(), QProcess::Running);

        // The test ends the process itself, after the last check that it is running, and waits so
        // that QProcess isn't destroyed while its child still runs.
        holder.kill();
        holder.waitForFinished();
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(OverdueSlotsViewTest)
#include "OverdueSlotsViewTest.moc"
