// The visibility tracker on a real top-level window: the first report, minimise
// and restore, close, two events without a change, removal from the window,
// and the strict test's use of activation.
#include "widgets/VisibilityTracker.hpp"

#include <QApplication>
#include <QtTest>

using namespace tolvane;

class VisibilityTrackerTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void reportsChangesOnly() {
        QWidget window;
        window.resize(300, 200);
        QList<bool> reports;
        auto* tracker = new VisibilityTracker(
            false, [&](bool v) { reports << v; }, &window);
        QCOMPARE(reports, QList<bool>{false}); // the first check reports in any case
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(reports, (QList<bool>{false, true}));

        window.showMinimized();
        QTRY_COMPARE(reports, (QList<bool>{false, true, false}));
        window.showNormal();
        QTRY_COMPARE(reports, (QList<bool>{false, true, false, true}));
        // Events without a change report nothing.
        QApplication::sendEvent(&window, new QEvent(QEvent::WindowActivate));
        QApplication::sendEvent(&window, new QEvent(QEvent::WindowActivate));
        QCoreApplication::processEvents();
        QCOMPARE(reports.size(), 4);

        window.close(); // false at once, not after a check
        QCOMPARE(reports, (QList<bool>{false, true, false, true, false}));
        window.show();
        QTRY_COMPARE(reports.size(), 6);
        QCOMPARE(reports.last(), true);
        // Taken out of the window: false once, though the window stays open.
        tracker->setParent(nullptr);
        QCOMPARE(reports.size(), 7);
        QCOMPARE(reports.last(), false);
        QVERIFY(window.isVisible());
        delete tracker;
        QCOMPARE(reports.size(), 7);
    }

    void strictTestWantsTheWindowActiveOrExposed() {
        QWidget window;
        QVERIFY(!VisibilityTracker::visible(window, true));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(VisibilityTracker::visible(window, true));
        window.showMinimized();
        QTRY_VERIFY(!VisibilityTracker::visible(window, true));
        QVERIFY(!VisibilityTracker::visible(window, false));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(VisibilityTrackerTest)
#include "VisibilityTrackerTest.moc"
