// The overview and memory pages fit the window at the least (720×480) and the
// default size (980×680), in Vietnamese and English, light and dark, with the
// pointer over each of their rows in turn (see support/FitWindow.hpp). The
// memory page with ten Claude Code sessions open fits a window narrowed to the
// least as well.
#include "support/FitWindow.hpp"

using namespace tolvane;

class FitHealthTest : public QObject {
    Q_OBJECT
    fittest::FitWindow fit_;

  private Q_SLOTS:
    void init() { fit_.clearFaults(); }
    void initTestCase() { fit_.start(); }
    void cleanupTestCase() { fit_.stop(); }

    void everyViewFits() { fit_.everyViewFits({Page::overview, Page::memory}); }

    // The memory page with ten Claude Code sessions open, none seen idle yet
    // (the status waits for enough watching).
    void openSessionGroupFits() {
        fit_.sessions() = 10;
        Monitor& monitor = fit_.monitor();
        const TimePoint before = monitor.processes().timestamp;
        fit_.releaseReadings();
        monitor.sampleProcesses();
        QTRY_VERIFY_WITH_TIMEOUT(monitor.processes().timestamp > before && monitor.processes().sessions.size() == 10,
                                 20000);
        fit_.narrowed(
            Page::memory, "memory-sessions", [] {},
            [](QWidget* page) {
                auto* status = page->findChild<QLabel*>("memoryItemStatus");
                const QString waiting = QCoreApplication::translate("Tolvane", "Chờ đủ %1 ph").arg(30);
                if (!status || status->text() != waiting)
                    return QStringList{QStringLiteral("the sessions' status is not \"%1\"").arg(waiting)};
                // The picture shows the open group.
                static_cast<QScrollArea*>(page)->ensureWidgetVisible(status, 0, 200);
                fittest::layOut();
                return QStringList{};
            });
        fit_.sessions() = 1;
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(FitHealthTest)
#include "FitHealthTest.moc"
