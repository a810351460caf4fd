// Quit batches with the app in English: what lands in the action log is the
// stored keys, never the display language, and only the display translates
// them; a name given for the log follows its candidate to a force quit.
// Quits and memory readings are injected; the log is a real file under a
// temporary HOME.
#include "monitor/QuitBatch.hpp"

#include "processes/DevServer.hpp"
#include "services/ActionLog.hpp"
#include "services/AppLanguage.hpp"
#include "ByteSizes.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <set>

using namespace tolvane;

namespace {

using test::GiB;

QuitCandidate candidate(const std::string& id, uint64_t footprint, bool processes) {
    QuitCandidate c;
    c.id = id;
    c.name = id;
    c.footprint = footprint;
    c.quitMethod = processes ? QuitCandidate::QuitMethod::processes({})
                             : QuitCandidate::QuitMethod::app(ProcessIdentity(1, 1, 0), std::nullopt, {});
    return c;
}

} // namespace

class QuitBatchTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::set<std::string> stubborn_;                   // candidates that never quit
    std::set<std::string> ended_;                      // candidates gone before their quit came
    std::vector<std::optional<MemoryReading>> memory_; // handed out in turn; then none
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);

    QuitBatch::Sources sources() {
        QuitBatch::Sources s;
        s.quit = [this](const QuitCandidate& c) {
            return ended_.count(c.id) ? ProcessActions::Found::ended : ProcessActions::Found::running;
        };
        s.forceQuit = s.quit;
        s.isRunning = [this](const QuitCandidate& c) { return stubborn_.count(c.id) > 0; };
        s.readMemory = [this]() -> std::optional<MemoryReading> {
            if (memory_.empty()) return std::nullopt;
            auto next = memory_.front();
            memory_.erase(memory_.begin());
            return next;
        };
        s.clock = [] { return 1'800'000'000.0; };
        s.quitCheckInterval = 0.01;
        s.forceQuitWait = 0.01;
        s.remeasureDelay = 0.05;
        return s;
    }

    QByteArray logBytes() const {
        QFile log(home_.path() + "/.local/share/Tolvane/nhat-ky.jsonl");
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::english));
        QCOMPARE(QCoreApplication::translate("Tolvane", "Dừng"), QString("Stop"));
    }

    void cleanupTestCase() {
        *stopping_ = true;
        QThreadPool::globalInstance()->waitForDone();
    }

    void anEnglishAppLogsTheStoredKeys() {
        QuitBatch batch(sources(), stopping_);
        QSignalSpy checked(&batch, &QuitBatch::itemChecked);
        memory_ = {MemoryReading{8 * GiB, 0}, MemoryReading{7 * GiB, 0}};
        stubborn_ = {"b"};
        batch.quitAll({candidate("a", 100, true), candidate("b", 200, false)});
        QTRY_VERIFY(batch.lastFreed().has_value() && !batch.lastFreed()->measuring);
        QCOMPARE(checked.count(), 2);
        stubborn_.clear();
        batch.forceQuit(candidate("c", 300, false));
        QTRY_COMPARE(ActionLog::read(10).size(), size_t(4));

        const QByteArray bytes = logBytes();
        for (const char* stored :
             {"\"hanhDong\":\"Dừng\"", "\"hanhDong\":\"Thoát\"", "\"hanhDong\":\"Buộc thoát\"",
              "\"ketQua\":\"Đã thoát\"", "\"ketQua\":\"Chưa thoát\"", "\"hanhDong\":\"Đo sau khi dọn\"",
              "\"doiTuong\":\"1 mục\"", "\"ketQua\":\"Đo sau 10 giây\""})
            QVERIFY2(bytes.contains(stored), stored);
        for (const char* english : {"Stop", "Quit", "Force", "Still running", "Measured", "items"})
            QVERIFY2(!bytes.contains(english), english);

        // Only what is shown is English.
        const auto log = ActionLog::read(10);
        const auto measured = std::find_if(log.begin(), log.end(), [](const LogEntry& e) {
            return e.action == ActionLog::key(ActionLog::Action::measured);
        });
        QVERIFY(measured != log.end());
        QCOMPARE(ActionLog::shownAction(*measured), QString("Measured after freeing"));
        QCOMPARE(ActionLog::shownTarget(*measured), QString("1 item"));
        QCOMPARE(ActionLog::shownOutcome(*measured), QString("Measured after 10 seconds"));
        QCOMPARE(ActionLog::shownOutcome(log.front()), QString("Quit")); // the force quit, last written
    }

    // An item that had ended before its quit came was not stopped by the app:
    // no line in the log, no state, no place in the card's counts; a batch
    // of nothing but such items, and a force quit of one, give no card at all.
    void itemsEndedBeforeTheirQuitAreNotCounted() {
        QuitBatch batch(sources(), stopping_);
        QSignalSpy checked(&batch, &QuitBatch::itemChecked);
        const auto logged = [] { return ActionLog::read(300).size(); };
        const auto before = logged();
        ended_ = {"gone", "gone-too"};
        stubborn_ = {"stubborn"};
        batch.quitAll({candidate("gone", 700, true), candidate("stopped", 300, true), candidate("stubborn", 50, true)});
        QTRY_VERIFY(batch.lastFreed().has_value());
        QCOMPARE(checked.count(), 3);
        QCOMPARE(batch.lastFreed()->count, 1);
        QCOMPARE(batch.lastFreed()->failed, 1);
        QCOMPARE(batch.lastFreed()->bytes, uint64_t(300));
        QVERIFY(!batch.actionStates().count("gone"));
        QCOMPARE(batch.actionStates().at("stopped"), ActionState::quit);
        QTRY_COMPARE(logged(), before + 2); // no memory reading here, so no measurement line
        for (const auto& e : ActionLog::read(2)) QVERIFY(e.target != "gone");

        batch.setLastFreed(std::nullopt);
        batch.quitAll({candidate("gone", 700, true), candidate("gone-too", 10, false)});
        QTRY_COMPARE(checked.count(), 5);
        batch.forceQuit(candidate("gone", 700, true));
        QTRY_COMPARE(checked.count(), 6);
        QVERIFY(!batch.actionStates().count("gone"));
        QVERIFY(!batch.actionStates().count("gone-too"));
        QVERIFY(!batch.lastFreed());
        QCoreApplication::processEvents();
        QCOMPARE(logged(), before + 2);
        ended_.clear();
        stubborn_.clear();
    }

    // A quit given a name for the log is logged by it, and so is a force
    // quit of the same candidate; a later quit without one is logged by the
    // candidate's name.
    void aGivenLogNameFollowsTheCandidateToItsForceQuit() {
        QuitBatch batch(sources(), stopping_);
        const auto before = ActionLog::read(300).size();
        const QuitCandidate python = candidate("dev:py", 100, true);
        const QString named = "dev:py · PID 26067";
        stubborn_ = {"dev:py"};
        batch.quitAll({python}, {{"dev:py", NameApart::Apart{26067, 1}}});
        QTRY_COMPARE(ActionLog::read(300).size(), before + 1);
        stubborn_.clear();
        batch.forceQuit(python);
        QTRY_COMPARE(ActionLog::read(300).size(), before + 2);
        batch.quitAll({python});
        QTRY_COMPARE(ActionLog::read(300).size(), before + 3);
        const auto log = ActionLog::read(3); // newest first
        QCOMPARE(log[2].target, named);
        QCOMPARE(log[2].outcome, ActionLog::key(ActionLog::Outcome::stillRunning));
        QCOMPARE(log[1].target, named);
        QCOMPARE(log[1].action, ActionLog::key(ActionLog::Action::forceStop));
        QCOMPARE(log[0].target, QString("dev:py"));
    }

    // Stopped while the app spoke Vietnamese, a server and a session's
    // orphans keep that text in the log, and an English app shows them in English.
    void serversStoppedInVietnameseShowInEnglish() {
        DevServer vite;
        vite.id = "dev:vite";
        vite.serverKind = "vite";
        vite.projectName = "shop";
        vite.ports = {{5173, true}, {5174, true}};
        vite.owner = DevServer::Owner::orphaned();
        DevServer web = vite;
        web.id = "dev:web";
        web.serverKind = "Python http.server";
        web.projectName = "webapp";
        web.ports = {{8000, true}};
        vite.origin = web.origin = ProcessOrigin{"Claude Code", "/home/dev/shop", "s1", std::nullopt};
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese));
        QuitBatch batch(sources(), stopping_);
        const auto before = ActionLog::read(300).size();
        batch.quitAll({CandidateBuilder::from(web, 0), CandidateBuilder::fromOrphans({vite, web}, 0)});
        QTRY_COMPARE(ActionLog::read(300).size(), before + 2);
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::english));
        std::map<QString, QString> shown; // by stored target
        for (const LogEntry& e : ActionLog::read(2)) shown[e.target] = ActionLog::shownTarget(e);
        QCOMPARE(shown,
                 (std::map<QString, QString>{
                     {"Python http.server (webapp), cổng 8000", "Python http.server (webapp), port 8000"},
                     {"2 tiến trình mồ côi của Claude Code (shop)", "2 orphaned processes from Claude Code (shop)"},
                 }));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(QuitBatchTest)
#include "QuitBatchTest.moc"
