// The agent access settings over a Monitor in a temporary HOME: the connected
// summary's boundaries, where the server executable is looked for, the level
// picker (stored at once, the low-risk level only while it is held, a failed
// save shown and undone), and the overdue slots view releasing a slot seeded
// in the hub state without signalling any process.
#include "settings/AgentAccessSettings.hpp"
#include "widgets/FormLabel.hpp"
#include "settings/OverdueSlotsView.hpp"
#include "widgets/PickerRow.hpp"

#include "support/ShellTestSupport.hpp"
#include "services/ActionLog.hpp"
#include "platform/DataPaths.hpp"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace tolvane;

namespace {

// A fixed clock. Ages and remaining times in the rows are offsets from it, so the boundaries don't
// depend on when the test runs.
constexpr TimePoint now = 1'800'000'000;

AgentRecord agent(const std::string& id, const std::string& tool, const std::string& project, TimePoint seen) {
    AgentRecord a;
    a.id = id;
    a.tool = tool;
    a.project = project;
    a.lastSeen = seen;
    return a;
}

// The ID comes from the agent, so two slots of one agent share it. The release test therefore
// gives its slot an ID of its own.
SlotRecord slot(const std::string& agentID, const std::string& kind, TimePoint expires) {
    SlotRecord s;
    s.id = "s-" + agentID;
    s.agentID = agentID;
    s.kind = kind;
    s.acquiredAt = now - 60;
    s.expiresAt = expires;
    return s;
}

// Makes missing parent folders and sets the owner's execute bit, so a planted script counts as a
// server that can be started.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class AgentAccessSettingsTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    QTemporaryDir settings_;
    std::vector<pid_t> signalled_;

    // The replaced checks answer for any process identity, so the slots can name process numbers
    // that need not exist on the machine running the test.
    Monitor::Sources sources() {
        auto s = shelltest::sources(home_.path(), settings_.path() + "/Tolvane.conf");
        s.hubChecks = HubChecks{[](const ProcessIdentity&) { return true; },
                                [](const ProcessIdentity&) {
                                    return std::vector<std::string>{"gradle", "xcodebuild"};
                                }};
        // Stands in for quitting a process: it signals nothing and only notes that it was called.
        // Force quit shares it, so an empty signalled_ rules out both.
        s.quit = [this](const QuitCandidate& c) {
            Q_UNUSED(c);
            signalled_.push_back(0);
            return ProcessActions::Found::running;
        };
        s.forceQuit = s.quit;
        return s;
    }

    static QString detail(QWidget& w) { return w.findChild<FormLabel*>("connectedLabel")->detail()->text(); }

  private Q_SLOTS:
    // The paths have to follow the temporary HOME, so variables that could point them elsewhere
    // are removed. Without the bus address the tests don't depend on a desktop session.
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("TOLVANE_MEASUREMENTS_DIR");
        qunsetenv("TOLVANE_AGENTS_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void connectedSummary_data() {
        QTest::addColumn<std::vector<AgentRecord>>("agents");
        QTest::addColumn<std::vector<SlotRecord>>("slots");
        QTest::addColumn<int>("queued");
        QTest::addColumn<QString>("expected");
        const auto claude = agent("a1", "Claude Code", "shop", now - 10);
        // At 601 s without a sign the agent no longer counts. With nobody active the summary says
        // just that, and the held slot and the queue of 2 are left out.
        QTest::newRow("nobody active, slot and queue held")
            << std::vector{agent("a1", "X", "p", now - 601)} << std::vector{slot("a1", "gradle", now + 600)} << 2
            << "Chưa có agent nào đăng ký.";
        // The limit itself still counts as active: 600 s is in and 601 s is out.
        QTest::newRow("seen 600 s ago counts")
            << std::vector{agent("a1", "X", "p", now - 600)} << std::vector<SlotRecord>{} << 0 << "1 agent";
        // Remaining time is cut to whole minutes: 12 * 60 + 30 is 750 s, which shows as 12 and not
        // 13.
        QTest::newRow("full line") << std::vector{claude, agent("a2", "Codex", "web", now)}
                                   << std::vector{slot("a1", "gradle", now + 12 * 60 + 30)} << 1
                                   << "2 agent; Claude Code (shop) giữ chỗ build Gradle, còn 12 phút; 1 đang chờ";
        // 59 s is shown as 0 minutes, and the docker slot that ends exactly now has already
        // expired. Agent a9 is not counted, but its slot still runs for 120 s, so it appears under
        // its ID with 2 minutes.
        QTest::newRow("59 s left is 0 minutes; expired slot left out; inactive holder by id")
            << std::vector{claude, agent("a9", "Old", "p", now - 601)}
            << std::vector{slot("a1", "gradle", now + 59), slot("a1", "docker", now),
                           slot("a9", "xcode_build", now + 120)}
            << 0 << "1 agent; Claude Code (shop) giữ chỗ build Gradle, còn 0 phút; a9 giữ chỗ build Xcode, còn 2 phút";
        QTest::newRow("queue only") << std::vector{claude} << std::vector<SlotRecord>{} << 2 << "1 agent; 2 đang chờ";
    }
    void connectedSummary() {
        QFETCH(std::vector<AgentRecord>, agents);
        QFETCH(std::vector<SlotRecord>, slots);
        QFETCH(int, queued);
        QFETCH(QString, expected);
        HubState state;
        state.agents = agents;
        state.slots = slots;
        // The summary uses only the queue's length here, so default-made entries are enough.
        state.queue.resize(size_t(queued));
        QCOMPARE(AgentAccessSettings::connectedSummary(state, now), expected);
    }

