// Score bands, the health ring's arc, line and caption rules, the status
// pill's capsule, the share bar's fill, and the candidate icon's choice
// between app icon and tile.
#include "widgets/AppAppearance.hpp"
#include "widgets/CandidateIcon.hpp"
#include "widgets/FillBar.hpp"
#include "widgets/GroupIcon.hpp"
#include "widgets/HealthRing.hpp"
#include "widgets/IconApp.hpp"
#include "widgets/Palette.hpp"
#include "widgets/Panels.hpp"
#include "widgets/Spinner.hpp"
#include "widgets/StatusPill.hpp"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

using namespace tolvane;

// The slots build their own widgets and share none. What outlasts a slot is the appearance applied
// by the panel test, whose last pass puts light in force again.
class StyledComponentsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // A spinner on a page that is built but not shown must not keep a timer going.
    void spinnerTurnsOnlyWhileShown() {
        QWidget holder;
        // The spinner is shown and hidden through its parent, as on a real page, so it has to
        // react to its own show and hide events rather than to a direct call.
        auto* spinner = new Spinner(16, &holder);
        QCOMPARE(spinner->sizeHint(), QSize(16, 16));
        QVERIFY(!spinner->isTurning());
        holder.show();
        // No wait is needed here, as show() delivers the children's show events before it returns.
        QVERIFY(spinner->isTurning());
        const QImage first = spinner->grab().toImage();
        // QTRY_VERIFY keeps the event loop running, without which no timer could fire and each
        // grab would equal the first frame.
        QTRY_VERIFY(spinner->grab().toImage() != first);
        holder.hide();
        QVERIFY(!spinner->isTurning());
    }

    // The rows stand on both sides of each band's edge, and at the two ends of the scale. The
    // lower edge belongs to the band: 85 is still mint to green, while 84 is already green to
    // yellow.
    void scoresFallIntoTheirBands_data() {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("100") << 100 << "mint"
                             << "green";
        QTest::newRow("85") << 85 << "mint"
                            << "green";
        QTest::newRow("84") << 84 << "green"
                            << "yellow";
        QTest::newRow("65") << 65 << "green"
                            << "yellow";
        QTest::newRow("64") << 64 << "yellow"
                            << "orange";
        QTest::newRow("40") << 40 << "yellow"
                            << "orange";
        QTest::newRow("39") << 39 << "orange"
                            << "red";
        QTest::newRow("0") << 0 << "orange"
                           << "red";
    }
    void scoresFallIntoTheirBands() {
        QFETCH(int, score);
        QFETCH(QString, first);
        QFETCH(QString, second);
        for (auto a : {Theme::Appearance::light, Theme::Appearance::dark}) {
            // The gradient is compared with the theme's colours for the same appearance, so a
            // change of a theme colour needs no change here.
            const auto g = Palette::scoreGradient(score, a);
            QCOMPARE(g[0], Theme::colour(first.toStdString(), a));
            QCOMPARE(g[1], Theme::colour(second.toStdString(), a));
        }
    }

    void headroomFollowsTheAppearance() {
        QCOMPARE(Palette::headroom(Theme::Appearance::light), QColor::fromRgbF(0.13f, 0.55f, 0.27f));
        QCOMPARE(Palette::headroom(Theme::Appearance::dark), QColor::fromRgbF(0.80f, 0.97f, 0.50f));
    }

    void theRingsRules() {
        // Even a score of 0 keeps a short visible arc, 2 % of the turn, and 100 closes the ring.
        QCOMPARE(HealthRing::arcShare(0), 0.02);
        QCOMPARE(HealthRing::arcShare(100), 1.0);
        QCOMPARE(HealthRing::lineWidth(40), 6.0);
        QCOMPARE(HealthRing::lineWidth(200), 17.0);
        // A caption needs both a diameter of at least 100 and some text: 99 with text and 160
        // without any show none.
        QVERIFY(!HealthRing::showsLabel(99, "Tốt"));
        QVERIFY(HealthRing::showsLabel(100, "Tốt"));
        QVERIFY(!HealthRing::showsLabel(160, ""));
        HealthRing ring(72, 120, "Khá");
        QCOMPARE(ring.size(), QSize(120, 120));
        QCOMPARE(ring.accessibleName(),
                 QCoreApplication::translate("Tolvane", "Điểm sức khoẻ máy %1 trên 100").arg(72));
        // A new score must reach the accessible name too, or a screen reader would go on reading
        // 72.
        ring.setScore(30);
        QCOMPARE(ring.accessibleName(),
                 QCoreApplication::translate("Tolvane", "Điểm sức khoẻ máy %1 trên 100").arg(30));
    }

    void theRingStartsAtTwelveOClockInTheBandColour() {
        HealthRing ring(30, 100);
        const QImage img = ring.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The grab is in device pixels, so the points below are given in widget units and
        // multiplied by this ratio.
        const qreal dpr = img.devicePixelRatio();
        // Half the line width in from the edge is the middle of the stroke, clear of its smoothed
        // borders.
        const double w = HealthRing::lineWidth(100);
        // Just right of the top: the arc in orange (first colour of a low score).
        const QColor top = img.pixelColor(int(52 * dpr), int(w / 2 * dpr));
        QVERIFY2(top.red() > 200 && top.green() > 100 && top.blue() < 80, qPrintable(top.name()));
        // The left side (past 30 %) holds only the faint track.
        const QColor left = img.pixelColor(int(w / 2 * dpr), int(50 * dpr));
        // A score of 30 turns the arc 108° clockwise from the top, while the left side lies at
        // 270°. Only the orange is ruled out here, as the track's exact colour depends on the
        // theme.
        QVERIFY2(!(left.red() > 200 && left.blue() < 80), qPrintable(left.name()));
    }

    void aSecondaryPillGetsAPrimaryCapsule() {
        QColor primary = Theme::colour("primaryText");
        primary.setAlphaF(0.12f);
        // Secondary text is the exception: its capsule takes the primary text colour at 12 %,
        // where other colours, such as the green below, are thinned themselves.
        QCOMPARE(StatusPill::capsule(Theme::colour("secondaryText")), primary);
        QColor green = Theme::colour("green");
        // rgb() leaves out the alpha, which the next line checks. The expected alpha is read back
        // from a QColor so that both sides are rounded alike.
        QCOMPARE(StatusPill::capsule(green).rgb(), green.rgb());
        QCOMPARE(StatusPill::capsule(green).alpha(), QColor::fromRgbF(0, 0, 0, 0.12f).alpha());
        // Never truncated: its width is the whole text plus 16.
        StatusPill pill("Miễn phí 100%", green);
        QVERIFY(pill.sizeHint().width() >
                QFontMetrics(Theme::font(Theme::TextStyle::callout)).horizontalAdvance(pill.text()));
    }

    // The fill grows from the edge it is given, never past the track, and
    // not at all for a width that is no number.
    void aShareBarFillsFromItsEdge() {
        // `none` is a pixel that is neither clearly red nor clearly blue, such as one left
        // transparent because nothing was painted there.
        enum Point { none, track, fill };
        // What the middle line of a 100 × 4 bar shows at these points.
        const auto bar = [](double filled, FillBar::From from, std::vector<int> xs) {
            QImage image(100, 4, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter p(&image);
            // Blue is the track and red the fill, two colours that the thresholds below cannot
            // confuse.
            FillBar::paint(p, QRectF(0, 0, 100, 4), filled, Qt::blue, Qt::red, from);
            p.end();
            std::vector<Point> out;
            for (const int x : xs) {
                const QColor c = image.pixelColor(x, 2);
                out.push_back(c.red() > 200 && c.blue() < 100 ? fill : c.blue() > 200 && c.red() < 50 ? track : none);
            }
            return out;
        };
        using Points = std::vector<Point>;
        // A fill of 30 covers x from 0 to 30 from the leading edge, so only 10 lies in it; from
        // the trailing edge it covers 70 to 100, so only 90 does.
        QCOMPARE(bar(30, FillBar::From::leading, {10, 50, 90}), (Points{fill, track, track}));
        QCOMPARE(bar(30, FillBar::From::trailing, {10, 50, 90}), (Points{track, track, fill}));
        // 500 is cut to the track's 100, so the points near both ends are filled.
        QCOMPARE(bar(500, FillBar::From::trailing, {2, 50, 97}), (Points{fill, fill, fill}));
        // With nothing to fill, the track is still drawn in full, even at x = 2 where a leading
        // fill would begin.
        for (const double nothing : {0.0, -5.0, std::nan("")})
            QCOMPARE(bar(nothing, FillBar::From::leading, {2, 50}), (Points{track, track}));
    }

    void aCandidateShowsItsAppOrItsCategoryTile() {
        QTemporaryDir dir;
        const QString simulator = dir.filePath("Simulator.app");
        QuitCandidate sim;
        sim.id = "simulator";
        sim.group = WorkCategory::xcode;
        // The path is not there yet, so the answer is empty. The same call after mkpath returns
        // it, which shows that the folder is looked for at each call and a missing one is not
        // remembered.
        QCOMPARE(CandidateIcon::iconPath(sim, simulator), QString());
        QVERIFY(QDir().mkpath(simulator));
        QCOMPARE(CandidateIcon::iconPath(sim, simulator), simulator);

        QuitCandidate app;
        app.id = "app:/usr/share/applications/x.desktop";
        // For an application the id itself carries the path: what follows "app:" is returned.
        QCOMPARE(CandidateIcon::iconPath(app), "/usr/share/applications/x.desktop");

        // Without the Simulator application: the tile at 85 %.
        CandidateIcon tile(sim, 40);
        QCOMPARE(tile.size(), QSize(40, 40));
        auto* icon = tile.findChild<GroupIcon*>();
        QVERIFY(icon);
        // 85 % of 40 is 34.
        QCOMPARE(icon->size(), QSize(34, 34));
        QCOMPARE(icon->group(), WorkCategory::xcode);
        CandidateIcon shown(app, 24);
        QVERIFY(shown.findChild<IconApp*>());
        QVERIFY(!shown.findChild<GroupIcon*>());
    }
    // A panel's tint is the theme colour at the panel's own opacity, looked up
    // when it paints, so it follows a live switch of appearance; without an
    // outline it fills to its edges.
    void aRoundPanelPaintsItsTintInTheAppearanceInForce() {
        // One panel serves all three passes: a colour fixed when it was built would fail the dark
        // one, and the return to light shows that the switch works both ways.
        RoundPanel panel({"primaryText", 0.5}, 4);
        panel.resize(40, 20);
        for (auto [appearance, theme] : {std::pair{AppAppearance::light, Theme::Appearance::light},
                                         std::pair{AppAppearance::dark, Theme::Appearance::dark},
                                         std::pair{AppAppearance::light, Theme::Appearance::light}}) {
            AppAppearances::apply(appearance);
            QImage image(panel.size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            // DrawChildren alone leaves out the window background, which would otherwise lie under
            // the tint and hide its alpha.
            panel.render(&image, {}, {}, QWidget::DrawChildren);
            const QColor want = Theme::colour("primaryText", theme);
            // The centre and the middles of three edges, with 39 the last column of 40. The
            // corners are left out, since their rounding leaves them partly unpainted.
            for (const QPoint at : {QPoint(20, 10), QPoint(20, 0), QPoint(0, 10), QPoint(39, 10)}) {
                const QColor got = image.pixelColor(at);
                // Half opacity has no exact 8-bit value (128 of 255 is about 0.502), hence the
                // tolerance.
                QVERIFY2(qAbs(got.alphaF() - 0.5) < 0.01,
                         qPrintable(QString("alpha %1 at %2,%3").arg(got.alphaF()).arg(at.x()).arg(at.y())));
                // Blending at half opacity and reading the colour back can each round a channel,
                // so it may be off by up to 2.
                QVERIFY(qAbs(got.red() - want.red()) <= 2 && qAbs(got.blue() - want.blue()) <= 2);
            }
        }
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(StyledComponentsTest)
#include "StyledComponentsTest.moc"
