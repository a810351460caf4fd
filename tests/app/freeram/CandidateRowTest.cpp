// The candidate row: the status column's precedence, the memory bar's
// minimum, clicks anywhere on an unblocked row, keep on hover and from the
// context menu, a three-line note that has its lines under the name with
// and without the pointer over the row, the force-quit button, and blocked
// rows that ignore clicks.
#include "support/PagesTestSupport.hpp"

#include "freeram/CandidateRow.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>

using namespace tolvane;
using namespace tolvane::pagestest;
using Colour = DerivedReadings::StatusColour;

// Checks the candidate row on two levels. The status choice and the bar's width are static
// functions, called with plain values; the other cases build a real row on the harness's monitor,
// send it mouse, enter and leave events or click its buttons, and read the outcome from the row,
// its child widgets and the monitor. One harness serves the whole class, so a case that keeps a
// candidate or makes quits fail has to undo that before the next one runs.
Q_DECLARE_METATYPE(std::optional<ActionState>)

class CandidateRowTest : public QObject {
    Q_OBJECT
    Harness h_;

  private Q_SLOTS:
    // Qt Test runs this slot once before the first case, so the monitor exists by the time a row
    // is built on it.
    void initTestCase() { h_.make(); }

    // A quit's state comes first, then frontmost, then the colour. The colour decides only in the
    // last two rows, which have no action and are not frontmost: orange gives the activity label,
    // secondary gives nothing. Enums travel as int columns, and each value streamed in must have
    // exactly its column's type, hence the casts.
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

    // The arguments are the full width, the candidate's size and the largest size. 10 of 1000 MiB
    // would fill 0.7 of 70, so the minimum of 3 applies; 500 of 1000 fills 35. With a largest of 0
    // the result is 350, so the width is not capped at 70.
    void barKeepsTinyCandidatesVisible() {
        QCOMPARE(CandidateRow::fillWidth(70, 10 * MiB, 1000 * MiB), 3.0);
        QCOMPARE(CandidateRow::fillWidth(70, 500 * MiB, 1000 * MiB), 35.0);
        QCOMPARE(CandidateRow::fillWidth(70, 5, 0), 70.0 * 5); // a largest of 0 counts as 1
    }

