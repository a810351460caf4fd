// The hold of rows under the pointer, over a real window under a real
// pointer: it begins as the pointer enters its area, outlasts a rebuild of
// the area's contents (as a reading makes) and ends a full `afterLeave` after
// the pointer leaves; a return before then keeps it, and a busy hold (a menu
// open over the rows) waits until it is no longer busy.
#include "widgets/PointerHold.hpp"

#include <QCursor>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace tolvane;

namespace {

// A window with the watched area on the left and room to leave it on the right.
struct Scene {
    QWidget window;
    QWidget* area = new QWidget(&window);
    QWidget* row = nullptr;
    PointerHold* hold = new PointerHold(area);

    Scene() {
        auto* h = new QHBoxLayout(&window);
        h->addWidget(area);
        h->addWidget(new QWidget(&window));
        new QHBoxLayout(area);
        rebuild();
        window.resize(400, 200);
    }
    // Replaces the area's row, as a page does at every reading.
    void rebuild() {
        delete row;
        row = new QWidget(area);
        area->layout()->addWidget(row);
        row->show();
    }
    QPoint inside() const { return area->mapTo(&window, area->rect().center()); }
    QPoint outside() const { return QPoint(window.width() - 20, window.height() / 2); }
};

// Lets time pass with the event loop running.
void waitFor(int ms) {
    QElapsedTimer since;
    since.start();
    QTRY_VERIFY_WITH_TIMEOUT(since.elapsed() >= ms, ms + 5000);
}

} // namespace

class PointerHoldTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Scene> s_;

  private Q_SLOTS:
    void init() {
        s_ = std::make_unique<Scene>();
        QCursor::setPos(QPoint(s_->window.width() + 50, s_->window.height() + 50));
        s_->window.move(0, 0);
        s_->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s_->window));
        QTest::mouseMove(&s_->window, s_->outside());
        // The pointer may have been over the new area as it came up.
        QTRY_VERIFY_WITH_TIMEOUT(!s_->hold->held(), PointerHold::afterLeave + 5000);
    }
    void cleanup() { s_.reset(); }

    void holdsFromEnterUntilAMomentAfterLeave() {
        QSignalSpy changes(s_->hold, &PointerHold::heldChanged);
        QTest::mouseMove(&s_->window, s_->inside());
        QTRY_VERIFY(s_->hold->held());
        // A reading rebuilds the rows under the resting pointer: nothing of the hold changes.
        s_->rebuild();
        QCoreApplication::processEvents();
        QVERIFY(s_->hold->held());
        QCOMPARE(changes.size(), 1);

        QElapsedTimer since;
        since.start();
        QTest::mouseMove(&s_->window, s_->outside());
        QCoreApplication::processEvents();
        QVERIFY(s_->hold->held());
        QVERIFY(changes.wait(PointerHold::afterLeave + 5000));
        QVERIFY2(since.elapsed() >= PointerHold::afterLeave, qPrintable(QString::number(since.elapsed())));
        QVERIFY(!s_->hold->held());
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.last().first().toBool(), false);
    }

    // Back over the area before the time is up: the hold goes on, and the
    // next leave starts the time again.
    void aReturnKeepsTheHold() {
        QSignalSpy changes(s_->hold, &PointerHold::heldChanged);
        QTest::mouseMove(&s_->window, s_->inside());
        QTRY_VERIFY(s_->hold->held());
        QTest::mouseMove(&s_->window, s_->outside());
        QTest::mouseMove(&s_->window, s_->inside());
        waitFor(PointerHold::afterLeave + 300);
        QVERIFY(s_->hold->held());
        QCOMPARE(changes.size(), 1);
        QTest::mouseMove(&s_->window, s_->outside());
        QTRY_VERIFY_WITH_TIMEOUT(!s_->hold->held(), PointerHold::afterLeave + 5000);
        QCOMPARE(changes.size(), 2);
    }

    // Held by hand (a menu opens) while the pointer is elsewhere: the time
    // runs from `letGo`, and goes round again while the hold is busy.
    void aBusyHoldWaits() {
        bool busy = true;
        s_->hold->setBusy([&] { return busy; });
        s_->hold->hold();
        QVERIFY(s_->hold->held());
        s_->hold->letGo();
        waitFor(PointerHold::afterLeave + 300);
        QVERIFY(s_->hold->held());
        busy = false;
        QTRY_VERIFY_WITH_TIMEOUT(!s_->hold->held(), PointerHold::afterLeave + 5000);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(PointerHoldTest)
#include "PointerHoldTest.moc"
