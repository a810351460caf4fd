// The tray ring's pixels: the arc from twelve o'clock clockwise over the share
// in use (at least 4 %, a full turn from 1 on) over a faint track, at every
// tray size and pixel ratio, in colour rather than as a mask.
#include "widgets/MenuBarIcon.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QTest>

using namespace tolvane;

namespace {

bool isArc(QRgb p) { return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90; }
bool isTrack(QRgb p) { return qAlpha(p) > 20 && qAlpha(p) < 140 && qRed(p) < 60; }

} // namespace

class MenuBarIconTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void theArcCoversTheShareFromTheTopClockwise_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("bottom");
        QTest::addColumn<bool>("left");
        QTest::newRow("0 shows 4 %") << 0.0 << false << false << false;
        QTest::newRow("0.02 shows 4 %") << 0.02 << false << false << false;
        QTest::newRow("0.5 down the right side") << 0.5 << true << true << false;
        QTest::newRow("1 full") << 1.0 << true << true << true;
        QTest::newRow("1.7 full") << 1.7 << true << true << true;
    }
    void theArcCoversTheShareFromTheTopClockwise() {
        QFETCH(double, ratio);
        QFETCH(bool, right);
        QFETCH(bool, bottom);
        QFETCH(bool, left);
        for (int size : MenuBarIcon::traySizes) {
            for (qreal dpr : {1.0, 2.0}) {
                const QPixmap pm = MenuBarIcon::ring(ratio, Qt::red, size, dpr, Theme::Appearance::light);
                QCOMPARE(pm.size(), QSize(size, size) * dpr);
                const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
                // Points on the ring's centre line, in device pixels, each just
                // past the quarter mark in the clockwise direction.
                const double c = size * dpr / 2, inset = 2.0 * size / 16 * dpr;
                const auto at = [&](double x, double y) { return img.pixel(int(x), int(y)); };
                const QString where = QStringLiteral("size %1 ratio %2").arg(size).arg(dpr);
                QVERIFY2(isArc(at(c, inset)), qPrintable("top " + where));
                QCOMPARE(isArc(at(size * dpr - inset - 1, c)), right);
                QCOMPARE(isArc(at(c, size * dpr - inset - 1)), bottom);
                QCOMPARE(isArc(at(inset, c - 1)), left);
                if (!left) QVERIFY2(isTrack(at(inset, c - 1)), qPrintable("track " + where));
                // Inside and the corners stay clear.
                QCOMPARE(qAlpha(at(c, c)), 0);
                QCOMPARE(qAlpha(at(0, 0)), 0);
            }
        }
    }

    void theTrackFollowsTheAppearance() {
        const QImage dark = MenuBarIcon::ring(0, Qt::red, 32, 1, Theme::Appearance::dark)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
        const QRgb track = dark.pixel(4, 15);
        QVERIFY(qAlpha(track) > 20 && qAlpha(track) < 140);
        QVERIFY(qRed(track) > 200 && qGreen(track) > 200); // white at 25 %
    }

    void theIconHoldsEveryTraySize() {
        const QIcon icon = MenuBarIcon::icon(0.5, Qt::green, 2.0, Theme::Appearance::light);
        for (int size : MenuBarIcon::traySizes) QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        QVERIFY(!icon.isMask());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(MenuBarIconTest)
#include "MenuBarIconTest.moc"
