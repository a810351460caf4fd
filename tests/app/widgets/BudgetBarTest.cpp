// The budget bar's geometry (scale, segments and their gaps, the RAM marker),
// its scale line with and without overflow, and the 50 MiB legend rule.
#include "widgets/BudgetBar.hpp"

#include "base/Format.hpp"
#include "widgets/TintedLabel.hpp"
#include "ByteSizes.hpp"

#include <QApplication>
#include <QTest>

using namespace tolvane;

namespace {

using test::MiB, test::GiB;

// Wired memory is passed apart from the groups, but the bar draws it as its first segment, so the
// layouts below have one segment more than there are groups.
RAMBudget budget(uint64_t total, uint64_t wired, std::vector<RAMBudget::Group> groups) {
    RAMBudget b;
    b.totalRAM = total;
    b.wired = wired;
    b.groups = std::move(groups);
    return b;
}

// Expected texts go through the formatter instead of being written out, so a change in how sizes
// are formatted doesn't break these tests.
QString bytes(uint64_t count, int digits) { return QString::fromStdString(Format::bytes(count, digits)); }

} // namespace

class BudgetBarTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // With no RAM and no demand the scale would be zero; 1 keeps the division by it defined. The
    // zero segments stay at width 0 and don't become −1 when the one-point gap is taken off.
    void anEmptyBudgetUsesScaleOne() {
        const auto g = BudgetBar::layout(budget(0, 0, {{WorkCategory::chat, 0}}), 400);
        QCOMPARE(g.scale, 1.0);
        QCOMPARE(g.segmentWidth, (std::vector<double>{0, 0}));
        // Each segment starts one point after the end of the one before: 0 + 0 + 1 = 1.
        QCOMPARE(g.segmentX, (std::vector<double>{0, 1})); // the gap stays
        QCOMPARE(g.markerX, 0.0);
    }

    void aFittingDemandIsScaledToTheRAM() {
        // 1 + 2 + 1 GiB of 8 GiB on 800 points: 100, 200, 100 less one point each.
        const auto g = BudgetBar::layout(
            budget(8 * GiB, GiB, {{WorkCategory::claude, 2 * GiB}, {WorkCategory::browsers, GiB}}), 800);
        QCOMPARE(g.scale, double(8 * GiB));
        QCOMPARE(g.segmentWidth, (std::vector<double>{99, 199, 99}));
        QCOMPARE(g.segmentX, (std::vector<double>{0, 100, 300}));
        // The end of the RAM is at 800, the full width, so the marker is pulled back two points to
        // stay inside the bar.
        QCOMPARE(g.markerX, 798.0); // flush with the trailing end
    }

    // Wired takes 1/9.5 of 950 points, which is 100, and docker 8.5/9.5, which is 850; each loses
    // one point to the gap. The marker at 800 is clear of the trailing end and needs no pulling
    // back.
    void anOverflowIsScaledToTheDemand() {
        // 9.5 GiB on 8 GiB: the marker stands at 8/9.5 of the width.
        const auto g = BudgetBar::layout(budget(8 * GiB, GiB, {{WorkCategory::docker, 8 * GiB + GiB / 2}}), 950);
        QCOMPARE(g.scale, 9.5 * GiB);
        QCOMPARE(g.segmentWidth, (std::vector<double>{99, 849}));
        QCOMPARE(g.markerX, 800.0);
    }

    void theScaleLineNamesOnlyAnOverflow() {
        BudgetBar fits(budget(8 * GiB, GiB, {{WorkCategory::claude, 2 * GiB}}), 14);
        QVERIFY(!fits.findChild<QLabel*>("budgetOverflow"));
        QCOMPARE(fits.findChild<QLabel*>("budgetRAM")->text(),
                 QCoreApplication::translate("Tolvane", "Vạch dọc: RAM máy %1").arg(bytes(8 * GiB, 0)));

        // The demand is 1 + 8.5 = 9.5 GiB on 8 GiB of RAM. The visible text must name the excess,
        // 1.5 GiB, while the accessible name must hold the whole demand, 9.5 GiB.
        BudgetBar over(budget(8 * GiB, GiB, {{WorkCategory::docker, 8 * GiB + GiB / 2}}), 14);
        auto* text = over.findChild<TintedLabel*>("budgetOverflow");
        QVERIFY(text);
        QVERIFY2(text->text().contains(bytes(GiB + GiB / 2, 1)), qPrintable(text->text()));
        QCOMPARE(text->textColour(), Theme::colour("red"));
        QVERIFY(over.accessibleName().contains(bytes(8 * GiB + GiB / 2 + GiB, 1)));
    }

    // The limit is inclusive: exactly 50 MiB is listed, one byte less is not. The names are
    // compared in order, wired first and then the groups as given.
    void theLegendListsWiredAndGroupsOfAtLeast50MiB() {
        BudgetBar bar(budget(8 * GiB, GiB,
                             {{WorkCategory::claude, 40 * MiB},
                              {WorkCategory::chat, 50 * MiB},
                              {WorkCategory::ide, 50 * MiB - 1},
                              {WorkCategory::docker, GiB}}),
                      14);
        QStringList names;
        for (auto* label : bar.findChildren<QLabel*>("budgetLegendName")) names << label->text();
        QCOMPARE(names, (QStringList{QCoreApplication::translate("Tolvane", "Wired (hệ thống giữ)"),
                                     QString::fromStdString(WorkCategories::name(WorkCategory::chat)),
                                     QString::fromStdString(WorkCategories::name(WorkCategory::docker))}));
        // Every group keeps its segment in the bar.
        QCOMPARE(BudgetBar::layout(bar.budget(), 500).segmentWidth.size(), size_t(5));
    }

    void theLegendFlowsIntoColumnsOfAtLeast150() {
        BudgetBar bar(budget(8 * GiB, GiB, {{WorkCategory::chat, GiB}, {WorkCategory::docker, GiB}}), 14);
        bar.resize(440, 200);
        bar.show();
        // Positions are read only after the window is exposed, when the legend has been laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        auto items = bar.findChildren<QWidget*>("budgetLegendItem");
        // Wired and the two groups. Two columns of 150 with a gap of 12 need 312 points, but three
        // would need 474, more than 440, so the third item starts a second row.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[1]->y(), items[0]->y()); // two columns fit in 440
        QVERIFY(items[1]->x() >= std::max(150, items[0]->sizeHint().width()) + 12);
        QVERIFY(items[2]->y() > items[0]->y());
        QCOMPARE(items[2]->x(), items[0]->x());
        QVERIFY(bar.height() >= items[2]->geometry().bottom());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(BudgetBarTest)
#include "BudgetBarTest.moc"
