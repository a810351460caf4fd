// The Monitor with injected readings and clock over a temporary HOME: the
// history bound, the timers, rationing under strain, alerts, the stall latch,
// overdue slots, a hub lock held by somebody else, and the settings it
// follows when they are written through Settings.
#include "monitor/Monitor.hpp"
#include "services/ActionLog.hpp"
#include "services/Inbox.hpp"
#include "services/Notifier.hpp"
#include "services/ProcessActions.hpp"
#include "services/Settings.hpp"
#include "base/Files.hpp"
#include "platform/DataPaths.hpp"
#include "support/HeldGate.hpp"
#include "ByteSizes.hpp"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tolvane;

namespace {

using test::GiB;

// Stands for a machine of fixed size: 16 GiB of RAM with 8 GiB in app and wired memory, 1 GiB of
// swap in use and 8 cores. With the default pressure and free disk the Monitor's advice stays at
// level ok, which performOpensThePageTheAdviceNames asserts, so a change to these numbers can
// break tests that pass no values of their own.
SystemSnapshot reading(TimePoint at, MemoryPressure pressure = MemoryPressure::normal, uint64_t freeDisk = 200 * GiB) {
    SystemSnapshot s;
    s.timestamp = at;
    s.memory.total = 16 * GiB;
    s.memory.app = 6 * GiB;
    s.memory.wired = 2 * GiB;
    s.pressure = pressure;
    s.swap = {4 * GiB, 1 * GiB};
    s.disk.total = 500 * GiB;
    s.disk.free = freeDisk;
    s.load = {1, 1, 1};
    s.coreCount = 8;
    return s;
}

} // namespace

