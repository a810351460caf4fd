// The room GlyphRoom gives a label above and below its line holds the
// letters that reach past the font's ascent and descent (the stacked marks
// of Vietnamese capitals, the tails of g and ỵ): a label as tall as it asks
// to be lights as many pixel rows as the same text drawn alone, for DejaVu
// Sans (whose marks reach above its ascent) at the sizes the app uses, at 1×
// and (in a second run of this program) at 2×.
#include "widgets/GlyphRoom.hpp"

#include "support/GlyphCheck.hpp"
#include "support/TwiceTheScale.hpp"

#include <QFontInfo>
#include <QLabel>
#include <QTest>

using namespace tolvane;

class GlyphRoomTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { GlyphRoom::install(); }

    void roomHoldsTheLetters_data() {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        for (int pixels : {11, 13, 15, 22})
            for (bool bold : {false, true}) QTest::addRow("%d px%s", pixels, bold ? " bold" : "") << pixels << bold;
    }
    void roomHoldsTheLetters() {
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        QFont font("DejaVu Sans");
        font.setPixelSize(pixels);
        font.setBold(bold);
        if (QFontInfo(font).family() != "DejaVu Sans") QSKIP("DejaVu Sans is not installed");
        const QMargins room = GlyphRoom::of(font);
        QVERIFY(room.top() > 0); // the marks of Ổ reach above this font's ascent
        QLabel label(QStringLiteral("ỔẪỂỖ Ậgjpyỵ"));
        label.setFont(font);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        label.resize(label.sizeHint());
        QTRY_COMPARE(label.contentsMargins(), room);
        const auto heights = glyphcheck::inkHeights(&label);
        QVERIFY(heights);
        QVERIFY2(
            heights->first == heights->second,
            qPrintable(
                QString("the label lights %1 pixel rows, the text alone %2").arg(heights->first).arg(heights->second)));
    }

    // The same at twice the scale, in a fresh run of this program: the scale
    // is fixed when the application starts.
    void roomHoldsTheLettersAtTwiceTheScale() {
        if (apptest::atTwiceTheScale()) QSKIP("this run is the one at twice the scale");
        if (QFontInfo(QFont("DejaVu Sans")).family() != "DejaVu Sans") QSKIP("DejaVu Sans is not installed");
        const auto run = apptest::runAtTwiceTheScale("GlyphRoomTest", "roomHoldsTheLetters", 120000);
        QVERIFY(run.finished);
        QVERIFY2(run.passed, "the run at twice the scale failed (its output is above)");
        QVERIFY2(!run.output.contains("SKIP"), "the run at twice the scale checked nothing");
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(GlyphRoomTest)
#include "GlyphRoomTest.moc"
