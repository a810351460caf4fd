// The colour and accent tables: both appearances for every colour, the accent
// fallback, and the light tone as the one drawn.
#include "widgets/Theme.hpp"

#include <QTest>

using namespace tolvane;

// Checks the static lookups of Theme against one another: colours by name and appearance, accents
// by name, and fonts by text style. Mostly it compares relations, such as lighter, larger or
// bolder, so values can be retuned without touching the tests.
class ThemeTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void everyColourHasALightAndADarkValue() {
        for (auto name : Theme::colourNames()) {
            QVERIFY(Theme::colour(name, Theme::Appearance::light).isValid());
            QVERIFY(Theme::colour(name, Theme::Appearance::dark).isValid());
        }
        // Returning one value for both appearances would pass the loop above, so one colour is
        // checked to differ.
        QVERIFY(Theme::colour("cardBackground", Theme::Appearance::light) !=
                Theme::colour("cardBackground", Theme::Appearance::dark));
    }

    void accentsFallBackToEmeraldAndDrawTheLightTone() {
        QCOMPARE(Theme::accentNames().size(), size_t(6));
        QCOMPARE(Theme::accent("emerald"), QColor::fromRgbF(0.08f, 0.72f, 0.50f));
        // Unknown, empty and differently capitalised names all end up with emerald's pair instead
        // of an error.
        for (const QString bad : {"red", "", "Emerald"})
            QCOMPARE(Theme::accentTones(bad), Theme::accentTones("emerald"));
        for (const QString& name : Theme::accentNames()) {
            // The pair is ordered strong, then light. Every channel must rise strictly, so a
            // strong tone with a channel already at 1.0 could not pass.
            const auto [strong, light] = Theme::accentTones(name);
            QCOMPARE(Theme::accent(name), light);
            QVERIFY2(light.redF() > strong.redF() && light.greenF() > strong.greenF() && light.blueF() > strong.blueF(),
                     qPrintable(name));
        }
    }

    void textStylesScaleFromTheBodyFont() {
        const QFont body = Theme::font(Theme::TextStyle::body);
        QVERIFY(Theme::font(Theme::TextStyle::largeTitle).pointSizeF() >
                Theme::font(Theme::TextStyle::title3).pointSizeF());
        QVERIFY(Theme::font(Theme::TextStyle::caption).pointSizeF() < body.pointSizeF());
        // A headline stands out by weight alone; its size is the body's.
        QCOMPARE(Theme::font(Theme::TextStyle::headline).pointSizeF(), body.pointSizeF());
        QVERIFY(Theme::font(Theme::TextStyle::headline).weight() > body.weight());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
