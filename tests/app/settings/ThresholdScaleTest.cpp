// The threshold scales: how values read in both languages, their colours
// against the limits, the stepper's next value and each scale's bounds, and
// the Stepper widget emitting only on a click.
#include "settings/Stepper.hpp"
#include "settings/ThresholdScale.hpp"

#include "base/Localization.hpp"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tolvane;

namespace {
// Passes on the reference from ThresholdScale::of, so a case can hold a scale without copying it.
const ThresholdScale& scale(ThresholdScale::Kind kind) { return ThresholdScale::of(kind); }
using K = ThresholdScale::Kind;
} // namespace

// These cases need no Monitor and no settings file. They build Thresholds and snapshots on the
// spot, hand them to a scale, and check the text, colour, next step or present value that comes
// back. A Stepper is then put over the same ranges to check that it reports a step and leaves
// storing it to its owner. The one state they share is the language.
class ThresholdScaleTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs after each case, even a failed one. The language is shared by the whole process, and
    // valueTexts leaves it on English.
    void cleanup() { Localization::setLanguage(Language::vietnamese); }

    // A whole number is written without decimals; otherwise swap and load get one. Whether it is
    // whole is decided before rounding, so 9.96 reads "10,0 GB" and not "10 GB". Free disk is
    // rounded to whole gigabytes: 12.6 gives 13.
    void valueTexts() {
        struct Case {
            K kind;
            double x;
            const char* vietnamese;
            const char* english;
        } cases[] = {
            {K::swap, 3, "3 GB", "3 GB"},          {K::swap, 2.5, "2,5 GB", "2.5 GB"},
            {K::swap, 9.96, "10,0 GB", "10.0 GB"}, {K::diskFree, 40, "40 GB", "40 GB"},
            {K::diskFree, 12.6, "13 GB", "13 GB"}, {K::load5, 16, "16", "16"},
            {K::load5, 0.26, "0,3", "0.3"},        {K::sessions, 0, "0", "0"},
            {K::swap, -2.5, "-2,5 GB", "-2.5 GB"},
        };
        for (const Case& c : cases) {
            Localization::setLanguage(Language::vietnamese);
            QCOMPARE(scale(c.kind).value(c.x), QString::fromUtf8(c.vietnamese));
            Localization::setLanguage(Language::english);
            QCOMPARE(scale(c.kind).value(c.x), QString::fromUtf8(c.english));
        }
    }

    // A limit belongs to its own level: swap at exactly 3 is already orange and at 6 red. Free
    // disk runs the other way, where less is worse, so 40 is orange and 20 red.
    void levelColours() {
        Thresholds t; // swap 3/6, free disk 40/20, load 16/32, sessions 6/10
        Thresholds crossed;
        // Yellow and red are swapped round here. Swap at 5 is past red (4) but not yellow (8), and
        // must be red; at 3 it is below both, so green. For free disk, 25 is under the red limit
        // of 30, while 31 is above both.
        crossed.swapYellowGB = 8;
        crossed.swapRedGB = 4;
        crossed.diskFreeYellowGB = 10;
        crossed.diskFreeRedGB = 30;
        struct Case {
            K kind;
            const Thresholds* limits;
            double x;
            ScaleColour colour;
        } cases[] = {
            {K::swap, &t, 0, ScaleColour::green},
            {K::swap, &t, 2.99, ScaleColour::green},
            {K::swap, &t, 3, ScaleColour::orange},
            {K::swap, &t, 6, ScaleColour::red},
            {K::diskFree, &t, 100, ScaleColour::green},
            {K::diskFree, &t, 40, ScaleColour::orange},
            {K::diskFree, &t, 20, ScaleColour::red},
            {K::diskFree, &t, 5, ScaleColour::red},
            {K::sessions, &t, 7, ScaleColour::orange},
            {K::load5, &t, 40, ScaleColour::red},
            // Crossed limits: red is tested first.
            {K::swap, &crossed, 5, ScaleColour::red},
            {K::swap, &crossed, 3, ScaleColour::green},
            {K::diskFree, &crossed, 25, ScaleColour::red},
            {K::diskFree, &crossed, 31, ScaleColour::green},
        };
        for (const Case& c : cases) {
            // Compared as ints, so a mismatch prints as numbers.
            QCOMPARE(int(scale(c.kind).levelColor(c.x, *c.limits)), int(c.colour));
        }
        QCOMPARE(colourName(ScaleColour::orange), "orange");
    }

    void eachScaleStopsAtItsLimits() {
        struct Case {
            StepRange range;
            double minimum, maximum;
        } cases[] = {
            {scale(K::swap).range(), 1, 16},       {scale(K::diskFree).range(), 5, 200},
            {scale(K::load5).range(), 2, 48},      {scale(K::sessions).range(), 1, 30},
            {ThresholdScale::idleRange(), 5, 240},
        };
        for (const Case& c : cases) {
            // No next value means the end is reached, which is different from returning the end
            // itself.
            QCOMPARE(c.range.next(c.maximum, +1), std::nullopt);
            QCOMPARE(c.range.next(c.minimum, -1), std::nullopt);
            QCOMPARE(c.range.next(c.maximum - c.range.step, +1), std::optional<double>(c.maximum));
            QCOMPARE(c.range.next(c.minimum + c.range.step, -1), std::optional<double>(c.minimum));
            // A step past an end lands on the end.
            QCOMPARE(c.range.next(c.maximum - c.range.step / 2, +1), std::optional<double>(c.maximum));
        }
    }

    void aStepStartsFromTheStoredValue() {
        Thresholds t;
        const ThresholdScale& swap = scale(K::swap);
        // The default yellow limit for swap is 3, so one step up gives 4.
        const auto next = swap.range().next(swap.yellow(t), +1);
        QCOMPARE(next, std::optional<double>(4));
        // Changing one limit must leave the other as it was, even when the two come close or
        // cross.
        const Thresholds written = swap.withYellow(t, *next);
        QCOMPARE(written.swapYellowGB, 4.0);
        QCOMPARE(written.swapRedGB, t.swapRedGB);
        // Session limits are whole numbers.
        QCOMPARE(scale(K::sessions).withRed(t, 11.9).sessionsRed, 11);
        QCOMPARE(scale(K::sessions).withYellow(t, 3).sessionsYellow, 3);
    }

    void aStoredValueAboveTheMaximumStaysUntilTheUserSteps() {
        Thresholds t;
        t.load5Red = 64;
        const ThresholdScale& load = scale(K::load5);
        QCOMPARE(load.value(load.red(t)), QStringLiteral("64"));
        Stepper stepper(load.range(), load.red(t));
        QSignalSpy spy(&stepper, &Stepper::stepped);
        auto* up = stepper.findChild<QToolButton*>(QStringLiteral("stepperUp"));
        auto* down = stepper.findChild<QToolButton*>(QStringLiteral("stepperDown"));
        QVERIFY(up && down);
        // 64 is past the top of 48, so there is nowhere to go up, but down has to stay open as the
        // way back into the range.
        QVERIFY(!up->isEnabled());
        QVERIFY(down->isEnabled());
        QCOMPARE(spy.count(), 0); // showing it wrote nothing
        stepper.setValue(64);     // nor does a refresh
        QCOMPARE(spy.count(), 0);
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        // The first step down lands on 48, the top of the scale, so the value is in range again
        // after one click.
        QCOMPARE(spy.at(0).at(0).toDouble(), 48.0);
    }

    // The click sends 4 but the stepper keeps showing 3. Its owner has to store the new value and
    // hand it back through setValue, or the display stays where it was.
    void stepperEmitsTheNextValueOnAClick() {
        Stepper stepper(scale(K::swap).range(), 3);
        QSignalSpy spy(&stepper, &Stepper::stepped);
        auto* up = stepper.findChild<QToolButton*>(QStringLiteral("stepperUp"));
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toDouble(), 4.0);
        // The stepper shows what the owner stored, not its own guess.
        QCOMPARE(stepper.value(), 3.0);
        // 16 is the top of the swap scale, and setValue updates the buttons at once.
        stepper.setValue(16);
        QVERIFY(!up->isEnabled());
    }

    void presentValues() {
        ProcessSnapshot processes;
        // Swap and load come from the system reading, so without one they have no present value.
        // Sessions come from the processes, and an empty snapshot counts as 0, not as unknown.
        QCOMPARE(scale(K::swap).current(std::nullopt, processes), std::nullopt);
        QCOMPARE(scale(K::load5).current(std::nullopt, processes), std::nullopt);
        QCOMPARE(scale(K::sessions).current(std::nullopt, processes), std::optional<double>(0));
        SystemSnapshot s;
        // 3 × 2^29 bytes is 1.5 × 2^30, so the scale must divide by 2^30 to give 1.5.
        s.swap.used = 3ull << 29; // 1.5 GiB
        s.disk.free = 50ull << 30;
        s.load.m5 = 7.5;
        s.coreCount = 12;
        QCOMPARE(scale(K::swap).current(s, processes), std::optional<double>(1.5));
        QCOMPARE(scale(K::diskFree).current(s, processes), std::optional<double>(50));
        QCOMPARE(scale(K::load5).current(s, processes), std::optional<double>(7.5));
        QCOMPARE(noteCoreCount(s), 12);
        // Without a reading the note falls back to 8 cores.
        QCOMPARE(noteCoreCount(std::nullopt), 8);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(ThresholdScaleTest)
#include "ThresholdScaleTest.moc"
