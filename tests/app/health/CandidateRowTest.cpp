// The candidate row: the status column's precedence, the memory bar's
// minimum, clicks anywhere on an unblocked row, keep on hover and from the
// context menu, the force-quit button, and blocked rows that ignore clicks.
#include "support/PagesTestSupport.hpp"

#include "health/CandidateRow.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>

using namespace tolvane;
using namespace tolvane::pagestest;
using Colour = DerivedReadings::StatusColour;

// Lets the optional travel through QVariant, as addColumn and QFETCH need; it has to stand before
// their first use with this type.
Q_DECLARE_METATYPE(std::optional<ActionState>)

class CandidateRowTest : public QObject {
    Q_OBJECT
    Harness h_;

  private Q_SLOTS:
    void initTestCase() { h_.make(); }

    // A running or finished action wins over frontmost, and frontmost wins over the colour. The
    // colour decides only when neither is there: orange gives the activity, secondary gives
    // nothing. The enums are passed as int, so no further metatypes are needed.
    void statusPrecedence_data() {
        QTest::addColumn<std::optional<ActionState>>("action");
        QTest::addColumn<bool>("frontmost");
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("shown");
        using S = CandidateRow::Status;
        QTest::newRow("quitting beats frontmost")
            << std::optional(ActionState::quitting) << true << int(Colour::green) << int(S::quitting);
        QTest::newRow("quit") << std::optional(ActionState::quit) << false << int(Colour::green) << int(S::quit);
        QTest::newRow("not quit beats frontmost")
            << std::optional(ActionState::notQuit) << true << int(Colour::orange) << int(S::forceQuit);
        QTest::newRow("frontmost") << std::optional<ActionState>() << true << int(Colour::secondary) << int(S::inUse);
        QTest::newRow("idle") << std::optional<ActionState>() << false << int(Colour::orange) << int(S::activity);
        // Differs from the idle row only in its colour, which shows that the colour alone
        // separates the two.
        QTest::newRow("still watching") << std::optional<ActionState>() << false << int(Colour::secondary)
                                        << int(S::none);
    }
    void statusPrecedence() {
        QFETCH(std::optional<ActionState>, action);
        QFETCH(bool, frontmost);
        QFETCH(int, colour);
        QFETCH(int, shown);
        QCOMPARE(int(CandidateRow::status(action, frontmost, Colour(colour))), shown);
    }

    // The width is the track times the share of the largest: 70 * 10 / 1000 is 0.7 and is raised
    // to 3, while 70 * 500 / 1000 stays 35. With a largest of 0 the result is 350, so the function
    // does not cap it at the track width.
    void barKeepsTinyCandidatesVisible() {
        QCOMPARE(CandidateRow::fillWidth(70, 10 * MiB, 1000 * MiB), 3.0);
        QCOMPARE(CandidateRow::fillWidth(70, 500 * MiB, 1000 * MiB), 35.0);
        QCOMPARE(CandidateRow::fillWidth(70, 5, 0), 70.0 * 5); // a largest of 0 counts as 1
    }

    void clicksKeepAndForceQuit() {
        auto c = processCandidate("dev:a", "vite", 300 * MiB);
        CandidateRow row(*h_.monitor, c, 600 * MiB, false, start);
        // A fixed size keeps the click point (380, 30) inside the row.
        row.resize(640, 60);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QSignalSpy toggled(&row, &CandidateRow::toggled);
        // The empty space right of the name toggles too.
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(380, 30));
        QVERIFY(row.isSelected());
        QVERIFY(find<QCheckBox>(row, "candidateCheck")->isChecked());
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(380, 30));
        QVERIFY(!row.isSelected());
        QCOMPARE(toggled.size(), 2);

        auto* keep = find<QPushButton>(row, "candidateKeep");
        // The real pointer may happen to be over the window, so a Leave event first brings the row
        // to a known state. sendEvent delivers at once, and the next line needs no wait.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
        QVERIFY(keep->isHidden());
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&row, &enter);
        QVERIFY(keep->isVisibleTo(&row));
        keep->click();
        QVERIFY(h_.monitor->keptIDs().count("dev:a"));
        // The monitor is shared by all tests of this class, so the kept ID is taken out again.
        h_.monitor->keep("dev:a", false);
    }

    // The steps depend on their order: the quit has to fail first, and only then is the row built,
    // so that it finds the "not quit" state in the monitor. The candidate is also frontmost, which
    // would show it as in use if the action did not win.
    void notQuitOffersTheForceQuitOnly() {
        auto c = processCandidate("dev:stuck", "stuck", 300 * MiB);
        c.isFrontmost = true;
        // A quit that does not end leaves the candidate "not quit".
        *h_.stubborn = true;
        h_.monitor->quitAll({c});
        // The state arrives later, from the event loop. count() comes first because at() throws
        // while the ID has no entry.
        QTRY_VERIFY_WITH_TIMEOUT(h_.monitor->actionStates().count("dev:stuck") &&
                                     h_.monitor->actionStates().at("dev:stuck") == ActionState::notQuit,
                                 10000);
        *h_.stubborn = false;
        CandidateRow row(*h_.monitor, c, 300 * MiB, false, start);
        QCOMPARE(row.property("status").toInt(), int(CandidateRow::Status::forceQuit));
        // The row is never shown; click() works on a hidden button as long as it is enabled.
        find<QPushButton>(row, "candidateForceQuit")->click();
        QVERIFY(h_.monitor->pendingForceQuit());
        QCOMPARE(h_.monitor->pendingForceQuit()->id, std::string("dev:stuck"));
        // The force quit waits in its own pending slot, and the ordinary confirmation stays empty.
        QVERIFY(!h_.monitor->pendingConfirmation());
    }

    // A blocked reason is all that sets this candidate apart: the row then has no checkbox and no
    // keep button at all, rather than disabled ones, and gives the reason as the lock's tooltip.
    void blockedRowsIgnoreClicks() {
        auto c = processCandidate("dev:locked", "locked", 60 * MiB);
        c.blockedReason = "Được bảo vệ";
        CandidateRow row(*h_.monitor, c, 600 * MiB, false, start);
        row.resize(640, 60);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(300, 30));
        QVERIFY(!row.isSelected());
        QVERIFY(!find<QCheckBox>(row, "candidateCheck"));
        QVERIFY(!find<QPushButton>(row, "candidateKeep"));
        QCOMPARE(find<QLabel>(row, "candidateLock")->toolTip(), QString("Được bảo vệ"));
        // The cast gives null when the row has no opacity effect, so the check has to come before
        // the opacity is read.
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(row.graphicsEffect());
        QVERIFY(fade);
        QCOMPARE(fade->opacity(), 0.65);
    }
};

#include "support/AppTestMain.hpp"
// The class with Q_OBJECT is defined in a .cpp file, so its moc output is included at the end,
// after the full definition.
TOLVANE_TEST_MAIN(CandidateRowTest)
#include "CandidateRowTest.moc"
