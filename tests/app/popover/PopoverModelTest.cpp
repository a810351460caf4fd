// The popover's values from fixed inputs: the head before and after the first
// sample and beside a graver alert, the bars' shares and colours, the chart's
// collecting state and the top rows with their candidates.
#include "popover/PopoverModel.hpp"

#include "base/Format.hpp"
#include "readings/HealthScore.hpp"
#include "ByteSizes.hpp"

#include <QtTest>

using namespace tolvane;

namespace {

using test::GiB;
using test::MiB;

// Half of the memory is in use, so the RAM bar is expected at 0.5 for any total but 0. Swap has a
// fixed total of 8 GiB, which the expected swap fills do not depend on.
SystemSnapshot snapshot(uint64_t swapUsed, uint64_t total = 16 * GiB) {
    SystemSnapshot s;
    s.memory.total = total;
    s.memory.app = total / 2;
    s.swap.total = 8 * GiB;
    s.swap.used = swapUsed;
    return s;
}

ItemUsage item(WorkCategory group, const std::string& name, uint64_t footprint) {
    ItemUsage i;
    i.group = group;
    i.name = name;
    i.footprint = footprint;
    return i;
}

// Without a reason the candidate can be closed; with one it is still a candidate, but its row
// stays locked.
QuitCandidate candidate(const std::string& id, const std::string& name, std::optional<std::string> blocked = {}) {
    QuitCandidate c;
    c.id = id;
    c.name = name;
    c.blockedReason = std::move(blocked);
    return c;
}

} // namespace