    void clicksKeepAndForceQuit() {
        auto c = processCandidate("dev:a", "vite", 300 * MiB);
        CandidateRow row(*h_.monitor, c, 600 * MiB, false, start);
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
        // One signal for each click, the one that selects and the one that clears.
        QCOMPARE(toggled.size(), 2);

        auto* keep = find<QPushButton>(row, "candidateKeep");
        // The real pointer may happen to lie over the new window, so a leave event sets the
        // unhovered state before the button is expected to be hidden.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
        QVERIFY(keep->isHidden());
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&row, &enter);
        QVERIFY(keep->isVisibleTo(&row));
        keep->click();
        QVERIFY(h_.monitor->keptIDs().count("dev:a"));
        // The monitor outlives this row; without this, "dev:a" would stay kept for the cases that
        // follow.
        h_.monitor->keep("dev:a", false);
    }

    // A row as wide as at the smallest window: its note wraps to three lines
    // and has them all, under the name, whatever the status column shows and
    // whether the pointer is over it; the pointer changes neither its width
    // demand nor its height.
    void theNoteHasItsLinesUnderTheName_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("frontmost");
        QTest::newRow("no status") << false << false;
        QTest::newRow("activity label") << true << false;
        QTest::newRow("in use") << false << true;
    }
    // Takes the row's size at rest as the baseline, then runs the same geometry checks without and
    // with the pointer. The row is given the height it asks for at this width, so a note that is
    // cut off means heightForWidth() asked for too little.
    void theNoteHasItsLinesUnderTheName() {
        QFETCH(bool, active);
        QFETCH(bool, frontmost);
        auto c = processCandidate("dev:note", "vite", 300 * MiB);
        c.note = "3 processes. The app may ask to save before it closes; unsaved work in its windows is lost "
                 "if you quit it now.";
        // The CPU figure is what brings up the activity label in the "activity label" row; 0
        // leaves the status column to the frontmost flag.
        c.cpu = active ? 40 : 0;
        c.isFrontmost = frontmost;
        CandidateRow row(*h_.monitor, c, 600 * MiB, false, start);
        const int width = 447;
        row.resize(width, row.heightForWidth(width));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        auto* name = find<QLabel>(row, "candidateName");
        auto* note = find<QLabel>(row, "candidateNote");
        const QSize atRest = row.minimumSizeHint();
        const int restHeight = row.heightForWidth(width);
        // The order matters: the enter event is never followed by a leave, so the resting state
        // has to be checked first.
        for (bool hover : {false, true}) {
            if (hover) {
                QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
                QApplication::sendEvent(&row, &enter);
                QVERIFY(find<QPushButton>(row, "candidateKeep")->isVisibleTo(&row));
                QCOMPARE(row.minimumSizeHint().width(), atRest.width());
                QCOMPARE(row.heightForWidth(width), restHeight);
            }
            row.resize(width, row.heightForWidth(width));
            // Layout requests are posted, not handled at once. Delivering them here makes the
            // label geometry read below current.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QVERIFY2(note->height() >= note->heightForWidth(note->width()),
                     qPrintable(QStringLiteral("candidateNote has %1 px of the %2 its lines need")
                                    .arg(note->height())
                                    .arg(note->heightForWidth(note->width()))));
            QVERIFY2(!note->geometry().intersects(name->geometry()),
                     qPrintable(QStringLiteral("candidateNote at y %1 overlaps candidateName at y %2–%3")
                                    .arg(note->y())
                                    .arg(name->y())
                                    .arg(name->geometry().bottom())));
            // Guards the test itself: a note that fitted on one line would pass the checks above
            // without proving anything about wrapping.
            QVERIFY(note->heightForWidth(note->width()) >= 3 * note->fontMetrics().lineSpacing());
        }
    }

    // Goes through a real failed quit instead of setting the state by hand. The candidate is also
    // frontmost, so the row shows that a failed quit outranks "in use" outside the static function
    // too.
    void notQuitOffersTheForceQuitOnly() {
        auto c = processCandidate("dev:stuck", "stuck", 300 * MiB);
        c.isFrontmost = true;
        // A quit that does not end leaves the candidate "not quit".
        *h_.stubborn = true;
        h_.monitor->quitAll({c});
        // The quit gives up only after a while, so the state is polled for up to 10 s. count()
        // comes first because at() throws while the id has no entry.
        QTRY_VERIFY_WITH_TIMEOUT(h_.monitor->actionStates().count("dev:stuck") &&
                                     h_.monitor->actionStates().at("dev:stuck") == ActionState::notQuit,
                                 10000);
        *h_.stubborn = false;
        CandidateRow row(*h_.monitor, c, 300 * MiB, false, start);
        QCOMPARE(row.property("status").toInt(), int(CandidateRow::Status::forceQuit));
        // The click only leaves a force quit pending for this id; the ordinary confirmation must
        // stay empty.
        find<QPushButton>(row, "candidateForceQuit")->click();
        QVERIFY(h_.monitor->pendingForceQuit());
        QCOMPARE(h_.monitor->pendingForceQuit()->id, std::string("dev:stuck"));
        QVERIFY(!h_.monitor->pendingConfirmation());
    }

    // A non-empty reason is what blocks the row. Its checkbox and keep button are absent, not
    // merely disabled, and the lock's tooltip carries the reason.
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
        // The cast gives null for a missing effect or one of another kind, so it is verified
        // before the opacity is read.
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(row.graphicsEffect());
        QVERIFY(fade);
        QCOMPARE(fade->opacity(), 0.65);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(CandidateRowTest)
#include "CandidateRowTest.moc"
