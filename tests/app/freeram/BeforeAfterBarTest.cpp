// The before/after bar's segments (zero denominator, freed beyond used, the
// 4-point minimum) and texts (the unclamped amount, the used/total line), and
// the slow-machine strip's figures and when the free-RAM page shows it.
#include "support/PagesTestSupport.hpp"

#include "base/Format.hpp"
#include "freeram/BeforeAfterBar.hpp"
#include "freeram/SlowMacPanel.hpp"

using namespace tolvane;
using namespace tolvane::pagestest;

// Holds the static functions behind the before/after bar and the slow-machine strip to worked
// results, without building a widget. A data table feeds the bar's layout with amounts of total,
// used and freed memory; the texts and the strip's visibility are checked by direct calls.
class BeforeAfterBarTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The bar is 400 wide. Using 8 of 16 GiB covers half, 200, and 198 is expected, 2 less;
    // freeing 4 of those 8 leaves two quarters of 100, so 98 each. Used beyond total fills the
    // bar: 400 less 2 is 398.
    void segments_data() {
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("used");
        QTest::addColumn<quint64>("freed");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<double>("shownFreed");
        QTest::newRow("nothing at all") << quint64(0) << quint64(0) << quint64(0) << 0.0 << 0.0;
        QTest::newRow("nothing selected") << quint64(16 * GiB) << quint64(8 * GiB) << quint64(0) << 198.0 << 0.0;
        QTest::newRow("half of the used") << quint64(16 * GiB) << quint64(8 * GiB) << quint64(4 * GiB) << 98.0 << 98.0;
        QTest::newRow("freed beyond used")
            << quint64(16 * GiB) << quint64(8 * GiB) << quint64(20 * GiB) << 0.0 << 198.0;
        // One byte's share of 400 is close to zero, so the minimum of 4 shows beside an
        // undiminished 198.
        QTest::newRow("one byte") << quint64(16 * GiB) << quint64(8 * GiB) << quint64(1) << 198.0 << 4.0;
        QTest::newRow("used beyond total") << quint64(8 * GiB) << quint64(16 * GiB) << quint64(0) << 398.0 << 0.0;
    }
    void segments() {
        QFETCH(quint64, total);
        QFETCH(quint64, used);
        QFETCH(quint64, freed);
        QFETCH(double, remaining);
        QFETCH(double, shownFreed);
        const auto s = BeforeAfterBar::layout(total, used, freed, 400);
        QVERIFY(qAbs(s.remaining - remaining) < 0.01);
        QVERIFY(qAbs(s.freed - shownFreed) < 0.01);
        QVERIFY(s.rest >= 0);
    }

    // The freed segment stops at the 8 GiB in use, but the text must still name all 20 GiB.
    void textsNameTheUnclampedAmount() {
        QVERIFY(BeforeAfterBar::text(16 * GiB, 8 * GiB, 20 * GiB)
                    .contains(QString::fromStdString(Format::bytes(20 * GiB))));
        const QString idle = BeforeAfterBar::text(8 * GiB, 900 * MiB, 0);
        QVERIFY(idle.startsWith("RAM đang dùng 900 MB trên 8 GB"));
    }

    void slowMacFiguresAndVisibility() {
        QVERIFY(SlowMacPanel::figures(std::nullopt).isEmpty());
        SystemSnapshot s = shelltest::reading(start);
        s.swap.used = GiB * 5 / 2;
        // Expected as 8 in the text below: the load is rounded, not cut to 7.
        s.load.m5 = 7.6;
        s.coreCount = 8;
        QVERIFY(SlowMacPanel::figures(s).startsWith(
            QString::fromStdString("Swap " + Format::bytes(s.swap.used) + ", tải 8 trên 8 nhân.")));
        QVERIFY(!SlowMacPanel::shown({}));
        QVERIFY(!SlowMacPanel::shown({{Metric::slowMac, Level::ok}}));
        QVERIFY(SlowMacPanel::shown({{Metric::slowMac, Level::warning}}));
        QVERIFY(SlowMacPanel::shown({{Metric::slowMac, Level::critical}}));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(BeforeAfterBarTest)
#include "BeforeAfterBarTest.moc"