// Qt Test creates one object and runs each private slot as a test, with init() before each. The
// fields are the outside world as the Monitor sees it: a test changes one, moves clock_ and calls
// sampleSystem() or sampleProcesses() by hand, so no test has to wait for a real timer to tick.
// Q_OBJECT in a .cpp file is why MonitorTest.moc is included at the end.
class MonitorTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QTemporaryDir settingsDir_;
    // Counted in seconds and moved only by the tests. init() does not set it back, so time runs
    // forward across the whole suite; tests must work with offsets from its current value and not
    // with fixed times.
    TimePoint clock_ = 1'800'000'000;
    bool failReading_ = false;
    MemoryPressure pressure_ = MemoryPressure::normal;
    uint64_t freeDisk_ = 200 * GiB;
    double lag_ = 0;
    // The analyse source holds its own copy of this pointer, so the counter outlives both the test
    // object and the Monitor if a callback does. It is atomic because an analysis need not run on
    // the test's thread. It is not reset between tests, so they compare it with a value taken
    // beforehand.
    std::shared_ptr<std::atomic<int>> analyses_ = std::make_shared<std::atomic<int>>(0);
    bool holderBusy_ = false;
    std::set<std::string> stubborn_;                   // candidates that never quit
    std::vector<std::optional<MemoryReading>> memory_; // readings handed out in turn; then none

    QString dataFolder() const { return home_.path() + "/.local/share/Tolvane"; }

    // Starts from the live sources and replaces what the tests must control; the hardware scan
    // stays real unless a test replaces it too. Most callbacks capture this and read the fields
    // when called, so a field changed after the Monitor is built takes effect at the next reading.
    // Each call returns a separate copy that a test may alter further.
    Monitor::Sources sources() {
        Monitor::Sources s = Monitor::Sources::live();
        s.home = home_.path();
        s.settingsFile = settingsDir_.path() + "/Tolvane.conf";
        s.clock = [this] { return clock_; };
        s.readSystem = [this](std::optional<Disk>) -> std::optional<SystemSnapshot> {
            if (failReading_) return std::nullopt;
            return reading(clock_, pressure_, freeDisk_);
        };
        s.readCounters = [] { return std::optional<VMCounters>(); };
        s.readDisk = [] { return Disk{}; };
        auto analyses = analyses_;
        // Captures only the counter, not this, so it touches no field that a test may be changing
        // meanwhile. The result is an empty snapshot that carries the time it was asked for.
        s.analyse = [analyses](std::optional<pid_t>, TimePoint at) {
            ++*analyses;
            ProcessSnapshot snapshot;
            snapshot.timestamp = at;
            return snapshot;
        };
        s.frontmost = [] { return std::optional<pid_t>(); };
        s.readBackgroundItems = [] { return std::vector<BackgroundItem>{}; };
        s.mainLag = [this] { return lag_; };
        // The first check accepts every identity, so the invented processes 4241 and 4242 of
        // hubWithSlot() pass. The second reports a running build while holderBusy_ is set, and no
        // work otherwise.
        s.hubChecks =
            HubChecks{[](const ProcessIdentity&) { return true; },
                      [this](const ProcessIdentity&) {
                          return holderBusy_ ? std::vector<std::string>{"Xcode build"} : std::vector<std::string>{};
                      }};
        s.watchSleep = false;
        // Claims the target was found running but sends no signal. Whether the quit then counts as
        // successful is decided by isRunning alone, that is, by whether the id is in stubborn_.
        s.quit = [](const QuitCandidate&) { return ProcessActions::Found::running; };
        s.forceQuit = s.quit;
        s.isRunning = [this](const QuitCandidate& c) { return stubborn_.count(c.id) > 0; };
        // Each call uses up one reading, so the order in memory_ is the order in which the Monitor
        // measures. An exhausted list gives nullopt, which is how tests make the later measurement
        // fail: supply the first reading and leave out the second.
        s.readMemory = [this]() -> std::optional<MemoryReading> {
            if (memory_.empty()) return std::nullopt;
            auto next = memory_.front();
            memory_.erase(memory_.begin());
            return next;
        };
        // Shortened so that a candidate that never quits uses up its ten checks in about a tenth
        // of a second instead of holding up the test.
        s.quitCheckInterval = 0.01;
        s.forceQuitWait = 0.01;
        // Stands in for the ten seconds before memory is measured again. The logged outcome still
        // reads "Đo sau 10 giây", since that text does not follow this value. The delay must stay
        // long enough for a test to act between the summary and its measurement.
        s.remeasureDelay = 0.05;
        return s;
    }

    // Waits until the start-up's process analysis is back.
    void settle(Monitor& monitor) { QTRY_VERIFY_WITH_TIMEOUT(monitor.processesAge().has_value(), 60000); }

    // The Inbox is shared by the whole process and may hold other alerts from the same Monitor, so
    // tests count by title and not by the total number of entries.
    std::vector<InboxEntry> entriesTitled(const QString& title) {
        std::vector<InboxEntry> found;
        for (const auto& e : Inbox::shared().entries())
            if (e.title == title) found.push_back(e);
        return found;
    }

    // The id doubles as the name, which the log then shows as its target. The quit method decides
    // the logged action: a process candidate is logged as "Dừng", an app candidate as "Thoát". The
    // process list is empty because the injected quit never looks at it.
    static QuitCandidate candidate(const std::string& id, uint64_t footprint, bool processes = true) {
        QuitCandidate c;
        c.id = id;
        c.name = id;
        c.footprint = footprint;
        c.quitMethod = processes ? QuitCandidate::QuitMethod::processes({})
                                 : QuitCandidate::QuitMethod::app(ProcessIdentity(1, 1, 0), std::nullopt, {});
        return c;
    }

    // One registered agent holding slot "s1" of `kind`, written through the hub.
    std::string hubWithSlot(const std::string& tool, const std::string& project, const std::string& kind,
                            TimePoint acquiredAt, TimePoint expiresAt) {
        const std::string hubFolder = platform::DataPaths::agents();
        // Uses a hub of its own with the same checks the Monitor will get, so that the state file
        // has the hub's real format and the lock file exists in the folder. Call it before
        // building the Monitor when the slot must be there from the start.
        AgentHub hub(hubFolder, *sources().hubChecks);
        hub.update(clock_, [&](HubState& state) {
            AgentRecord agent;
            agent.id = "a1";
            agent.tool = tool;
            agent.project = project;
            agent.pid = 4242;
            agent.registeredAt = agent.lastSeen = clock_;
            agent.mcp = ProcessIdentity(4242, 1, 0);
            agent.session = ProcessIdentity(4241, 1, 0);
            // Agents and slots are assigned, not appended, so whatever an earlier test left in the
            // hub is replaced and exactly one slot remains.
            state.agents = {agent};
            SlotRecord slot;
            slot.id = "s1";
            slot.agentID = "a1";
            slot.kind = kind;
            slot.acquiredAt = acquiredAt;
            slot.expiresAt = expiresAt;
            state.slots = {slot};
            state.seq = 1; // the counter behind a1 and s1
        });
        return hubFolder;
    }

    // Entries come back newest first: front() is the last thing written, such as the measurement
    // after a batch, and back() the oldest. init() deletes the file, so a test sees only its own
    // entries.
    std::vector<LogEntry> logged() { return ActionLog::read(1000, dataFolder() + "/nhat-ky.jsonl"); }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // Must happen before any test asks for a data path or builds a Monitor, or they would work
        // on the real user's data. The two folder variables are cleared for the same reason: a
        // value inherited from the shell must not lead the tests elsewhere.
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("TOLVANE_MEASUREMENTS_DIR");
        qunsetenv("TOLVANE_AGENTS_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // no notification service: the inbox only
    }

    // Qt Test calls this before every test, and the disk alert test also calls it by hand between
    // its two rounds. It leaves clock_, analyses_ and the hub's state file alone, which is why the
    // tests that write a slot delete state.json themselves.
    void init() {
        failReading_ = false;
        pressure_ = MemoryPressure::normal;
        freeDisk_ = 200 * GiB;
        lag_ = 0;
        holderBusy_ = false;
        stubborn_.clear();
        memory_.clear();
        QFile::remove(dataFolder() + "/nhat-ky.jsonl");
        QFile::remove(settingsDir_.path() + "/Tolvane.conf");
        Inbox::shared().setEntries({});
    }

    void historyKeepsTheNewest720Points() {
        Monitor monitor(sources());
        const TimePoint first = clock_;
        // Building the Monitor already took one reading, so 720 more make 721 and exactly one must
        // go. At 5 s a step, the points kept run from first + 5 to first + 3600, one hour of
        // history.
        for (int i = 0; i < 720; ++i) {
            clock_ += 5;
            monitor.sampleSystem();
        }
        QCOMPARE(monitor.history().size(), size_t(720));
        QCOMPARE(monitor.history().front().timestamp, first + 5); // the start-up's reading dropped
        QCOMPARE(monitor.history().back().timestamp, clock_);
    }

    void failedReadingSkipsTheTick() {
        Monitor monitor(sources());
        const auto points = monitor.history().size();
        const TimePoint shown = monitor.system()->timestamp;
        QSignalSpy changes(&monitor, &Monitor::systemChanged);
        // From here readSystem returns nullopt. The tick must then change nothing at all: no
        // signal, no new point, and the old reading with its old timestamp stays on show.
        failReading_ = true;
        clock_ += 5;
        monitor.sampleSystem();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(monitor.history().size(), points);
        QCOMPARE(monitor.system()->timestamp, shown);

        // Before the first reading: the derived readings say nothing yet.
        Monitor blind(sources());
        // failReading_ is still set, so this second Monitor has never had a reading. Its score is
        // a full 100 and not 0, so that a machine not yet measured does not look like one in
        // trouble.
        QVERIFY(!blind.system().has_value());
        QCOMPARE(blind.score(), 100);
        QVERIFY(!blind.budget().has_value());
        QVERIFY(blind.explanation().isEmpty());
    }

    void systemTimerSlowsOnlyUnderCriticalPressure() {
        Monitor monitor(sources());
        QCOMPARE(monitor.systemInterval(), 5000);
        struct Step {
            MemoryPressure pressure;
            int interval;
        };
        // Critical comes twice, at the start and at the end, to show that the interval goes back
        // to 5 s when the pressure eases and can then slow again. A warning alone does not slow
        // it.
        for (const Step& step : {Step{MemoryPressure::critical, 15000}, Step{MemoryPressure::warning, 5000},
                                 Step{MemoryPressure::normal, 5000}, Step{MemoryPressure::critical, 15000}}) {
            pressure_ = step.pressure;
            clock_ += 5;
            monitor.sampleSystem();
            QCOMPARE(monitor.systemInterval(), step.interval);
        }
    }

    void processTimerFollowsWhatIsVisible() {
        Monitor monitor(sources());
        settle(monitor);
        // Taken from the profile and not written as a number, because the hardware scan is real
        // here and the profile depends on the machine that runs the test.
        const int background = int(monitor.profile().backgroundScanSeconds * 1000);
        QCOMPARE(monitor.processInterval(), background);

        // The popover opens: an analysis at once and the fast interval.
        const int before = *analyses_;
        // Only one second has passed since the clock last moved, so the analysis that follows is
        // caused by the popover opening and not by an interval running out.
        clock_ += 1;
        monitor.reportVisibility("popover", true);
        QTRY_COMPARE(analyses_->load(), before + 1);
        QCOMPARE(monitor.processInterval(), 10000);
        monitor.reportVisibility("popover", false);
        QCOMPARE(monitor.processInterval(), background);

        // The main window on a page without live data, then on a live one.
        monitor.setPage(Page::disk);
        // A visible window is not enough for the fast interval: the page on show must also use
        // live process data. The popover above needed no such page. Both setPage() calls below
        // must therefore change the interval while the window stays open.
        monitor.reportVisibility("main-window", true);
        QCOMPARE(monitor.processInterval(), background);
        monitor.setPage(Page::memory);
        QCOMPARE(monitor.processInterval(), 10000);
        monitor.setPage(Page::disk);
        QCOMPARE(monitor.processInterval(), background);
    }

    void heavyStrainRationsTheAnalysis() {
        pressure_ = MemoryPressure::critical;
        Monitor monitor(sources());
        settle(monitor);
        const int before = *analyses_;
        // Under critical pressure an analysis may start only 30 s after the previous one. This
        // request comes after 20 s and is dropped; the one below, after 20 + 10 = 30 s, sits
        // exactly on the limit and is let through.
        clock_ += 20;
        monitor.sampleProcesses();
        QTest::qWait(0); // let any queued work run
        QCOMPARE(analyses_->load(), before);
        clock_ += 10; // 30 s after the last one
        // Created only now, after start-up has settled, so that the count covers the result of
        // this one analysis.
        QSignalSpy done(&monitor, &Monitor::processesChanged);
        monitor.sampleProcesses();
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(analyses_->load(), before + 1);
    }

    void diskAlertMakesOneInboxEntryUnlessNotificationsAreOff() {
        const QString title = Notifier::alertTitle(Metric::disk, Level::critical);
        for (bool on : {false, true}) {
            // Both rounds run inside one test, so the inbox, settings file and fields have to be
            // cleared by hand. Without this the second round would start with what the first one
            // left.
            init();
            {
                // The inner block ends this Settings object before the Monitor opens the same
                // file, so the Monitor finds the choice already stored when it starts.
                Settings settings(settingsDir_.path() + "/Tolvane.conf");
                settings.setSendNotifications(on);
            }
            freeDisk_ = 5 * GiB; // below the red limit
            Monitor monitor(sources());
            QCOMPARE(monitor.levels().at(Metric::disk), Level::critical);
            clock_ += 5;
            monitor.sampleSystem(); // the throttle lets one alert through per rise
            // With notifications off the expected count of 0 is met at once, before a late entry
            // could arrive. Hence the wait and the second comparison: they let queued work run,
            // and also catch a duplicate in the round that expects one entry.
            QTRY_COMPARE(entriesTitled(title).size(), size_t(on ? 1 : 0));
            QTest::qWait(0);
            QCOMPARE(entriesTitled(title).size(), size_t(on ? 1 : 0));
            if (on) QCOMPARE(entriesTitled(title).front().page, QString("disk"));
        }
    }

    void stallIsReportedOnceUntilTheLagFalls() {
        Monitor monitor(sources());
        QSignalSpy incidents(&monitor, &Monitor::lastIncidentChanged);
        // Lag values on the way: 12 reports, the second 12 is latched, 5 is too high to re-arm, so
        // the third 12 stays silent; 0.5 re-arms and the last 12 reports again. That makes two
        // incidents from four stalls. A lag that hovers between the two limits thus cannot produce
        // a stream of reports.
        auto tick = [&](double lag) {
            lag_ = lag;
            clock_ += 5;
            monitor.sampleSystem();
        };
        tick(12);
        QCOMPARE(incidents.count(), 1);
        QCOMPARE(monitor.lastIncident()->kind, Incident::Kind::uiStall);
        tick(12);
        tick(5); // neither reports nor re-arms
        tick(12);
        QCOMPARE(incidents.count(), 1);
        tick(0.5); // re-arms
        tick(12);
        QCOMPARE(incidents.count(), 2);
    }

    void overdueSlotIsListedAndAnnouncedOnce() {
        holderBusy_ = true;
        // Taken three hours ago, beyond the two hours named in the title, with a lease that ran
        // out ten minutes ago. Because holderBusy_ is set, the slot is kept and listed as overdue
        // instead of being given to somebody else.
        const std::string hubFolder = hubWithSlot("Claude Code", "shop", "build", clock_ - 3 * 3600, clock_ - 600);
        const QString title = "Chỗ việc nặng bị giữ quá 2 giờ";
        Monitor monitor(sources());
        QCOMPARE(monitor.overdueSlots().size(), size_t(1));
        QCOMPARE(monitor.overdueSlots().front().holder, std::string("Claude Code (shop)"));
        QTRY_COMPARE(entriesTitled(title).size(), size_t(1));
        clock_ += 5;
        // The slot is still overdue at this tick, so the row stays, but the announcement made at
        // start-up must not be repeated.
        monitor.sampleSystem();
        QTest::qWait(0);
        QCOMPARE(entriesTitled(title).size(), size_t(1));

        // Released by the user: the row goes and the action is logged.
        monitor.releaseOverdue(monitor.overdueSlots().front());
        // Releasing gives up the slot in the hub and leaves the holder's process running, as the
        // logged text says. Both the list on show and the hub state must be up to date as soon as
        // the call returns, with no tick in between.
        QVERIFY(monitor.overdueSlots().empty());
        QVERIFY(monitor.agentState().slots.empty());
        QFile log(dataFolder() + "/nhat-ky.jsonl");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Nhả chỗ xong, không dừng tiến trình"));
        QFile::remove(QString::fromStdString(hubFolder + "/state.json"));
    }

    void aHeldHubLockDelaysTheTickOnlyBriefly() {
        holderBusy_ = true;
        const std::string hubFolder = hubWithSlot("Codex", "api", "tests", clock_ - 60, clock_ + 60);
        Monitor monitor(sources());
        const HubState shown = monitor.agentState();
        QCOMPARE(shown.slots.size(), size_t(1));

        // Somebody holds the hub lock and never lets go; the lease runs out,
        // so the tick wants a transaction.
        const int fd = ::open((hubFolder + "/.lock").c_str(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        // The lease ended 60 s after the old time, so after 120 s it has been over for a minute.
        // Without this step the tick might find nothing to change and never ask for the lock.
        clock_ += 120;
        // Measured with the real clock, since clock_ stands still while the tick waits. The
        // descriptor is closed before the checks, so a failed one does not leave the lock held for
        // later tests.
        const auto began = std::chrono::steady_clock::now();
        monitor.sampleSystem();
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        ::close(fd);
        QVERIFY2(waited < 6, qPrintable(QString("the tick waited %1 s").arg(waited)));
        QCOMPARE(monitor.agentState(), shown); // kept, not emptied
        QFile::remove(QString::fromStdString(hubFolder + "/state.json"));
    }

    void thresholdsAreStoredAndEvaluatedEvenWhenUnchanged() {
        Monitor monitor(sources());
        QSignalSpy levels(&monitor, &Monitor::thresholdsChanged);
        Thresholds t = monitor.thresholds();
        // Writing the values already in force still counts as a write: the signal comes once and
        // is not suppressed for lack of a difference.
        monitor.settings().setThresholds(t);
        QCOMPARE(levels.count(), 1);
        t.diskFreeRedGB = 250; // 200 GB free is now critical
        monitor.settings().setThresholds(t);
        // No sampleSystem() comes before this line. The write itself must evaluate the latest
        // reading again, or the colours would stay out of date until the next tick.
        QCOMPARE(monitor.levels().at(Metric::disk), Level::critical);
        // A second Settings object on the same file shows that the value was stored and is not
        // merely held in the Monitor's memory.
        Settings stored(settingsDir_.path() + "/Tolvane.conf");
        QCOMPARE(stored.thresholds().diskFreeRedGB, 250.0);
    }

    void aSettingWrittenThroughSettingsReachesTheMonitor() {
        // The settings tabs write only to Settings: each of the Monitor's
        // settings follows the write, with its own signal.
        Monitor monitor(sources());
        Settings& settings = monitor.settings();
        Thresholds strict = monitor.thresholds();
        strict.diskFreeRedGB = 250; // 200 GB free is now critical
        struct Case {
            const char* key;
            std::function<void()> write;
            void (Monitor::*signal)();
            std::function<bool()> followed;
        };
        // Each row pairs a write with the signal it must raise and a test of the value seen
        // through the Monitor. The key only labels a failure message. A new setting that the
        // Monitor follows needs a row here.
        const std::vector<Case> cases{
            {"nguong", [&] { settings.setThresholds(strict); }, &Monitor::thresholdsChanged,
             [&] { return monitor.thresholds() == strict && monitor.levels().at(Metric::disk) == Level::critical; }},
            {"kieuThanhMenu", [&] { settings.setMenuBarStyle(MenuBarStyle::ringAndRAM); },
             &Monitor::menuBarStyleChanged, [&] { return monitor.menuBarStyle() == MenuBarStyle::ringAndRAM; }},
            {"guiThongBao", [&] { settings.setSendNotifications(false); }, &Monitor::sendNotificationsChanged,
             [&] { return !monitor.sendNotifications(); }},
            {"mucGiu", [&] { settings.setKeptIDs({"simulator"}); }, &Monitor::keptIDsChanged,
             [&] { return monitor.keptIDs() == std::set<std::string>{"simulator"}; }},
        };
        for (const Case& c : cases) {
            QSignalSpy announced(&monitor, c.signal);
            // Checked before the write, so that a default which already equals the new value
            // cannot make the row pass without anything having been followed.
            QVERIFY2(!c.followed(), c.key);
            c.write();
            QVERIFY2(c.followed(), c.key);
            QVERIFY2(announced.count() == 1, c.key);
        }
        // Another key's write is not the Monitor's to announce.
        QSignalSpy thresholds(&monitor, &Monitor::thresholdsChanged);
        settings.setAccent("blue");
        QCOMPARE(thresholds.count(), 0);
    }

    void batchSummaryCountsWhatEndedAfterTheLastItem() {
        Monitor monitor(sources());
        // The first reading is taken before the batch, the second after it. The first fields fall
        // from 8 to 7 GiB and the second ones are equal, so the measured RAM drop is exactly 1
        // GiB.
        memory_ = {MemoryReading{8 * GiB, 2 * GiB}, MemoryReading{7 * GiB, 2 * GiB}};
        stubborn_ = {"c"};
        QSignalSpy freed(&monitor, &Monitor::lastFreedChanged);
        monitor.quitAll({candidate("a", 100), candidate("b", 200, false)});
        // Asked for while a and b are still quitting, so all three end in one summary: a and b
        // quit and c does not, giving count 2 and failed 1. Only what ended adds bytes, 100 + 200
        // = 300; the 400 of c are left out.
        monitor.quitAll({candidate("c", 400)}); // joins the running batch
        QCOMPARE(monitor.actionStates().at("a"), ActionState::quitting);
        // Waiting for the summary also waits for c, because it appears only after the last item of
        // the joined batch is decided. It shows with measuring set and gets the measured value
        // later.
        QTRY_VERIFY(monitor.lastFreed().has_value());
        QCOMPARE(monitor.actionStates().at("c"), ActionState::notQuit); // shown only after c's ten checks
        const FreedSummary summary = *monitor.lastFreed();
        QCOMPARE(summary.count, 2);
        QCOMPARE(summary.failed, 1);
        QCOMPARE(summary.bytes, uint64_t(300));
        QVERIFY(summary.measuring);
        // Ten seconds later (shortened here) the drop is measured and logged.
        QTRY_VERIFY(!monitor.lastFreed()->measuring);
        QCOMPARE(monitor.lastFreed()->measured->ram, int64_t(GiB));
        const auto log = logged();
        // Three quits and one measurement. The quits are then looked up by target, so the check
        // does not depend on the order in which they were logged.
        QCOMPARE(log.size(), size_t(4));
        QCOMPARE(log.front().action, QString("Đo sau khi dọn"));
        QCOMPARE(log.front().target, QString("2 mục"));
        QCOMPARE(log.front().outcome, QString("Đo sau 10 giây"));
        QVERIFY(log.front().measured.has_value());
        std::map<QString, std::pair<QString, QString>> quits;
        for (const auto& e : log) quits[e.target] = {e.action, e.outcome};
        QCOMPARE(quits["a"], std::make_pair(QString("Dừng"), QString("Đã thoát")));
        QCOMPARE(quits["b"], std::make_pair(QString("Thoát"), QString("Đã thoát")));
        QCOMPARE(quits["c"], std::make_pair(QString("Dừng"), QString("Chưa thoát")));
    }

    void aStoppedServerLeavesAtTheNextReading() {
        auto gate = std::make_shared<pagestest::HeldGate>();
        auto serving = std::make_shared<std::atomic<bool>>(true);
        Monitor::Sources s = sources();
        // The server's state is read before the gate, so an analysis held there returns with an
        // answer that may be out of date by then. That reproduces a stop that falls in the middle
        // of a reading.
        s.analyse = [gate, serving](std::optional<pid_t>, TimePoint at) {
            // The list is read before the analysis is done with it.
            const bool alive = *serving;
            gate->pass();
            ProcessSnapshot snapshot;
            snapshot.timestamp = at;
            if (alive) {
                DevServer server;
                server.id = "vite";
                snapshot.devServers.push_back(server);
            }
            return snapshot;
        };
        s.quit = [serving](const QuitCandidate&) {
            *serving = false;
            return ProcessActions::Found::running;
        };
        Monitor monitor(s);
        settle(monitor);
        QCOMPARE(monitor.processes().devServers.size(), size_t(1));

        // A periodic reading is under way when the stop is asked and checked:
        // it still lists the server, and the reading after it does not.
        {
            // While hold exists, an analysis stops in pass(). The test waits until one is really
            // waiting there before it asks for the stop; otherwise the reading could start after
            // the stop and the stale result would never occur. The gate opens at the end of the
            // block.
            pagestest::HeldGate::Hold hold(gate);
            clock_ += 20;
            monitor.sampleProcesses();
            QTRY_COMPARE(gate->waiting(), 1);
            monitor.quitAll({candidate("vite", 100)});
            QTRY_COMPARE(monitor.actionStates().at("vite"), ActionState::quit);
        }
        // The held reading still brings the server back as alive, and the test asks for no other.
        // The Monitor itself has to follow a stop with a fresh reading, or the stopped server
        // would stay in the list.
        QTRY_VERIFY(monitor.processes().devServers.empty());
    }

    void batchWhereNothingEndsShowsNoSummary() {
        Monitor monitor(sources());
        monitor.setLastFreed(FreedSummary{"OLD", 1, 1, 0, std::nullopt, false});
        stubborn_ = {"a", "b"};
        monitor.quitAll({candidate("a", 100), candidate("b", 200)});
        // Since no summary will appear, two logged failures are the sign that the batch is over.
        // Only then does it mean anything that the old summary is still in place.
        QTRY_COMPARE(logged().size(), size_t(2));
        QCOMPARE(monitor.lastFreed()->id, QString("OLD"));
        // An empty list only starts a new batch's counters.
        monitor.quitAll({});
        QCOMPARE(monitor.lastFreed()->id, QString("OLD"));
    }

    void forceQuitAndAFailedAfterReading() {
        Monitor monitor(sources());
        stubborn_ = {"stuck"};
        monitor.forceQuit(candidate("stuck", 100));
        QTRY_COMPARE(logged().size(), size_t(1));
        QCOMPARE(logged().front().action, QString("Buộc dừng"));
        QCOMPARE(logged().front().outcome, QString("Chưa thoát"));
        QVERIFY(!monitor.lastFreed().has_value());

        // One reading serves as the value before the quit and leaves the list empty for the one
        // after it. The failure is logged as "Không đo được" and must also end the measuring
        // state, or the summary would seem to wait for ever.
        memory_ = {MemoryReading{8 * GiB, 0}}; // the after-reading fails
        monitor.forceQuit(candidate("app", 500, false));
        QTRY_VERIFY(monitor.lastFreed().has_value());
        QCOMPARE(monitor.lastFreed()->count, 1);
        QTRY_COMPARE(logged().size(), size_t(3));
        QCOMPARE(logged().front().outcome, QString("Không đo được"));
        QVERIFY(!monitor.lastFreed()->measured.has_value());
        QVERIFY(!monitor.lastFreed()->measuring);
    }

    void aNewerSummaryIsLeftAloneByTheOldMeasurement() {
        Monitor monitor(sources());
        memory_ = {MemoryReading{8 * GiB, 0}, MemoryReading{8 * GiB, 0}, MemoryReading{7 * GiB, 0}};
        monitor.forceQuit(candidate("first", 100));
        QTRY_VERIFY(monitor.lastFreed().has_value());
        const QString first = monitor.lastFreed()->id;
        // Put in place after the first summary appears but before its delayed measurement is done.
        // The measurement is still logged, yet it must find that the id on show is no longer its
        // own and leave NEWER unmeasured.
        monitor.setLastFreed(FreedSummary{"NEWER", 5, 1, 0, std::nullopt, true});
        QTRY_COMPARE(logged().front().action, QString("Đo sau khi dọn"));
        QCOMPARE(monitor.lastFreed()->id, QString("NEWER"));
        QVERIFY(monitor.lastFreed()->measuring);
        QVERIFY(first != "NEWER");
    }

    void performOpensThePageTheAdviceNames() {
        Monitor monitor(sources());
        QCOMPARE(monitor.advice().level, Level::ok);
        // An action of none must leave the page where it was. The preselection stays unset through
        // the page changes below until freeRAM sets it, even if to an empty set.
        monitor.perform(Advice::Action::none);
        QCOMPARE(monitor.page(), Page::overview);
        monitor.perform(Advice::Action::reviewDisk);
        QCOMPARE(monitor.page(), Page::disk);
        monitor.perform(Advice::Action::reviewSessions);
        QCOMPARE(monitor.page(), Page::agents);
        QVERIFY(!monitor.freeRAMPreselect().has_value());
        monitor.perform(Advice::Action::freeRAM);
        QCOMPARE(monitor.page(), Page::freeRAM);
        QVERIFY(monitor.freeRAMPreselect().has_value()); // the quit suggestions' ids (none here)
    }

    void aRealChildQuitIsLoggedAndMeasured() {
        QProcess child;
        child.start("sleep", {"60"});
        QVERIFY(child.waitForStarted());
        const auto identity = ProcessIdentity::read(int32_t(child.processId()));
        QVERIFY(identity.has_value());
        auto s = sources();
        s.quit = ProcessActions::quitAll;
        s.isRunning = ProcessActions::isRunning;
        s.readMemory = [] { return MemoryReading::now(); };
        s.quitCheckInterval = 0.05;
        Monitor monitor(s);
        QuitCandidate sleeper = candidate("pid:sleep", 1 << 20);
        // The identity is read from the running child and not made up, because here the quit
        // really acts on it.
        sleeper.quitMethod = QuitCandidate::QuitMethod::processes({identity->first});
        monitor.quitAll({sleeper});
        QTRY_COMPARE(monitor.actionStates().at("pid:sleep"), ActionState::quit);
        // QProcess learns of the child's end through the event loop, so this needs the retrying
        // macro. It reports a process ended by a signal as CrashExit, which tells the quit apart
        // from sleep running to its end.
        QTRY_COMPARE(child.state(), QProcess::NotRunning);
        QCOMPARE(child.exitStatus(), QProcess::CrashExit); // ended by the signal
        QTRY_VERIFY(!logged().empty() && logged().front().action == "Đo sau khi dọn");
        const auto log = logged();
        QCOMPARE(log.back().action, QString("Dừng"));
        QCOMPARE(log.back().outcome, QString("Đã thoát"));
        QVERIFY(log.front().measured.has_value());
        QCOMPARE(log.front().outcome, QString("Đo sau 10 giây"));
    }

    void rescanKeepsTheThresholdsTheUserChanged() {
        auto s = sources();
        HardwareInfo machine = s.scanHardware();
        machine.ramBytes = 8 * GiB;
        // Captured by reference so that the change to 16 GiB below is what rescanHardware() finds.
        // machine is declared before the Monitor and so outlives it.
        s.scanHardware = [&machine] { return machine; };
        s.quickHardware = [] { return HardwareScanner::Quick{}; }; // never matches: every start scans
        Monitor monitor(s);
        const Thresholds small = OptimizationProfile::forHardware(machine).thresholds;
        QCOMPARE(monitor.thresholds(), small);
        // Only the swap limit differs from the small profile's defaults, which marks it as the
        // user's choice. On a rescan such a value is kept, here 4, while those still equal to the
        // old defaults move to the ones for the bigger machine.
        Thresholds mine = small;
        mine.swapYellowGB = 4;
        monitor.settings().setThresholds(mine);

        machine.ramBytes = 16 * GiB;
        monitor.rescanHardware();
        const Thresholds bigger = OptimizationProfile::forHardware(machine).thresholds;
        QCOMPARE(monitor.thresholds().swapYellowGB, 4.0);
        QCOMPARE(monitor.thresholds().swapRedGB, bigger.swapRedGB);
        QCOMPARE(monitor.thresholds().idleMinutes, bigger.idleMinutes);
        // What is stored as the profile's defaults is the new set without the user's 4. Storing
        // the merged values would make that 4 look like a default, and the next rescan could no
        // longer tell it from an untouched one.
        QCOMPARE(*Settings(settingsDir_.path() + "/Tolvane.conf").profileDefaults(), bigger);
        QVERIFY(monitor.hardwareNotice().has_value());
        QVERIFY(monitor.hardwareNotice()->contains("16 GB"));
    }

    void eachMonitorCountsRoomWithItsOwnProfilesReserve() {
        // 14 of 16 GiB held: about six sessions fit beside the small profile's
        // half gigabyte, none beside the large profile's two.
        auto machine = [this](uint64_t ram) {
            auto s = sources();
            HardwareInfo info = s.scanHardware();
            info.ramBytes = ram;
            s.scanHardware = [info] { return info; };
            s.quickHardware = [] { return HardwareScanner::Quick{}; }; // never matches: every start scans
            s.readSystem = [this](std::optional<Disk>) {
                SystemSnapshot snapshot = reading(clock_);
                snapshot.memory.wired = 14 * GiB;
                return std::optional<SystemSnapshot>(snapshot);
            };
            return s;
        };
        Monitor small(machine(8 * GiB));
        Monitor large(machine(64 * GiB));
        // Guards the premise: with equal reserves the two texts below could not be expected to
        // differ. Both Monitors are alive together on purpose, so a reserve kept in shared state
        // would give them the same advice.
        QVERIFY(small.profile().headroomReserve < large.profile().headroomReserve);
        settle(small);
        settle(large);
        for (Monitor* monitor : {&small, &large}) QCOMPARE(monitor->advice().headline, QString("Máy đang ổn"));
        QCOMPARE(small.advice().detail, QString("Còn chỗ cho khoảng 6 phiên agent nữa."));
        QCOMPARE(large.advice().detail, QString("RAM gần đầy, chưa nên mở thêm phiên."));
    }

    void keepStoresTheIdsAndReEvaluates() {
        Monitor monitor(sources());
        QSignalSpy kept(&monitor, &Monitor::keptIDsChanged);
        monitor.keep("app:/usr/share/applications/firefox.desktop", true);
        monitor.keep("simulator", true);
        monitor.keep("simulator", false);
        // Each of the three calls announces itself, including the one that takes an id out again.
        // Adding and then removing "simulator" leaves only the other id in the stored set.
        QCOMPARE(kept.count(), 3);
        Settings stored(settingsDir_.path() + "/Tolvane.conf");
        QCOMPARE(stored.keptIDs(), std::set<std::string>{"app:/usr/share/applications/firefox.desktop"});
    }

    void aProcessRowBecomesAProcessCandidate() {
        Monitor monitor(sources());
        ProcessRow row;
        row.id = "4242-17";
        row.pid = 4242;
        row.name = "node";
        row.footprint = 300 << 20;
        row.startDate = 1'700'000'000;
        const QuitCandidate c = monitor.candidates(row);
        // The candidate's id is built from the row's id, which here is more than the pid, while
        // the name shows the pid alone. The footprint, 300 MiB, is passed on unchanged.
        QCOMPARE(c.id, std::string("pid:4242-17"));
        QCOMPARE(c.name, std::string("node (PID 4242)"));
        QVERIFY(c.isProcess());
        QCOMPARE(c.footprint, uint64_t(300) << 20);
        QCOMPARE(c.note, std::string("Gửi tín hiệu dừng nhẹ (SIGTERM)."));
        row.pid = int32_t(::getpid());
        QVERIFY(monitor.candidates(row).blockedReason.has_value()); // never our own process
    }

    void secondDiskScanWhileOneRunsStartsNothing() {
        Monitor monitor(sources());
        QSignalSpy scanning(&monitor, &Monitor::scanningDiskChanged);
        monitor.scanDisk();
        monitor.scanDisk();
        // The second call returns without a signal because the first scan is still running. The
        // count is checked before the event loop runs again, so it holds only the start; the end
        // of the scan then makes it 2.
        QCOMPARE(scanning.count(), 1);
        // sources() does not replace the disk scan itself, hence the much longer limit than for
        // the injected readings.
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.scanningDisk(), 60000);
        QVERIFY(monitor.lastDiskScan().has_value());
        QCOMPARE(scanning.count(), 2);
    }

    void damagedHubNoticeIsPostedOncePerName() {
        const QString title = "Tệp phối hợp agent bị hỏng";
        const std::string notice = platform::DataPaths::agents() + "/corrupt-notice.txt";
        Monitor monitor(sources());
        // The file's content is the name of the damaged file, and that name is what tells one
        // notice from another. The QFile closes when the lambda returns, so the text is on disk
        // before the tick reads it.
        auto leave = [&](const char* name) {
            QFile file(QString::fromStdString(notice));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name);
        };
        auto tick = [&](const char* name) {
            leave(name);
            clock_ += 5;
            monitor.sampleSystem();
            QVERIFY(!QFile::exists(QString::fromStdString(notice)));
        };
        // A repost would replace the entry with a new one (same title within 600 s).
        tick("state.json.bad-2026-12-16T10-00-00Z");
        QTRY_COMPARE(entriesTitled(title).size(), size_t(1));
        const QString firstID = entriesTitled(title).front().id;
        // The same name a second time: the notice file is still removed, as tick() checks, but
        // nothing is posted and the entry keeps its id. A new name, below, gives a new entry that
        // mentions it.
        tick("state.json.bad-2026-12-16T10-00-00Z");
        QTest::qWait(0);
        QCOMPARE(entriesTitled(title).front().id, firstID);
        tick("state.json.bad-2026-12-16T11-00-00Z");
        QTRY_VERIFY(entriesTitled(title).front().id != firstID);
        QVERIFY(entriesTitled(title).front().body.contains("T11-00-00Z"));
    }

    void onlyTheFirstInstanceKeepsTheCleanExitMarker() {
        const QString marker = dataFolder() + "/blackbox/running";
        QFile::remove(marker);
        Monitor first(sources());
        QVERIFY(first.holdsMeasurementLock());
        QVERIFY(QFile::exists(marker));
        // In Qt's permission flags the lowest hex digit stands for others and the next for the
        // group, so 0x0077 covers both. None of these bits may be set: only the owner has access
        // to the marker.
        QCOMPARE(QFileInfo(marker).permissions() & 0x0077, QFileDevice::Permissions());
        // Removed while the first Monitor still lives and holds the lock, so that a marker found
        // after the second one starts could only have been made by the second.
        QFile::remove(marker);
        Monitor second(sources());
        QVERIFY(!second.holdsMeasurementLock());
        QVERIFY(!QFile::exists(marker)); // the second neither creates nor reads it
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(MonitorTest)
#include "MonitorTest.moc"