    void serverPath() {
        QTemporaryDir prefix;
        const QString bin = prefix.path() + "/bin";
        QDir().mkpath(bin);
        QCOMPARE(AgentAccessSettings::serverPath(bin), std::nullopt); // nothing there
        // The expected path is given even though nothing is there, while serverPath returns only a
        // file it has found.
        QCOMPARE(AgentAccessSettings::expectedServerPath(bin), prefix.path() + "/libexec/tolvane/tolvane-mcp");
        writeFile(bin + "/tolvane-mcp", "#!/bin/sh\n"); // the build tree: beside the executable
        QCOMPARE(AgentAccessSettings::serverPath(bin), bin + "/tolvane-mcp");
        writeFile(prefix.path() + "/libexec/tolvane/tolvane-mcp", "#!/bin/sh\n"); // installed: preferred
        QCOMPARE(AgentAccessSettings::serverPath(bin),
                 QFileInfo(prefix.path() + "/libexec/tolvane/tolvane-mcp").canonicalFilePath());
        // Taking the execute bit away is enough to fall back to the file beside the executable.
        // Mere existence in the preferred place doesn't count.
        QFile::setPermissions(prefix.path() + "/libexec/tolvane/tolvane-mcp", QFile::ReadOwner); // not executable
        QCOMPARE(AgentAccessSettings::serverPath(bin), bin + "/tolvane-mcp");
    }