// Each test builds its own Input and calls PopoverModel::make() on it, so the tests share no state
// and can run in any order.
class PopoverModelTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // An empty Input has no system reading: the score stands at 100 with the matching verdict, and
    // sampled tells the popover that these are not measured values.
    void beforeTheFirstSample() {
        const PopoverModel model = PopoverModel::make({});
        QCOMPARE(model.score, 100);
        QCOMPARE(model.verdict, HealthScore::summary(100));
        QVERIFY(!model.sampled);
        QVERIFY(model.top.empty());
        QVERIFY(model.swapUsed.empty());
    }

    void verdictFollowsTheWorstLevel() {
        PopoverModel::Input input;
        input.score = 91;
        QCOMPARE(PopoverModel::make(input).verdict, std::string("Máy đang mượt"));
        QCOMPARE(PopoverModel::make(input).alert, std::string());
        // Of two levels the graver one decides: the critical slowMac gives the verdict, the alert
        // and its colour, and the warning on load is not named.
        input.levels = {{Metric::load, Level::warning}, {Metric::slowMac, Level::critical}};
        QCOMPARE(PopoverModel::make(input).verdict, std::string("Máy đang chậm"));
        // Beside a good score the head says which alert made the verdict grave.
        QCOMPARE(PopoverModel::make(input).alert, std::string("Máy đang chậm"));
        QCOMPARE(PopoverModel::make(input).alertColourName, std::string("red"));
        // Replaces the whole map, so the critical level from before is gone and the warning
        // decides.
        input.levels = {{Metric::disk, Level::warning}};
        QCOMPARE(PopoverModel::make(input).alert, std::string("Ổ đĩa: cảnh báo"));
        QCOMPARE(PopoverModel::make(input).alertColourName, std::string("orange"));
        // A score already as grave as the alert says it alone.
        input.score = 70;
        // A score of 70 already yields the verdict that a warning would, so the alert would add
        // nothing and stays empty.
        QCOMPARE(PopoverModel::make(input).verdict, std::string("Máy hơi nặng"));
        QCOMPARE(PopoverModel::make(input).alert, std::string());
    }

    // Swap is measured against its red threshold, not against the swap total, and RAM against the
    // memory total. Both fills are kept between 0.03 and 1.
    void bars_data() {
        QTest::addColumn<double>("swapGiB");
        QTest::addColumn<double>("redGB");
        QTest::addColumn<uint64_t>("memoryTotal");
        QTest::addColumn<double>("swapFill");
        QTest::addColumn<double>("ramFill");
        // 3 of 6 gives 0.5. Against the swap total of 8 GiB it would be 0.375.
        QTest::newRow("half of red") << 3.0 << 6.0 << 16 * GiB << 0.5 << 0.5;
        // The divisor is at least 1: 0.5 / 1 gives 0.5, where 0.5 / 0.25 would give 2 and show a
        // full bar.
        QTest::newRow("red below 1 divides by 1") << 0.5 << 0.25 << 16 * GiB << 0.5 << 0.5;
        QTest::newRow("no swap shows 3 %") << 0.0 << 6.0 << 16 * GiB << 0.03 << 0.5;
        // 10 / 6 is about 1.67 and is cut to 1.
        QTest::newRow("beyond red is full") << 10.0 << 6.0 << 16 * GiB << 1.0 << 0.5;
        // With no total there is nothing to divide by, so RAM falls to the smallest fill; swap is
        // unaffected at 1 / 6. The cast is needed because the type of each value must match its
        // column's, and a plain 0 is an int.
        QTest::newRow("memory total 0") << 1.0 << 6.0 << uint64_t(0) << 1.0 / 6 << 0.03;
    }
    void bars() {
        QFETCH(double, swapGiB);
        QFETCH(double, redGB);
        QFETCH(uint64_t, memoryTotal);
        QFETCH(double, swapFill);
        QFETCH(double, ramFill);
        PopoverModel::Input input;
        input.system = snapshot(uint64_t(swapGiB * double(GiB)), memoryTotal);
        // The swap used is given in GiB and this threshold by a name in GB, yet 3 GiB against 6.0
        // is expected to give exactly 0.5: the bar takes both in the same unit.
        input.thresholds.swapRedGB = redGB;
        const PopoverModel model = PopoverModel::make(input);
        QVERIFY(model.sampled);
        // qFuzzyCompare works relative to the size of its arguments and is of little use near 0;
        // adding 1 to both sides avoids that.
        QVERIFY(qFuzzyCompare(1 + model.swap.fill, 1 + swapFill));
        QVERIFY(qFuzzyCompare(1 + model.ram.fill, 1 + ramFill));
        // Only the bar has a smallest fill. The text beside it still says 0 %, not 3 %.
        if (memoryTotal == 0) QCOMPARE(model.ram.value, Format::percent(0));
    }

    // Levels are passed as numbers: 0 is ok, 1 a warning and 2 critical. A missing entry must look
    // the same as ok.
    void colours_data() {
        QTest::addColumn<int>("swapLevel"); // -1: no entry
        QTest::addColumn<int>("pressureLevel");
        QTest::addColumn<QString>("swapColour");
        QTest::addColumn<QString>("ramColour");
        QTest::newRow("no levels") << -1 << -1 << "teal"
                                   << "blue";
        QTest::newRow("ok") << 0 << 0 << "teal"
                            << "blue";
        // Each bar follows its own metric: a swap warning leaves RAM blue, and a pressure warning
        // leaves swap teal.
        QTest::newRow("swap warning") << 1 << -1 << "orange"
                                      << "blue";
        QTest::newRow("swap critical") << 2 << -1 << "red"
                                       << "blue";
        QTest::newRow("pressure warning") << -1 << 1 << "teal"
                                          << "orange";
    }
    void colours() {
        QFETCH(int, swapLevel);
        QFETCH(int, pressureLevel);
        QFETCH(QString, swapColour);
        QFETCH(QString, ramColour);
        PopoverModel::Input input;
        input.system = snapshot(GiB);
        // The key is added only for a real level, as operator[] would insert one and the case of
        // no entry would go untested.
        if (swapLevel >= 0) input.levels[Metric::swap] = Level(swapLevel);
        if (pressureLevel >= 0) input.levels[Metric::pressure] = Level(pressureLevel);
        const PopoverModel model = PopoverModel::make(input);
        QCOMPARE(QString::fromStdString(model.swap.colourName), swapColour);
        // The chart plots swap, so it takes the colour of the swap bar.
        QCOMPARE(QString::fromStdString(model.chartColourName), swapColour);
        QCOMPARE(QString::fromStdString(model.ram.colourName), ramColour);
    }

    void chartCollectsUpToFivePoints() {
        PopoverModel::Input input;
        input.system = snapshot(GiB);
        input.thresholds.swapYellowGB = 2.5;
        // Five points is the last count that still collects; the sixth, added below, ends it.
        input.swapHistory = {1, 2, 3, 4, 5};
        PopoverModel model = PopoverModel::make(input);
        QVERIFY(model.collecting);
        // The points are passed on unchanged even while collecting.
        QCOMPARE(model.chart, input.swapHistory);
        QCOMPARE(model.chartThreshold, 2.5);
        input.swapHistory.push_back(6);
        QVERIFY(!PopoverModel::make(input).collecting);
    }

    void swapTextUnits() {
        PopoverModel::Input input;
        // Half a GiB is still written in MB; 1.5 GiB, further down, is written in GB with one
        // decimal.
        input.system = snapshot(512 * MiB);
        QVERIFY(QString::fromStdString(PopoverModel::make(input).swapUsed).endsWith(" MB"));
        input.system = snapshot(3 * GiB / 2);
        const PopoverModel model = PopoverModel::make(input);
        QCOMPARE(model.swapUsed, Format::bytes(3 * GiB / 2, 1));
        QVERIFY(QString::fromStdString(model.swapUsed).endsWith(" GB"));
        QCOMPARE(model.swap.value, model.swapUsed);
    }

    // A system reading without any process data, as the two are separate inputs: the rows stay
    // empty and nothing fails.
    void emptyProcessSnapshot() {
        PopoverModel::Input input;
        input.system = snapshot(GiB);
        const PopoverModel model = PopoverModel::make(input);
        QCOMPARE(model.sessions, 0);
        QVERIFY(model.top.empty());
    }

    void topRows() {
        PopoverModel::Input input;
        input.system = snapshot(GiB);
        GroupUsage dev;
        dev.group = WorkCategory::ide;
        // With the browsers there are five items for four rows. Three of them tie at 200 MiB, and
        // the one that drops out is "locked", which comes last in the later group.
        dev.items = {item(WorkCategory::ide, "node", 300 * MiB), item(WorkCategory::ide, "Firefox", 200 * MiB),
                     item(WorkCategory::ide, "tie-a", 200 * MiB)};
        GroupUsage browsers;
        browsers.group = WorkCategory::browsers;
        browsers.items = {item(WorkCategory::browsers, "Firefox", 900 * MiB),
                          item(WorkCategory::browsers, "locked", 200 * MiB)};
        input.processes.groups = {dev, browsers};
        // Two candidates share the name Firefox, so the order of this list decides which one the
        // rows get.
        input.candidates = {candidate("app:firefox", "Firefox"), candidate("app:firefox-2", "Firefox"),
                            candidate("sys", "locked", "Một phần của hệ thống")};
        const PopoverModel model = PopoverModel::make(input);
        QCOMPARE(int(model.top.size()), 4);
        // Largest first; equal footprints keep the earlier group, then the earlier item.
        QCOMPARE(model.top[0].item.name, std::string("Firefox"));
        QCOMPARE(model.top[0].item.group, WorkCategory::browsers);
        QCOMPARE(model.top[1].item.name, std::string("node"));
        QCOMPARE(model.top[2].item.name, std::string("Firefox"));
        QCOMPARE(model.top[2].item.group, WorkCategory::ide);
        QCOMPARE(model.top[3].item.name, std::string("tie-a"));
        // Same name in two groups: both get the first candidate of that name.
        QCOMPARE(model.top[0].candidate->id, std::string("app:firefox"));
        QCOMPARE(model.top[2].candidate->id, std::string("app:firefox"));
        QVERIFY(model.top[0].closable());
        // No candidate: the lock.
        QVERIFY(!model.top[1].candidate);
        // Having no candidate is enough to lock a row, whatever its size.
        QVERIFY(!model.top[1].closable());
        QCOMPARE(model.top[0].memory, Format::bytes(900 * MiB, 1));

        // A blocked candidate keeps the lock; three items give three rows.
        GroupUsage other;
        other.items = {item(WorkCategory::other, "x", 1)};
        // The order is now 900 MiB, 200 MiB and 1 byte, so "locked" no longer drops out and takes
        // the second row.
        input.processes.groups = {browsers, other};
        const PopoverModel few = PopoverModel::make(input);
        QCOMPARE(int(few.top.size()), 3);
        QCOMPARE(few.top[1].item.name, std::string("locked"));
        // The candidate is found and kept, so closable() has to look at its blocked reason and not
        // just at its presence.
        QVERIFY(few.top[1].candidate);
        QVERIFY(!few.top[1].closable());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(PopoverModelTest)
#include "PopoverModelTest.moc"
