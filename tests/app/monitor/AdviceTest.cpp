// The headline advice: which of the six rules decides for a given state, the
// texts and level it writes, and the long-running sessions and names text it
// relies on; in Vietnamese without a translator.
#include "base/Localization.hpp"
#include "monitor/Advice.hpp"
#include "readings/HealthScore.hpp"
#include "ByteSizes.hpp"

#include <QtTest>

#include <functional>

using namespace tolvane;

namespace {

using test::GiB;
using test::MiB;
// A fixed time, so that session ages are exact to the second and the one-day boundary can be
// tested from both sides.
constexpr TimePoint now = 1772373959;
// Passed in as the explanation and expected back word for word, which shows which rules use it and
// where they place it.
const QString explanation = "Giải thích.";

// A suggestion to quit one app, the kind the idle-items rule counts. `freed` is what the headline
// adds up; zero makes the item worthless to that rule.
Suggestion quit(const std::string& name, uint64_t freed) {
    QuitCandidate candidate;
    candidate.id = "app:/opt/" + name;
    candidate.name = name;
    return {candidate.id, Suggestion::Kind::quitAll(candidate), name, "", freed};
}

// `age` is in seconds before `now`. Activity is set to this moment, so only the start date can
// make a session long-running. `n` keeps ids and process numbers distinct.
ClaudeCodeSession session(int n, double age, uint64_t footprint) {
    ClaudeCodeSession s;
    s.id = "claude-" + std::to_string(n);
    s.pid = 1000 + n;
    s.startDate = now - age;
    s.lastActive = now;
    s.footprint = footprint;
    return s;
}

// `count` sessions of an hour, each holding `each` bytes.
std::vector<ClaudeCodeSession> sessions(int count, uint64_t each) {
    std::vector<ClaudeCodeSession> list;
    // An hour is far below a day, so these add to the number of sessions without setting off the
    // long-running rule.
    for (int i = 0; i < count; ++i) list.push_back(session(i, 3600, each));
    return list;
}

// slowMac is not in this map; the cases that need that alert add it through with().
const std::map<Metric, Level> allOK = {{Metric::pressure, Level::ok},
                                       {Metric::swap, Level::ok},
                                       {Metric::disk, Level::ok},
                                       {Metric::load, Level::ok},
                                       {Metric::claudeSessions, Level::ok}};

// Takes the map by value, so allOK stays untouched and calls can be nested to raise two metrics.
std::map<Metric, Level> with(std::map<Metric, Level> levels, Metric metric, Level level) {
    levels[metric] = level;
    return levels;
}

// Memory demand is the wired part plus one group of apps, against a fixed total of 8 GiB, so a
// case sets the room left through two numbers.
RAMBudget budget(uint64_t wired, uint64_t apps) {
    RAMBudget b;
    b.totalRAM = 8 * GiB;
    b.wired = wired;
    b.groups = {{WorkCategory::browsers, apps}};
    return b;
}

// Spells out an expected result in the order of Advice's fields. No title goes together with
// Action::none in the cases below.
Advice advice(Level level, const QString& headline, const QString& detail, std::optional<QString> title,
              Advice::Action action) {
    return {level, headline, detail, std::move(title), action};
}

// Shared by the first two cases: a missing system reading and a missing process analysis are
// reported in the same words.
const Advice gathering =
    advice(Level::ok, "Đang thu thập số liệu", "Chờ số đo hệ thống và tiến trình trước khi đánh giá.", std::nullopt,
           Advice::Action::none);
// Holds the default threshold of 30 minutes. The case that changes the threshold writes its
// sentence out in full.
const QString idleTail = " ít hoạt động hơn 30 phút. Hãy kiểm tra việc đang làm trước khi đóng.";

} // namespace

class AdviceTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { Localization::setLanguage(Language::vietnamese); }

    // Each case starts from one healthy machine and changes just what it names, so the expected
    // advice shows which rule took over. The order that comes out is: missing readings, disk as
    // the sole alert, idle items, long-running sessions, a slow machine, and last the room left.
    void firstRuleThatAppliesDecides() {
        struct Case {
            const char* name;
            // Receives the input and the process snapshot separately, because the input merely
            // points to the snapshot and is connected to it after this has run.
            std::function<void(AdviceInput&, ProcessSnapshot&)> arrange;
            Advice expected;
        };
        const auto diskFull = advice(Level::critical, "Ổ hệ thống sắp đầy", explanation, "Xem dung lượng ổ đĩa",
                                     Advice::Action::reviewDisk);
        const auto healthy = advice(Level::ok, "Máy đang ổn", "", std::nullopt, Advice::Action::none);
        const std::vector<Case> cases = {
            {"no system reading, whatever else",
             [](AdviceInput& in, ProcessSnapshot& p) {
                 // Everything else here would set off a later rule: a critical disk, an idle app
                 // and nine sessions. Without a system reading none of it is judged.
                 in.system.reset();
                 in.levels = with(allOK, Metric::disk, Level::critical);
                 in.suggestions = {quit("A", GiB)};
                 p.sessions = sessions(9, GiB);
             },
             gathering},
            {"no usable process analysis", [](AdviceInput& in, ProcessSnapshot&) { in.processesAge.reset(); },
             gathering},
            {"disk critical alone beats quit suggestions",
             [](AdviceInput& in, ProcessSnapshot&) {
                 // Closing apps does not free disk space, so when disk is the one metric off, it
                 // comes before the idle app.
                 in.levels = with(allOK, Metric::disk, Level::critical);
                 in.suggestions = {quit("A", GiB)};
             },
             diskFull},
            {"disk warning as the only metric known",
             [](AdviceInput& in, ProcessSnapshot&) {
                 // The map holds no other metric. Unknown metrics do not count as alerts and so do
                 // not stop disk from being the sole one.
                 in.levels = {{Metric::disk, Level::warning}};
             },
             advice(Level::warning, "Ổ hệ thống sắp đầy", explanation, "Xem dung lượng ổ đĩa",
                    Advice::Action::reviewDisk)},
            {"disk and swap warning: idle items, size in GB",
             [](AdviceInput& in, ProcessSnapshot&) {
                 // Swap is off as well, so the disk no longer stands alone and the idle items win:
                 // 1 GiB + 512 MiB gives "1,5 GB".
                 in.levels = with(with(allOK, Metric::disk, Level::warning), Metric::swap, Level::warning);
                 in.suggestions = {quit("A", GiB), quit("B", 512 * MiB)};
             },
             advice(Level::warning, "2 mục ít hoạt động đang giữ khoảng 1,5 GB", "A, B" + idleTail, "Xem và đóng",
                    Advice::Action::freeRAM)},
            {"all ok, one idle item of 300 MiB",
             [](AdviceInput& in, ProcessSnapshot&) { in.suggestions = {quit("A", 300 * MiB)}; },
             advice(Level::warning, "1 mục ít hoạt động đang giữ khoảng 300 MB", "A" + idleTail, "Xem và đóng",
                    Advice::Action::freeRAM)},
            {"three idle items under critical pressure; other kinds are not counted",
             [](AdviceInput& in, ProcessSnapshot&) {
                 in.levels = with(allOK, Metric::pressure, Level::critical);
                 // The three quit items make 3 × 1 GiB = 3,0 GB, and the 5 GiB of the archive
                 // suggestion stays out of both the count and the sum. Two names are written out
                 // and the third is counted.
                 in.suggestions = {quit("A", GiB),
                                   quit("B", GiB),
                                   {"phien-claude", Suggestion::Kind::archiveClaudeSessions(), "", "", 5 * GiB},
                                   quit("C", GiB)};
                 // The text must quote the threshold in force, not a fixed 30.
                 in.thresholds.idleMinutes = 45;
             },
             advice(Level::critical, "3 mục ít hoạt động đang giữ khoảng 3,0 GB",
                    "A, B và 1 app khác ít hoạt động hơn 45 phút. Hãy kiểm tra việc đang làm trước khi đóng.",
                    "Xem và đóng", Advice::Action::freeRAM)},
            {"idle items that free nothing fall through",
             [](AdviceInput& in, ProcessSnapshot& p) {
                 // One item would free nothing and the other is of a different kind, so no idle
                 // item is left and the rule gives way.
                 in.suggestions = {quit("A", 0), {"phinh:x", Suggestion::Kind::restartSession("x"), "", "", GiB}};
                 in.levels = with(allOK, Metric::pressure, Level::warning);
                 in.score = 70;
                 // Five sessions stay below the yellow threshold of 6, so the sessions are not
                 // blamed either and the score of 70 words the headline.
                 p.sessions = sessions(5, GiB);
             },
             advice(Level::warning, "Máy hơi nặng", explanation, "Xem nên đóng gì", Advice::Action::freeRAM)},
            {"six sessions, one open 25 h",
             [](AdviceInput& in, ProcessSnapshot& p) {
                 p.sessions = sessions(5, 300 * MiB);
                 // The sixth session brings the count to the threshold of 6, and at 25 hours it is
                 // past a day. The sum covers the long one alone: 2,0 GB, without the five of 300
                 // MiB.
                 p.sessions.insert(p.sessions.begin(), session(9, 25 * 3600, 2 * GiB));
             },
             advice(Level::warning, "1 phiên Claude Code đã mở hơn 1 ngày",
                    "Chúng giữ khoảng 2,0 GB. Mở lâu không có nghĩa là đã xong. Hãy kiểm tra và kết thúc phiên tại "
                    "nơi bạn mở nó. Đang mở 6 phiên; ngưỡng vàng là 6.",
                    "Xem các phiên", Advice::Action::reviewSessions)},
            {"two long sessions under critical load",
             [](AdviceInput& in, ProcessSnapshot& p) {
                 in.levels = with(allOK, Metric::load, Level::critical);
                 // Lowered so that three sessions are enough for the rule; the text then quotes 3
                 // as the threshold.
                 in.thresholds.sessionsYellow = 3;
                 // The second is one second past a day and counts, while the third, a minute old,
                 // does not: 1 GiB + 512 MiB gives "1,5 GB" for two sessions.
                 p.sessions = {session(1, 3 * 86400, GiB), session(2, 86401, 512 * MiB), session(3, 60, GiB)};
             },
             advice(Level::critical, "2 phiên Claude Code đã mở hơn 1 ngày",
                    "Chúng giữ khoảng 1,5 GB. Mở lâu không có nghĩa là đã xong. Hãy kiểm tra và kết thúc phiên tại "
                    "nơi bạn mở nó. Đang mở 3 phiên; ngưỡng vàng là 3.",
                    "Xem các phiên", Advice::Action::reviewSessions)},
            {"a session of exactly one day is not long; no budget gives no detail",
             [](AdviceInput& in, ProcessSnapshot& p) {
                 // Without a budget there is nothing to say about room for more sessions, so the
                 // healthy advice has an empty detail.
                 in.budget.reset();
                 p.sessions = sessions(5, 300 * MiB);
                 // Six sessions reach the threshold, but 86400 seconds is exactly a day and the
                 // rule asks for more.
                 p.sessions.push_back(session(9, 86400, GiB));
             },
             healthy},
            {"long session below yellow is left to later rules",
             [](AdviceInput& in, ProcessSnapshot& p) {
                 in.budget.reset();
                 // Two days old, yet a single session is below the threshold of 6, so its age
                 // alone does not make it the headline.
                 p.sessions = {session(1, 2 * 86400, GiB)};
             },
             healthy},
            {"five sessions below yellow 6 under pressure warning",
             [](AdviceInput& in, ProcessSnapshot& p) {
                 in.levels = with(allOK, Metric::pressure, Level::warning);
                 // A score of 50 already reads as slow, and the warning does not soften it. The
                 // five sessions are again one short of being named.
                 in.score = 50;
                 p.sessions = sessions(5, GiB);
             },
             advice(Level::warning, "Máy đang chậm", explanation, "Xem nên đóng gì", Advice::Action::freeRAM)},
            {"load 23 on 8 cores warns although the score still reads smooth",
             [](AdviceInput& in, ProcessSnapshot&) {
                 in.levels = with(allOK, Metric::load, Level::warning);
                 // 91 alone reads as smooth. The load warning pulls the wording down to "hơi
                 // nặng", so that headline and level agree.
                 in.score = 91;
             },
             advice(Level::warning, "Máy hơi nặng", explanation, "Xem nên đóng gì", Advice::Action::freeRAM)},
            {"a slow machine alert with a high score",
             [](AdviceInput& in, ProcessSnapshot&) {
                 // With two metrics off, the critical one decides both the level and the wording.
                 in.levels = with(with(allOK, Metric::load, Level::warning), Metric::slowMac, Level::critical);
                 in.score = 91;
             },
             advice(Level::critical, "Máy đang chậm", explanation, "Xem nên đóng gì", Advice::Action::freeRAM)},
            {"eight sessions holding 3 of 6 GiB used",
             [](AdviceInput& in, ProcessSnapshot& p) {
                 in.levels = with(allOK, Metric::pressure, Level::critical);
                 // 8 × 384 MiB = 3 GiB, half of the 6 GiB in use. At that share the text adds that
                 // the sessions may have to do with the slowness.
                 p.sessions = sessions(8, 384 * MiB);
             },
             advice(Level::critical, "Đang mở 8 phiên Claude Code, giữ khoảng 3,0 GB",
                    "Có thể liên quan đến việc máy chậm. " + explanation, "Xem nên đóng gì", Advice::Action::freeRAM)},
            {"eight sessions holding 2 of 6 GiB used",
             [](AdviceInput& in, ProcessSnapshot& p) {
                 in.levels = with(allOK, Metric::pressure, Level::critical);
                 // 8 × 256 MiB = 2 GiB, a third of what is in use: the headline still names the
                 // sessions, but the sentence linking them to the slowness is left out.
                 p.sessions = sessions(8, 256 * MiB);
             },
             advice(Level::critical, "Đang mở 8 phiên Claude Code, giữ khoảng 2,0 GB", explanation, "Xem nên đóng gì",
                    Advice::Action::freeRAM)},
            {"sessions against no used memory",
             [](AdviceInput& in, ProcessSnapshot& p) {
                 in.levels = with(allOK, Metric::swap, Level::warning);
                 // With no memory in use there is no share to work out. The sessions are still
                 // counted, 6 × 256 MiB = 1,5 GB, and nothing is said about their effect.
                 in.system->memory = {};
                 p.sessions = sessions(6, 256 * MiB);
             },
             advice(Level::warning, "Đang mở 6 phiên Claude Code, giữ khoảng 1,5 GB", explanation, "Xem nên đóng gì",
                    Advice::Action::freeRAM)},
            {"all ok with room for 3 sessions", [](AdviceInput&, ProcessSnapshot&) {},
             advice(Level::ok, "Máy đang ổn", "Còn chỗ cho khoảng 3 phiên agent nữa.", std::nullopt,
                    Advice::Action::none)},
            {"room past nine is not named, as on the agents page",
             [](AdviceInput& in, ProcessSnapshot&) { in.budget = budget(GiB, GiB); },
             advice(Level::ok, "Máy đang ổn", "Còn chỗ cho hơn 9 phiên agent nữa.", std::nullopt,
                    Advice::Action::none)},
            {"no levels yet, no room left",
             [](AdviceInput& in, ProcessSnapshot&) {
                 // No levels means no alert, which is different from no system reading: the
                 // machine is called fine. 100 MiB is less than the 250 MiB of one session, so
                 // there is no room for another.
                 in.levels.clear();
                 in.budget = budget(GiB, 6556 * MiB); // 100 MiB left
             },
             advice(Level::ok, "Máy đang ổn", "RAM gần đầy, chưa nên mở thêm phiên.", std::nullopt,
                    Advice::Action::none)},
            {"all ok with an overflowing budget",
             [](AdviceInput& in, ProcessSnapshot&) { in.budget = budget(GiB, 8 * GiB); },
             advice(Level::ok, "Máy đang ổn", "RAM gần đầy, chưa nên mở thêm phiên.", std::nullopt,
                    Advice::Action::none)},
        };

        // Mismatches are gathered and reported together, so one run shows every case that a
        // changed rule affects.
        QString failures;
        for (const Case& c : cases) {
            ProcessSnapshot processes = ProcessSnapshot::empty();
            // Five seconds before `now`, in step with the processesAge set below.
            processes.timestamp = now - 5;
            AdviceInput in;
            in.system = SystemSnapshot{};
            in.system->timestamp = now;
            in.system->memory = {8 * GiB, 4 * GiB, GiB, GiB, 0, 0}; // 6 GiB used
            in.processesAge = 5;
            // From here the defaults describe a machine in good order: no alerts, a high score and
            // some room left. A case that changes nothing ends in the advice about that room.
            in.levels = allOK;
            in.score = 95;
            // 8 GiB less the 512 MiB reserve less a demand of 6912 MiB leaves
            // 800 MiB: three sessions of the default 250 MiB.
            in.budget = budget(GiB, 6912 * MiB - GiB);
            in.reserve = 512 * MiB;
            in.explanation = explanation;
            in.now = now;
            c.arrange(in, processes);
            // Set after arrange() so that it points to the finished snapshot. The snapshot is
            // local to this round of the loop and outlives the call below.
            in.processes = &processes;
            const Advice got = AdviceRules::advice(in);
            const auto show = [](const Advice& a) {
                return QStringLiteral("[%1] %2 | %3 | %4 | %5")
                    .arg(int(a.level))
                    .arg(a.headline, a.detail, a.actionTitle.value_or("<none>"))
                    .arg(int(a.action));
            };
            if (got != c.expected)
                failures += QStringLiteral("\n%1\n   got: %2\nwanted: %3")
                                .arg(QString::fromUtf8(c.name), show(got), show(c.expected));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures));
    }

    void verdictIsNeverMilderThanTheWorstLevel() {
        struct Case {
            int score;
            Level worst;
            const char* verdict;
        };
        // The pairs run both ways: 91 is pulled down by a warning or a critical alert, while 50
        // and 20 are already as grave as their alert or graver and keep their own wording.
        const Case cases[] = {{100, Level::ok, "Máy đang mượt"},        {70, Level::ok, "Máy hơi nặng"},
                              {91, Level::warning, "Máy hơi nặng"},     {50, Level::warning, "Máy đang chậm"},
                              {91, Level::critical, "Máy đang chậm"},   {84, Level::critical, "Máy đang chậm"},
                              {20, Level::critical, "Máy đang quá tải"}};
        for (const Case& c : cases) {
            const auto levels = with(allOK, Metric::slowMac, c.worst);
            QCOMPARE(AdviceRules::verdict(c.score, levels), QString(c.verdict));
            // The verdict must be the score's own summary taken at verdictScore, so the words and
            // the adjusted score cannot drift apart.
            QCOMPARE(AdviceRules::verdict(c.score, levels),
                     QString::fromStdString(HealthScore::summary(AdviceRules::verdictScore(c.score, levels))));
        }
        // Without any levels the score speaks alone.
        QCOMPARE(AdviceRules::verdict(91, {}), QString("Máy đang mượt"));
    }

    // "Máy hơi nặng · Điểm 100" reads as a contradiction: when an alert made
    // the verdict graver than the score, the second line names the alert.
    void theLineUnderTheVerdictNeverContradictsIt() {
        struct Case {
            int score;
            Metric metric;
            Level level;
            const char* line;
        };
        // A level of ok leaves the score in place. Otherwise the line names the metric and its
        // level, except for slowMac, whose name is already a full sentence.
        const Case cases[] = {
            {100, Metric::disk, Level::ok, "Điểm 100"},
            {100, Metric::disk, Level::warning, "Ổ đĩa: cảnh báo"},
            {91, Metric::pressure, Level::critical, "Áp lực bộ nhớ: nguy hiểm"},
            {100, Metric::slowMac, Level::warning, "Máy đang chậm"},
            // The score already reads as grave as the alert: it stays.
            {70, Metric::swap, Level::warning, "Điểm 70"},
            {50, Metric::disk, Level::critical, "Điểm 50"},
        };
        for (const Case& c : cases)
            QCOMPARE(AdviceRules::verdictCause(c.score, with(allOK, c.metric, c.level)), QString(c.line));
        // Two alerts: the gravest names the cause.
        auto levels = with(allOK, Metric::disk, Level::warning);
        // The disk warning stays in the map, so this shows that the level decides which metric is
        // named, not which alert was there first.
        levels[Metric::load] = Level::critical;
        QCOMPARE(AdviceRules::verdictCause(100, levels), QString("Tải CPU: nguy hiểm"));
        QCOMPARE(AdviceRules::verdictCause(100, {}), QString("Điểm 100"));
    }

    // The short form of the limit in the advice text: up to nine the figure is exact, and from ten
    // on it becomes "~9+" however large the room is.
    void roomFigureNamesUpToNine() {
        QCOMPARE(AdviceRules::roomFigure(1), QString("~1"));
        QCOMPARE(AdviceRules::roomFigure(9), QString("~9"));
        QCOMPARE(AdviceRules::roomFigure(10), QString("~9+"));
        QCOMPARE(AdviceRules::roomFigure(157), QString("~9+"));
    }

    void aMissingSnapshotReadsAsEmpty() {
        AdviceInput in;
        in.system = SystemSnapshot{};
        // The age is given while the snapshot pointer is left unset. The input therefore passes
        // the check for missing readings, and the rules have to treat the absent snapshot as one
        // without sessions.
        in.processesAge = 1;
        in.now = now;
        const Advice got = AdviceRules::advice(in);
        QCOMPARE(got.headline, QString("Máy đang ổn"));
        QCOMPARE(got.detail, QString());
    }

    void longRunningSessionsKeepTheirOrder() {
        // Ages around the limit of a day: 90000 and 86400.5 seconds are over it, 86400 is not, so
        // half a second is enough. Sessions 1 and 4 remain, in the order given.
        const std::vector<ClaudeCodeSession> all = {session(1, 90000, 0), session(2, 86400, 0), session(3, 10, 0),
                                                    session(4, 86400.5, 0)};
        const auto longOnes = AdviceRules::longRunningSessions(all, now);
        QCOMPARE(longOnes.size(), size_t(2));
        QCOMPARE(longOnes[0].id, std::string("claude-1"));
        QCOMPARE(longOnes[1].id, std::string("claude-4"));
        QVERIFY(AdviceRules::longRunningSessions({}, now).empty());
    }

    void namesText_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << QStringList{"Slack"} << "Slack";
        QTest::newRow("two") << QStringList{"Slack", "Zoom"} << "Slack, Zoom";
        // At most two names are written out; the other two become a count.
        QTest::newRow("four") << QStringList{"Slack", "Zoom", "X", "Y"} << "Slack, Zoom và 2 app khác";
        // The first name contains "%2", which is also a QString placeholder. Filling in names one
        // after another would replace it with a later value, so the name has to come through
        // unchanged.
        QTest::newRow("markers in names stay") << QStringList{"%2 app", "B", "C"} << "%2 app, B và 1 app khác";
    }

    void namesText() {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        QCOMPARE(AdviceRules::names({names.begin(), names.end()}), expected);
    }
};

#include "support/AppTestMain.hpp"
// The rules take values and return text, and no widget is made here, so this test uses the main
// without a GUI.
TOLVANE_TEST_GUILESS_MAIN(AdviceTest)
#include "AdviceTest.moc"