    void levelIsStoredAndLowRiskOnlyWhileHeld() {
        const QString hub = QString::fromStdString(platform::DataPaths::agents());
        // The policy must be on disk before the Monitor is made, so that the low-risk level is
        // already held when the view builds its picker.
        writeFile(hub + "/policy.json", R"({"level":"lowRiskActions","allowOwnOrphanStopWhenShort":true})");
        Monitor monitor(sources());
        AgentAccessSettings view(monitor, nullptr, [] { return now; });
        auto* picker = view.findChild<PickerRow*>("levelPicker");
        QCOMPARE(picker->options().size(), size_t(3));
        QCOMPARE(picker->popUp()->currentText(), QString("Tự làm việc rủi ro thấp"));
        // The view is never shown, so isVisible() would be false for every child. isHidden() tells
        // whether the note itself was hidden.
        QVERIFY(!view.findChild<QLabel*>("lowRiskNote")->isHidden());
        // QComboBox sends activated only for a choice by the user, not for setCurrentIndex, so the
        // signal is emitted directly to stand for a click on the second entry.
        Q_EMIT picker->popUp()->activated(1); // "Đọc + phối hợp"
        QCOMPARE(monitor.agentPolicy().level, AgentPolicy::Level::coordinate);
        // Once the level is left, its entry disappears and the list goes from three to two, so it
        // can't be picked again from here.
        QCOMPARE(picker->options().size(), size_t(2));
        QVERIFY(view.findChild<QLabel*>("lowRiskNote")->isHidden());
        QFile f(hub + "/policy.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const auto stored = nlohmann::json::parse(f.readAll().toStdString());
        QCOMPARE(stored.at("level").get<std::string>(), std::string("coordinate"));
        // Saving a new level must carry the policy's other field along. Writing the level alone
        // would lose this true.
        QCOMPARE(stored.at("allowOwnOrphanStopWhenShort").get<bool>(), true);
        QVERIFY(view.findChild<QLabel*>("policySaveError")->isHidden());
        // The hub folder under HOME is shared with the other tests, so the stored policy is
        // removed again.
        QFile::remove(hub + "/policy.json");
    }

    void failedSaveIsShownAndUndone() {
        QTemporaryDir blocked;
        // A regular file stands where a folder is needed, so the path file/agents can't be
        // created. Unlike a permission bit, this also stops a test run as root.
        writeFile(blocked.path() + "/file", "not a folder");
        qputenv("TOLVANE_AGENTS_DIR", (blocked.path() + "/file/agents").toUtf8());
        {
            Monitor monitor(sources());
            AgentAccessSettings view(monitor, nullptr, [] { return now; });
            auto* picker = view.findChild<PickerRow*>("levelPicker");
            QCOMPARE(picker->selection(), QVariant(int(AgentPolicy::Level::coordinate)));
            Q_EMIT picker->popUp()->activated(0); // "Chỉ đọc"
            auto* error = view.findChild<QLabel*>("policySaveError");
            QVERIFY(!error->isHidden());
            QVERIFY(error->text().startsWith("Không lưu được quyền: "));
            // The picker and the Monitor must both be back at the old level, or the view would
            // show a choice that was never saved.
            QCOMPARE(picker->selection(), QVariant(int(AgentPolicy::Level::coordinate)));
            QCOMPARE(monitor.agentPolicy().level, AgentPolicy::Level::coordinate);
        }
        qunsetenv("TOLVANE_AGENTS_DIR");
    }

    void overdueSlotIsReleasedWithoutSignalling() {
        {
            // A hub of its own writes the state and is closed before the Monitor starts, so the
            // Monitor has to read the slot from disk.
            AgentHub hub(platform::DataPaths::agents(), *sources().hubChecks);
            hub.update(now, [](HubState& state) {
                auto a = agent("a1", "Claude Code", "shop", now);
                a.pid = 4242;
                a.mcp = ProcessIdentity(4242, 1, 0);
                a.session = ProcessIdentity(4241, 1, 0);
                state.agents = {a};
                SlotRecord s = slot("a1", "gradle", now - 10);
                s.id = "s1";
                s.acquiredAt = now - 7200;
                // The slot ended 10 s ago but is marked as still busy. That is the state the view
                // lists as overdue, with the commands in busyWith named in its text.
                s.expiredBusy = true;
                s.busyWith = std::vector<std::string>{"gradle", "xcodebuild"};
                state.slots = {s};
                state.seq = 1; // the counter behind a1 and s1
            });
        }
        Monitor monitor(sources());
        OverdueSlotsView view(monitor);
        monitor.sampleSystem();
        // The sample's result may arrive through the event loop, so the test waits for the slot
        // instead of reading it at once.
        QTRY_COMPARE(monitor.overdueSlots().size(), size_t(1));
        QVERIFY(!view.isHidden());
        QCOMPARE(view.findChild<QLabel*>("overdueTitle")->text(),
                 QString("Claude Code (shop) giữ chỗ build Gradle quá 2 giờ"));
        QCOMPARE(view.findChild<QLabel*>("overdueDetail")->text(),
                 "Từ " + OverdueSlotsView::time(now - 7200) +
                     ". Việc vẫn chạy: gradle, xcodebuild. App không dừng việc này.");
        // Cancel first: the slot stays and nothing is logged.
        view.findChild<QPushButton*>("releaseButton")->click();
        QVERIFY(view.confirmation());
        QVERIFY(view.confirmation()->text().contains("gradle, xcodebuild vẫn chạy"));
        view.confirmation()->findChild<QPushButton*>("confirmCancel")->click();
        QTRY_VERIFY(!view.confirmation());
        QCOMPARE(monitor.overdueSlots().size(), size_t(1));
        // The log may already hold entries, so the release is measured as one more than this count
        // and not as a fixed number.
        const auto before = ActionLog::read(100).size();
        view.findChild<QPushButton*>("releaseButton")->click();
        view.confirmation()->findChild<QPushButton*>("confirmRelease")->click();
        QTRY_VERIFY(view.isHidden()); // the last row gone: the view takes no space
        QCOMPARE(view.sizeHint().height(), 0);
        const auto log = ActionLog::read(100);
        QCOMPARE(log.size(), before + 1);
        QCOMPARE(log.front().action, QString("Nhả chỗ việc nặng"));
        QCOMPARE(log.front().target, QString("Claude Code (shop), gradle"));
        // Releasing gives the place back in the hub state only. The work named in the dialog goes
        // on, so neither quit function may have been called.
        QVERIFY(signalled_.empty());
        QVERIFY(monitor.agentState().slots.empty());
    }

    void timeHasLatinDigitsAndFourDigitYear() {
        // The moment is built in local time and formatted back from seconds, so the expected text
        // holds in any time zone. One-digit parts are padded: 9:05 becomes 09:05.
        const QDateTime at(QDate(2026, 2, 3), QTime(9, 5));
        QCOMPARE(OverdueSlotsView::time(at.toSecsSinceEpoch()), QString("09:05 03/02/2026"));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(AgentAccessSettingsTest)
#include "AgentAccessSettingsTest.moc"
