// The chart's scale, points and threshold line, and the metric card showing
// its chart as still collecting up to five points.
#include "widgets/AreaChart.hpp"

#include "widgets/Collecting.hpp"
#include "widgets/MetricCard.hpp"

#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QTest>

using namespace tolvane;

using Values = std::vector<double>;
using Maybe = std::optional<double>;
// Both types travel through QVariant as data columns, so they must be known to Qt's meta-type
// system at namespace scope, before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(Maybe)

class AreaChartTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Without a ceiling the expected top is 1.15 times the largest of the values, the threshold
    // and a floor of 0.1. With a ceiling the top is the ceiling itself, with no headroom added.
    void theScaleAndTheThresholdLine_data() {
        QTest::addColumn<Values>("values");
        QTest::addColumn<Maybe>("threshold");
        QTest::addColumn<Maybe>("ceiling");
        QTest::addColumn<double>("top");
        QTest::addColumn<Maybe>("thresholdY"); // in a 100 × 100 chart
        // No values at all count as a largest value of 1, not as the 0.1 floor, hence 1.15.
        QTest::newRow("empty") << Values{} << Maybe{} << Maybe{} << 1.15 << Maybe{};
        QTest::newRow("tiny values floor at 0.1") << Values{0.01, 0.02} << Maybe{} << Maybe{} << 0.115 << Maybe{};
        QTest::newRow("largest value") << Values{1, 4, 2} << Maybe{} << Maybe{} << 4.6 << Maybe{};
        // The threshold 10 beats the largest value 2, so the top is 10 × 1.15 = 11.5 and the line
        // sits about 13 below the upper edge.
        QTest::newRow("threshold raises the top")
            << Values{1, 2} << Maybe{10} << Maybe{} << 11.5 << Maybe{100 - 10 / 11.5 * 100};
        QTest::newRow("threshold below the values")
            << Values{20} << Maybe{10} << Maybe{} << 23.0 << Maybe{100 - 10 / 23.0 * 100};
        // At the ceiling the line would fall on the chart's upper edge, y = 0, so the layout is
        // expected to leave it out.
        QTest::newRow("ceiling equal to threshold: no line")
            << Values{50} << Maybe{100} << Maybe{100} << 100.0 << Maybe{};
        QTest::newRow("ceiling above threshold") << Values{50} << Maybe{80} << Maybe{100} << 100.0 << Maybe{20};
    }
    void theScaleAndTheThresholdLine() {
        QFETCH(Values, values);
        QFETCH(Maybe, threshold);
        QFETCH(Maybe, ceiling);
        QFETCH(double, top);
        QFETCH(Maybe, thresholdY);
        const auto g = AreaChart::layout(values, threshold, ceiling, QSizeF(100, 100));
        QCOMPARE(g.top, top);
        // Compared before the values are: a mismatch ends the test here, so the next line never
        // dereferences an empty optional.
        QCOMPARE(g.thresholdY.has_value(), thresholdY.has_value());
        if (thresholdY) QCOMPARE(*g.thresholdY, *thresholdY);
        QCOMPARE(g.points.size(), values.size());
    }

    void pointsSpreadAcrossTheWidthAndClampAtTheTop() {
        // Three values over 300 points stand 150 apart. Against the ceiling 100, the value 50 lies
        // at 40 − 0.5 × 40 = 20, and 200 is held at y = 0 instead of leaving the chart.
        const auto g = AreaChart::layout({0, 50, 200}, Maybe{}, Maybe{100}, QSizeF(300, 40));
        QCOMPARE(g.points, (std::vector<QPointF>{{0, 40}, {150, 20}, {300, 0}}));
        // One value sits at the right edge; a negative one is not clamped.
        QCOMPARE(AreaChart::layout({-10}, Maybe{}, Maybe{100}, QSizeF(300, 40)).points,
                 (std::vector<QPointF>{{300, 44}}));
    }

    void aSingleValueDrawsOnlyTheEndDot() {
        AreaChart chart({5}, Maybe{}, Qt::red, 34);
        chart.resize(200, 34);
        const QImage img = chart.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The grabbed image is in device pixels while the layout is in logical points, so each
        // coordinate is multiplied by this ratio before a pixel is read.
        const qreal dpr = img.devicePixelRatio();
        // The dot is centred on the right edge at the value's height.
        const auto g = AreaChart::layout({5}, Maybe{}, Maybe{}, QSizeF(200, 34));
        // The point's x is 200, one past the last column, so the probe steps one point to the
        // left.
        QVERIFY(qRed(img.pixel(int((g.points[0].x() - 1) * dpr), int(g.points[0].y() * dpr))) > 200);
        // No line or area anywhere left of it: only the background.
        const QRgb background = img.pixel(0, 0);
        // A background that was itself pure red would let the scan below pass on a chart filled
        // with red, so that case is ruled out first.
        QVERIFY(qRed(background) < 250 || qGreen(background) > 10);
        for (int x = 0; x < int(150 * dpr); x += 5)
            for (int y = 0; y < img.height(); y += 3) QCOMPARE(img.pixel(x, y), background);
    }

    void aCardCollectsUpToFivePoints_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("collecting");
        QTest::newRow("0") << 0 << true;
        QTest::newRow("5") << 5 << true;
        QTest::newRow("6") << 6 << false;
    }
    void aCardCollectsUpToFivePoints() {
        QFETCH(int, points);
        QFETCH(bool, collecting);
        // The parentheses build `points` copies of 1.0; braces would be read as a list of values.
        MetricCard card("CPU", "cpu", "12 %", "4 lõi", Qt::blue, Values(size_t(points), 1.0), 80.0);
        card.resize(300, 160);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        auto* wrapper = card.findChild<Collecting*>("collecting");
        QVERIFY(wrapper);
        QCOMPARE(wrapper->isActive(), collecting);
        auto* note = card.findChild<QLabel*>("collectingNote");
        QCOMPARE(note->isVisible(), collecting);
        QCOMPARE(note->text(), QCoreApplication::translate("Tolvane", "Đang thu thập"));
        auto* chart = card.findChild<AreaChart*>("areaChart");
        // The effect is attached in both states and only switched on or off, so it can be
        // dereferenced for a card with enough points too.
        QCOMPARE(chart->graphicsEffect()->isEnabled(), collecting);
        QCOMPARE(chart->height(), 34);
        if (collecting) {
            // Laid over the chart's centre.
            const QPoint centre = note->mapTo(&card, note->rect().center());
            // The chart's geometry is relative to its parent and the note's centre to the card, so
            // the geometry is shifted by the parent's origin in the card before the two are
            // compared.
            QVERIFY(chart->geometry().translated(chart->parentWidget()->mapTo(&card, QPoint())).contains(centre));
        }
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(AreaChartTest)
#include "AreaChartTest.moc"
