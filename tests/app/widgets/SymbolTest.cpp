// The symbol table: every name the app draws resolves to an embedded icon,
// icons take the requested colour and pixel ratio, unknown names still draw.
#include "widgets/Symbol.hpp"

#include "services/Page.hpp"
#include "processes/WorkCategory.hpp"

#include <QFile>
#include <QImage>
#include <QTest>

using namespace tolvane;

namespace {

// Counts opaque pixels and those that are not the tint.
std::pair<int, int> paintedAndForeign(const QPixmap& pm, const QColor& tint) {
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    int painted = 0, foreign = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() < 128) continue;
            ++painted;
            if (std::abs(c.red() - tint.red()) > 8 || std::abs(c.green() - tint.green()) > 8 ||
                std::abs(c.blue() - tint.blue()) > 8)
                ++foreign;
        }
    return {painted, foreign};
}

} // namespace

class SymbolTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void everyTableNameResolvesToAnEmbeddedFile() {
        QVERIFY(Symbol::names().size() > 40);
        for (const auto& name : Symbol::names()) QVERIFY2(Symbol::resolves(name), name.c_str());
        // The icon set's licence travels with its icons.
        QVERIFY(QFile::exists(":/symbols/COPYRIGHT"));
    }

    void everySymbolTheAppNamesResolves() {
        for (Page page : Pages::all())
            QVERIFY2(Symbol::resolves(Pages::symbol(page)), std::string(Pages::symbol(page)).c_str());
        for (WorkCategory c : WorkCategories::all)
            QVERIFY2(Symbol::resolves(WorkCategories::symbol(c)), std::string(WorkCategories::symbol(c)).c_str());
    }

    void iconsAreDrawnInTheRequestedColourAndRatio() {
        const QColor red(220, 30, 40);
        const QPixmap one = Symbol::pixmap("bell", red, 24, 1.0);
        QCOMPARE(one.size(), QSize(24, 24));
        const auto [painted, foreign] = paintedAndForeign(one, red);
        QVERIFY(painted > 20);
        QCOMPARE(foreign, 0);

        const QPixmap two = Symbol::pixmap("bell", red, 24, 2.0);
        QCOMPARE(two.size(), QSize(48, 48));
        QCOMPARE(two.devicePixelRatio(), 2.0);

        // Cached per colour: another colour is drawn anew, the same one is reused.
        const QColor blue(20, 90, 230);
        QCOMPARE(paintedAndForeign(Symbol::pixmap("bell", blue, 24, 1.0), blue).second, 0);
        QCOMPARE(Symbol::pixmap("bell", red, 24, 1.0).cacheKey(), one.cacheKey());
        QVERIFY(!Symbol::icon("bell", red, 24).isNull());
    }

    void anUnknownNameDrawsANeutralSquare() {
        QVERIFY(!Symbol::resolves("no.such.symbol"));
        QVERIFY(Symbol::file("no.such.symbol").isEmpty());
        const QPixmap pm = Symbol::pixmap("no.such.symbol", Qt::red, 20, 1.0);
        QVERIFY(!pm.isNull());
        QCOMPARE(pm.size(), QSize(20, 20));
        const QColor centre = pm.toImage().pixelColor(10, 10);
        QVERIFY(centre.alpha() > 0);
        QCOMPARE(centre.red(), centre.blue()); // grey, not the tint
        QVERIFY(!Symbol::icon("no.such.symbol", Qt::red, 20).isNull());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(SymbolTest)
#include "SymbolTest.moc"
